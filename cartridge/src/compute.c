/*
 * Runs a deterministic mix of integer, call, memory and float work and folds it into four result
 * words. compute_workload seeds the first COMPUTE_SORT_WORDS scratch words, then each round mixes
 * them through pointer-called mixers, sorts them and samples the sorted order, so each round
 * builds on the previous round's words. The memory pass uses the scratch past the sort words: 1024
 * bytes (256 words) from word 2048, then 1024 halfwords (512 words) from word 2304, which fills
 * the 768 extra words exactly.
 */
#include "compute.h"

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

/* A zero state stays zero forever, which is why integer_pass forces its seed odd. */
static u32 xorshift(u32* state) {
    u32 x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

/* Max-heap over heap[0..end), with the children of r at 2r+1 and 2r+2; a root at least as large as
   its larger child ends the sift. */
static void sift_down(u32* heap, u32 start, u32 end) {
    u32 root = start;
    while (2 * root + 1 < end) {
        u32 child = 2 * root + 1;
        if (child + 1 < end && heap[child] < heap[child + 1]) {
            child++;
        }
        if (heap[root] >= heap[child]) {
            return;
        }
        u32 t = heap[root];
        heap[root] = heap[child];
        heap[child] = t;
        root = child;
    }
}

static void heap_sort(u32* values, u32 count) {
    /* The post-decrement runs start from count/2-1 down to 0 without unsigned wrap; a count of 0
       or 1 does nothing. */
    for (u32 start = count / 2; start-- > 0;) {
        sift_down(values, start, count);
    }
    /* Each pass moves the current maximum to `end`, leaving the array ascending. */
    for (u32 end = count; end-- > 1;) {
        u32 t = values[0];
        values[0] = values[end];
        values[end] = t;
        sift_down(values, 0, end);
    }
}

static u32 mix_add(u32 a, u32 b) { return (a + b) * 0x9E3779B1u; }
static u32 mix_xor(u32 a, u32 b) { return (a ^ b) + (a >> 7); }
/* The divisor is 1 to 256, so it is never zero. */
static u32 mix_div(u32 a, u32 b) { return a / ((b & 0xFF) + 1) + a % 97u; }
/* Masking the right shift keeps a rotation by 0 from shifting by 32, which C leaves undefined. */
static u32 mix_rot(u32 a, u32 b) { return (a << (b & 31)) | (a >> ((32 - (b & 31)) & 31)); }

typedef u32 (*mixer)(u32, u32);

/* Integer work through calls made by pointer, and byte and halfword traffic. */
static u32 integer_pass(u32* words, u32 count, u32 seed) {
    static mixer const mixers[4] = {mix_add, mix_xor, mix_div, mix_rot};
    u32 state = seed | 1;
    u32 sum = 0;
    for (u32 i = 0; i < count; i++) {
        u32 r = xorshift(&state);
        /* The low two bits of r pick the mixer. */
        words[i] = mixers[r & 3](r, words[i] + i);
        sum = sum * 31u + words[i];
    }
    return sum;
}

/* Byte and halfword traffic, each area only ever read in the width it was written in, so
 * the result does not depend on the byte order. */
static u32 memory_pass(u8* bytes, u16* halves, u32 count, u32 seed) {
    u32 sum = 0;
    for (u32 i = 0; i < count; i++) {
        bytes[i] = (u8)(seed + i * 7);
        halves[i] = (u16)(seed * i + 3);
    }
    /* Starts at 1 because each element folds in its predecessor; index 0 adds nothing to the sum. */
    for (u32 i = 1; i < count; i++) {
        bytes[i] = (u8)(bytes[i] + bytes[i - 1]);
        halves[i] = (u16)(halves[i] ^ (halves[i - 1] >> 1));
        sum += (u32)bytes[i] * halves[i];
    }
    return sum;
}

/* A 4 x 4 transform applied over and over, in single precision. */
static float matrix_pass(u32 steps) {
    float m[16];
    float v[4] = {1.0f, 0.5f, -0.25f, 1.0f};
    for (int i = 0; i < 16; i++) {
        m[i] = (i % 5 == 0) ? 0.96f : 0.01f * (float)(i - 8);
    }
    float acc = 0.0f;
    for (u32 s = 0; s < steps; s++) {
        float out[4];
        for (int r = 0; r < 4; r++) {
            out[r] = m[r * 4] * v[0] + m[r * 4 + 1] * v[1] + m[r * 4 + 2] * v[2] + m[r * 4 + 3] * v[3];
        }
        for (int r = 0; r < 4; r++) {
            v[r] = out[r] + 0.001f * (float)(s & 7);
        }
        acc += v[0] - v[2] * 0.5f;
    }
    return acc;
}

/* Escape-time fractal on a small grid: float compares, conversions and tight loops. */
static u32 fractal_pass(u32 width, u32 height, u32 limit) {
    u32 escaped = 0;
    for (u32 y = 0; y < height; y++) {
        for (u32 x = 0; x < width; x++) {
            /* Maps the grid onto real parts [-2, 0.5) and imaginary parts [-1.25, 1.25). */
            const float cr = -2.0f + 2.5f * (float)x / (float)width;
            const float ci = -1.25f + 2.5f * (float)y / (float)height;
            float zr = 0.0f, zi = 0.0f;
            u32 n = 0;
            while (n < limit && zr * zr + zi * zi <= 4.0f) {
                const float t = zr * zr - zi * zi + cr;
                zi = 2.0f * zr * zi + ci;
                zr = t;
                n++;
            }
            /* Points still bounded at `limit` count 0. */
            escaped += n < limit ? n : 0;
        }
    }
    return escaped;
}

void compute_workload(unsigned int rounds, unsigned int* scratch, unsigned int* result) {
    u32 int_sum = 0, sort_sum = 0, escaped = 0;
    float float_sum = 0.0f;
    for (u32 i = 0; i < COMPUTE_SORT_WORDS; i++) {
        scratch[i] = i * 2654435761u;
    }
    for (u32 round = 0; round < rounds; round++) {
        int_sum += integer_pass(scratch, COMPUTE_SORT_WORDS, round * 7919u + 1);
        /* Seeding from int_sum chains the memory pass to everything summed before it. */
        int_sum += memory_pass((u8*)(scratch + COMPUTE_SORT_WORDS), (u16*)(scratch + COMPUTE_SORT_WORDS + 256), 1024,
                               int_sum);
        heap_sort(scratch, COMPUTE_SORT_WORDS);
        /* Samples 32 of the 2048 sorted words. */
        for (u32 i = 0; i < COMPUTE_SORT_WORDS; i += 64) {
            sort_sum = sort_sum * 33u + scratch[i];
        }
        float_sum += matrix_pass(256 + round);
        /* The iteration limit cycles through 48 to 63. */
        escaped += fractal_pass(48, 36, 48 + (round & 15));
    }
    union {
        float f;
        u32 u;
    } bits;
    /* The union stores the float's bit pattern, not a converted value. */
    bits.f = float_sum;
    result[0] = int_sum;
    result[1] = bits.u;
    result[2] = sort_sum;
    result[3] = escaped;
}
