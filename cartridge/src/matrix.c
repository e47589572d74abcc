/* The console library's matrix builders at the game's addresses, in the row-vector
 * convention of the microcode: float matrices and their s15.16 fixed-point form. */
#include "graphics.h"

#define PI 3.14159265f

/* The angle is wrapped into [-PI, PI], then an odd polynomial is applied. For x = PI/2, x² ≈
   2.4674, the inner term is 0.16605 - 0.01878 = 0.14727, and 1 - 0.36337 = 0.63663, so the result
   is 0.63663 × 1.5708 ≈ 1.0000. */
float sine(float x) {
    while (x > PI) {
        x -= 2.0f * PI;
    }
    while (x < -PI) {
        x += 2.0f * PI;
    }
    const float x2 = x * x;
    return x * (1.0f - x2 * (0.16605f - x2 * 0.00761f));
}

/* Cosine is the sine a quarter turn later. */
float cosine(float x) { return sine(x + 0.5f * PI); }

/* Each entry becomes s15.16, with its high and low halves stored in separate arrays. For example,
   1.5 gives 0x18000, so whole is 1 and fraction is 0x8000; -1.0 gives 0xFFFF0000, so whole is
   0xFFFF and fraction is 0. */
void to_fixed(Mtx* out, const float m[16]) {
    for (int i = 0; i < 16; i++) {
        const s32 fixed = (s32)(m[i] * 65536.0f);
        out->whole[i] = (u16)((u32)fixed >> 16);
        out->fraction[i] = (u16)fixed;
    }
}

static void identity(float m[16]) {
    for (int i = 0; i < 16; i++) {
        /* Indices 0, 5, 10 and 15 are the diagonal. */
        m[i] = (i % 5) == 0 ? 1.0f : 0.0f;
    }
}

static void scale_all(float m[16], float scale) {
    for (int i = 0; i < 16; i++) {
        m[i] *= scale;
    }
}

__attribute__((noinline)) static void float_translation(float m[16], float x, float y, float z) {
    identity(m);
    /* The offset sits in the fourth row, as row vectors are multiplied on the left. */
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

__attribute__((noinline)) static void fixed_translation(Mtx* out, float x, float y, float z) {
    float m[16];
    float_translation(m, x, y, z);
    to_fixed(out, m);
}

__attribute__((noinline)) static void float_orthographic(float m[16], float l, float r, float b, float t, float n, float f, float scale) {
    identity(m);
    /* The box is mapped to [-1, 1] on each axis. With l = -160 and r = 160, m[0] = 0.00625 and
       m[12] = 0. The scale then multiplies all 16 entries, m[15] included. */
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    m[10] = -2.0f / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    scale_all(m, scale);
}

__attribute__((noinline)) static void fixed_orthographic(Mtx* out, float l, float r, float b, float t, float n, float f, float scale) {
    float m[16];
    float_orthographic(m, l, r, b, t, n, f, scale);
    to_fixed(out, m);
}

__attribute__((noinline)) static void fixed_perspective(Mtx* out, u16* normalisation, float fovy, float aspect, float n, float f, float scale) {
    /* fovy is in degrees and is halved into radians here; a fovy of 90 gives PI/4 and a cot of 1. */
    const float half = fovy * (PI / 360.0f);
    const float cot = cosine(half) / sine(half);
    float m[16];
    identity(m);
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = (n + f) / (n - f);
    /* These two entries put -z into w for the perspective divide. */
    m[11] = -1.0f;
    m[14] = 2.0f * n * f / (n - f);
    m[15] = 0.0f;
    scale_all(m, scale);
    to_fixed(out, m);
    if (normalisation != 0) {
        const float sum = n + f;
        *normalisation = sum <= 2.0f ? 0xFFFF : (u16)(131072.0f / sum) == 0 ? 1 : (u16)(131072.0f / sum);
    }
}

/* The entry points lie close together at the game's addresses; each hands over to its body. */
AT(802D4F68) void gu_translate(Mtx* out, float x, float y, float z) { fixed_translation(out, x, y, z); }

/* This leaves the matrix in float form, with no fixed-point copy. */
AT(802D4FC0) void gu_ortho_float(float m[16], float l, float r, float b, float t, float n, float f, float scale) {
    float_orthographic(m, l, r, b, t, n, f, scale);
}

AT(802D5114) void gu_ortho(Mtx* out, float l, float r, float b, float t, float n, float f, float scale) {
    fixed_orthographic(out, l, r, b, t, n, f, scale);
}

AT(802D53B0) void gu_perspective(Mtx* out, u16* normalisation, float fovy, float aspect, float n, float f, float scale) {
    fixed_perspective(out, normalisation, fovy, aspect, n, f, scale);
}

/* This is a rotation about the axis (x, y, z) as given. The axis is not normalised, so only a unit
   axis gives a pure rotation. */
__attribute__((noinline)) static void float_rotation(float m[16], float degrees, float x, float y, float z) {
    const float a = degrees * (PI / 180.0f);
    const float c = cosine(a), s = sine(a), t = 1.0f - c;
    identity(m);
    m[0] = t * x * x + c;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[4] = t * x * y - s * z;
    m[5] = t * y * y + c;
    m[6] = t * y * z + s * x;
    m[8] = t * x * z + s * y;
    m[9] = t * y * z - s * x;
    m[10] = t * z * z + c;
}

__attribute__((noinline)) static void float_product(const float a[16], const float b[16], float out[16]) {
    float r[16];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            /* Row i of a is dotted with column j of b. */
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
        }
    }
    /* The product is built in r and copied afterwards, so out may be the same array as a or b. */
    for (int i = 0; i < 16; i++) {
        out[i] = r[i];
    }
}

AT(802D4F20) void gu_translate_float(float m[16], float x, float y, float z) { float_translation(m, x, y, z); }

AT(802D5410) void gu_rotate_float(float m[16], float degrees, float x, float y, float z) {
    float_rotation(m, degrees, x, y, z);
}

AT(802D56A0) void gu_multiply_float(const float a[16], const float b[16], float out[16]) { float_product(a, b, out); }

AT(802D5810) void gu_float_to_fixed(const float m[16], Mtx* out) { to_fixed(out, m); }

__attribute__((noinline)) static void float_scale(float m[16], float x, float y, float z) {
    identity(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

AT(802D5A80) void gu_scale_float(float m[16], float x, float y, float z) { float_scale(m, x, y, z); }
