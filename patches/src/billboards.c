/* Camera-facing textured quads of up to 50 entries, sorted by texture so each texture loads
 * once, each in a matrix group named by its record; a slot drawn for the first time, or
 * with another kind than last time, is drawn once without interpolation. */
#include "gfx.h"

#define ENTRIES 0x8036EC38u
#define ENTRY_COUNT 50
#define ENTRY_BYTES 32
#define SPRITE_DESCRIPTOR U32(0x8036EC30)
#define KINDS_DRAWN 0x80887064u
#define MATRICES 0x8036F278u
#define QUAD 0x802FDA80u
#define MODES_TRACKED 0x00582AA9u
#define MODES_FIRST 0x00000001u

typedef struct {
    u32 index;
    u32 key;
} SpritePair;

void game_sprite_setup(Gfx** list);
u32 game_sprite_key(u32 image);
void game_sort_sprites(SpritePair* pairs, u32 count);
s32 game_distance(s32 x0, s32 y0, s32 z0, s32 x1, s32 y1, s32 z1);

/* The image number of an entry's kind; a kind without a table takes the first image, so
 * what it shows never depends on another entry. */
static u32 image_of(u32 r) {
    const u32 kind = U8(r + 0x16);
    const u32 table = kind == 0 ? 0 : kind == 1 ? 4 : kind == 3 ? 8 : 0xFFFFFFFF;
    if (table == 0xFFFFFFFF) {
        return U16(U32(SPRITE_DESCRIPTOR));
    }
    return U16(U32(SPRITE_DESCRIPTOR + table) + 2 * (u32)S16(r + 0x18));
}

/* Loads the sprite texture at `key` as one block, by the descriptor's texel size. */
static void load_texture(Gfx** g, u32 key) {
    const u32 d = SPRITE_DESCRIPTOR;
    const u32 w = U8(d + 0x16), h = U8(d + 0x17), size = U8(d + 0x22);
    const u32 format = (U8(d + 0x21) & 7) << 21;
    if (size > 3) {
        return;
    }
    const u32 area = w * h;
    u32 row_words, count, line;
    u32 image = 0xFD100000u, load_tile = 0xF5100000u, tile;
    if (size == 0) {
        row_words = w / 16;
        count = area >= 0x1FFD ? 0x7FF : (area + 3) / 4 - 1;
        tile = 0xF5000000u;
        line = (w / 2 + 7) / 8;
    } else if (size == 1) {
        row_words = w / 8;
        count = area >= 0xFFF ? 0x7FF : (area + 1) / 2 - 1;
        tile = 0xF5080000u;
        line = (w + 7) / 8;
    } else {
        row_words = size == 2 ? w / 4 : w / 2;
        count = area > 0x7FF ? 0x7FF : area - 1;
        tile = size == 2 ? 0xF5100000u : 0xF5180000u;
        if (size == 3) {
            image = 0xFD180000u;
            load_tile = 0xF5180000u;
        }
        line = (2 * w + 7) / 8;
    }
    const u32 n = row_words == 0 ? 1 : row_words;
    gfx_put(g, image | format, key ^ 0x80000000u);
    gfx_put(g, load_tile | format, 0x07080200);
    gfx_put(g, 0xE6000000u, 0);
    gfx_put(g, 0xF3000000u, 0x07000000 | count << 12 | (0x7FF + n) / n);
    gfx_put(g, G_PIPESYNC, 0);
    gfx_put(g, tile | format | line << 9, 0x00080200);
    gfx_put(g, 0xF2000000u, (w - 1) << 14 | (h - 1) << 2);
}

/* The entry's matrix: turned up to the camera, then to the view's heading, then placed. */
static u32 facing_matrix(u32 r, u32 index) {
    const s32 x = (s32)U32(r + 4), y = (s32)U32(r + 8), z = (s32)U32(r + 0xC);
    s32 d = game_distance((s32)U32(0x803643F8) >> 11, (s32)U32(0x803643FC) >> 11, (s32)U32(0x80364400) >> 11, x, y,
                          z);
    if (d < 1) {
        d = 1;
    }
    const s32 s = (s32)(((U32(0x803643FC) >> 11) - (u32)y) << 16) / d;
    s32 a = game_angle(s < 0 ? -s : s);
    if (s > 0) {
        a = -a;
    }
    float m[16], step[16];
    game_rotate(m, (float)a * 360.0f / 65536.0f, 1.0f, 0.0f, 0.0f);
    game_rotate(step, (float)S16(0x80364452) / 4095.0f * 360.0f, 0.0f, 1.0f, 0.0f);
    game_multiply(m, step, m);
    game_translate_float(step, (float)x / 32.0f, (float)y / 32.0f, (float)z / 32.0f);
    game_multiply(m, step, m);
    const u32 matrix = MATRICES + 3200 * frame_index + 64 * index;
    game_to_fixed(m, (void*)matrix);
    return matrix;
}

REPLACEMENT void patch_draw_billboards(Gfx** list, u32 index_of_frame) {
    (void)index_of_frame;
    if (U8(0x80370B8C) == 0) {
        return;
    }
    game_sprite_setup(list);
    SpritePair pairs[ENTRY_COUNT];
    u32 count = 0;
    for (u32 i = 0; i < ENTRY_COUNT; i++) {
        const u32 r = ENTRIES + ENTRY_BYTES * i;
        if (U8(r) != 0) {
            pairs[count].index = i;
            pairs[count].key = game_sprite_key(image_of(r));
            count++;
        }
    }
    game_sort_sprites(pairs, count);
    Gfx* g = *list;
    u32 loaded = 0;
    for (u32 p = 0; p < count; p++) {
        const u32 i = pairs[p].index;
        const u32 r = ENTRIES + ENTRY_BYTES * i;
        const u32 kind = U8(r + 0x16);
        if (!gfx_room(g, 17)) {
            break;
        }
        if (U8(r) != 0 && U16(KINDS_DRAWN + 2 * i) != kind) {
            U16(r + 0x1E) = 0;
        }
        u32 modes = MODES_TRACKED;
        if (U16(r + 0x1E) == 0) {
            modes = MODES_FIRST;
            U16(r + 0x1E) = 1;
        }
        gfx_put2(&g, EXT_PUSH_GROUP, r, modes, 0);
        if (p == 0 || pairs[p].key != loaded) {
            gfx_put(&g, G_PIPESYNC, 0);
            load_texture(&g, pairs[p].key);
            loaded = pairs[p].key;
        }
        gfx_put(&g, 0x01040040u, physical(facing_matrix(r, i)));
        gfx_put(&g, 0x04300040u, physical(QUAD));
        gfx_put(&g, G_TRI1, 0x00000A14);
        gfx_put(&g, G_TRI1, 0x0000141E);
        gfx_put(&g, 0xBD000000u, 0);
        gfx_put(&g, EXT_POP_GROUP, POP_MODELVIEW);
        if (U8(r) != 0) {
            U16(KINDS_DRAWN + 2 * i) = (u16)kind;
        }
    }
    *list = g;
}
