/* Objects drawn with a model matrix each: the ground quads under the objects of the object
 * table and the four scaled models, each object in a matrix group with a stable id so the
 * renderer can follow its transform between frames. */
#include "gfx.h"

/* The table's start and end pointers are read from game memory on each call; a start of 0 draws no
   quads. */
#define OBJECTS_FIRST U32(0x803643C8)
#define OBJECTS_END U32(0x803643CC)
#define OBJECT_BYTES 0x1040u
#define VERTEX_COUNTER U32(0x8036506C)
#define LOCAL_OWNER U8(0x80364456)
#define OWNER_ANY 0xFDu
#define OWNER_SKIPPED 0xFEu
#define OWNER_HIDDEN 0xFFu
#define GROUND_GROUPS 0x1000u
#define GROUND_MODES 0x0240AA8Du
#define MODELS 0x8039C960u
#define MODEL_BYTES 44u
#define MODEL_GROUPS 0x1600u
#define MODEL_MODES 0x02008AADu
#define MODEL_LISTS 0x802FE3C0u
#define MODEL_LIST_BYTES 0x5B8u
#define LOCAL_IMAGE 0x802FA940u

/* Puts step after what m already does: with row vectors m * step applies m first, and the product
   is written back into m. */
static void then(float* m, float* step) { game_multiply(m, step, m); }

static void then_rotate(float* m, float degrees, float x, float y, float z) {
    float step[16];
    game_rotate(step, degrees, x, y, z);
    then(m, step);
}

static void then_translate(float* m, float x, float y, float z) {
    float step[16];
    game_translate_float(step, x, y, z);
    then(m, step);
}

/* Converts a game angle to degrees: 1024 of 4096 units gives 90.0. The ground quads divide by 4096
   units, the models by 4095. */
static float degrees_of_turn(s32 value, float units) { return (float)value * 360.0f / units; }

/* A quad is drawn only in the pass named by its byte at 0x1023. Owner 0xFE is never drawn, and
   owner 0 only when all is set. Any owner other than 0xFD drops out when the bytes at 0x80364A84
   and 0x80364AC1 are both nonzero. */
static s32 ground_quad_drawn(u32 r, s32 all, u32 pass) {
    const u32 owner = U8(r + 0x1022);
    if (owner == OWNER_SKIPPED || (owner == 0 && !all) || (owner == OWNER_HIDDEN && U8(0x803EF6FF) != 0)) {
        return 0;
    }
    if (owner != OWNER_ANY && U8(0x80364A84) != 0 && U8(0x80364AC1) != 0) {
        return 0;
    }
    return U8(r + 0x1023) == pass;
}

/* The quad's matrix at gbuf + 0x2C0 + 64 i: turned as the object, placed at its position. */
static void ground_matrix(u32 r, u8* gbuf, u32 i, s32 local) {
    float m[16];
    const s32 yaw = S16(r + 0x101E);
    /* Undoing the yaw before the x and z tilts and applying it again after them makes the tilts
       turn about the object's own heading. */
    game_rotate(m, degrees_of_turn(-yaw, 4096.0f), 0.0f, 1.0f, 0.0f);
    if (local) {
        float turn[16];
        game_rotate(turn, degrees_of_turn(S16(0x80364440), 4096.0f), 0.0f, 1.0f, 0.0f);
        /* The turn is the left factor, so it is applied before all the other steps. */
        game_multiply(turn, m, m);
    }
    then_rotate(m, degrees_of_turn(S16(r + 0x101C), 4096.0f), 1.0f, 0.0f, 0.0f);
    then_rotate(m, degrees_of_turn(S16(r + 0x1020), 4096.0f), 0.0f, 0.0f, 1.0f);
    then_rotate(m, degrees_of_turn(yaw, 4096.0f), 0.0f, 1.0f, 0.0f);
    /* Positions carry 5 fraction bits, which the shift drops: 0x640 >> 5 gives 50.0. */
    then_translate(m, (float)(s16)(U32(r + 0x1004) >> 5), (float)(s16)(U32(r + 0x1008) >> 5),
                   (float)(s16)(U32(r + 0x100C) >> 5));
    /* This 64-byte slot per table index is the one the list loads at segment address 0x020002C0 +
       64 i. The gbuf offsets and the command addresses must change together. */
    game_to_fixed(m, gbuf + 0x2C0 + 64 * i);
}

/* Builds a flat quad at height 0 spanning ±h on x and ±w on z, 16 bytes per vertex from 0x15C0 in
   gbuf. most is the far texture coordinate in 10.5: 0x7E0 is 63.0 and 0x3E0 is 31.0. */
static void ground_vertices(u32 r, u8* gbuf, u32 first, u32 most) {
    const s16 h = (s16)U16(r + 0x1018), w = (s16)U16(r + 0x101A);
    const s16 xs[4] = {(s16)-h, h, h, (s16)-h};
    const s16 zs[4] = {w, w, (s16)-w, (s16)-w};
    const s16 ss[4] = {(s16)most, 0, 0, (s16)most};
    const s16 ts[4] = {(s16)most, (s16)most, 0, 0};
    Vtx* v = (Vtx*)(gbuf + 0x15C0 + 16 * first);
    for (u32 k = 0; k < 4; k++) {
        v[k] = (Vtx){xs[k], 0, zs[k], 0, ss[k], ts[k], {10, 10, 10, 140}};
    }
}

REPLACEMENT void patch_draw_ground_quads(Gfx** list, u8* gbuf, u32 pass) {
    /* The vertex counter is shared by all passes of a frame. Only pass 0 resets it, so later
       passes place their vertices after the earlier ones. */
    if (pass == 0) {
        VERTEX_COUNTER = 0;
    }
    Gfx* g = *list;
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, 0xBA001301u, 0x00080000);
    gfx_put(&g, 0xBA001402u, 0);
    gfx_put(&g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
    gfx_put(&g, G_SETGEOMETRYMODE, 0x00102204);
    gfx_put(&g, 0xBB000001u, 0xFFFFFFFF);
    gfx_put(&g, 0xFC121824u, 0xFF33FFFF);
    gfx_put(&g, 0xBA000C02u, 0x00002000);
    gfx_put(&g, 0xB900031Du, 0x00504340);
    const s32 all = U32(0x803649E8) == 0 && (U8(0x803649EC) != 0 || (MODE_LOW & 0x1801) != 0);
    /* i counts every record, drawn or not, so an object's group id and matrix slot follow its
       place in the table. */
    u32 i = 0;
    for (u32 r = OBJECTS_FIRST; r != 0 && r < OBJECTS_END; r += OBJECT_BYTES, i++) {
        /* An object writes at most 18 commands, so once 20 fit none of its puts is dropped. A
           refused object is skipped before it takes any vertices. */
        if (!ground_quad_drawn(r, all, pass) || !gfx_room(g, 20)) {
            continue;
        }
        const u32 owner = U8(r + 0x1022);
        const s32 local = owner == LOCAL_OWNER && U8(0x803ED40D) == 0x65;
        ground_matrix(r, gbuf, i, local);
        const u32 image = local ? LOCAL_IMAGE : r;
        const u32 most = local ? 0x3E0 : 0x7E0;
        gfx_put(&g, 0xFD700000u, physical(image));
        gfx_put(&g, 0xF5700000u, 0x07080200);
        gfx_put(&g, 0xE6000000u, 0);
        gfx_put(&g, 0xF3000000u, local ? 0x071FF200 : 0x077FF100);
        gfx_put(&g, G_PIPESYNC, 0);
        gfx_put(&g, local ? 0xF5680800u : 0xF5681000u, 0x00080200);
        gfx_put(&g, 0xF2000000u, local ? 0x0007C07C : 0x000FC0FC);
        const u32 first = VERTEX_COUNTER;
        ground_vertices(r, gbuf, first, most);
        VERTEX_COUNTER = first + 4;
        /* The group id holds the table index in its low bits: index 3 gives 0x1003. */
        gfx_put2(&g, EXT_PUSH_GROUP, GROUND_GROUPS | i, GROUND_MODES, 0);
        const s32 lifted = U8(0x803643D6) != 0 && (U8(0x80364AAB) & 0x81) == 0 && owner == LOCAL_OWNER;
        if (lifted) {
            gfx_put(&g, 0x01040040u, 0x02001540);
        }
        gfx_put(&g, 0x01040040u, 0x020002C0 + 64 * i);
        gfx_put(&g, 0x04300040u, 0x02000000 + 0x15C0 + 16 * first);
        gfx_put(&g, G_TRI1, 0x00000A14);
        gfx_put(&g, G_TRI1, 0x0000141E);
        gfx_put(&g, 0xBD000000u, 0);
        /* Each matrix loaded with 0x01040040 is matched by one 0xBD, so the lifted case writes a
           second one. */
        if (lifted) {
            gfx_put(&g, 0xBD000000u, 0);
        }
        gfx_put(&g, EXT_POP_GROUP, POP_MODELVIEW);
        gfx_put(&g, G_PIPESYNC, 0);
    }
    *list = g;
}

REPLACEMENT void patch_draw_four_models(Gfx** list, u8* gbuf) {
    Gfx* g = *list;
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, 0xBA001402u, 0);
    gfx_put(&g, 0xB900031Du, 0x00552078);
    gfx_put(&g, 0xFCFFFFFFu, 0xFFFE793C);
    gfx_put(&g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
    gfx_put(&g, G_SETGEOMETRYMODE, 0x00000205);
    gfx_put(&g, 0xBB000000u, 0xFFFFFFFF);
    for (u32 k = 0; k < 4; k++) {
        const u32 r = MODELS + MODEL_BYTES * k;
        /* A record is skipped when its byte at 0x28 is clear or its word at 0x24 is below 2. Each
           drawn model writes 8 commands, within the 10 checked. */
        if (U8(r + 0x28) == 0 || (s32)U32(r + 0x24) < 2 || !gfx_room(g, 10)) {
            continue;
        }
        float m[16];
        game_scale_float(m, 0.5f, 0.5f, 0.35f);
        then_rotate(m, degrees_of_turn(S16(r + 0x16), 4095.0f), 1.0f, 0.0f, 0.0f);
        then_rotate(m, degrees_of_turn(S16(r + 0x14), 4095.0f), 0.0f, 1.0f, 0.0f);
        /* Positions here are divided by 32 as floats, keeping their fractions: 3200 gives 100.0. */
        then_translate(m, (float)(s32)U32(r) / 32.0f, (float)(s32)U32(r + 4) / 32.0f, (float)(s32)U32(r + 8) / 32.0f);
        game_to_fixed(m, gbuf + 0xD00 + 64 * k);
        gfx_put2(&g, EXT_PUSH_GROUP, MODEL_GROUPS + k, MODEL_MODES, 0);
        gfx_put(&g, 0x01040040u, 0x02000D00 + 64 * k);
        gfx_put(&g, G_PIPESYNC, 0);
        gfx_put(&g, 0xFA000000u, (u32)U8(r + 0x29) << 24 | 0xFF);
        /* The byte at 0x18 picks one of the game's display lists, spaced 0x5B8 bytes apart. */
        gfx_put(&g, G_DL_CALL, physical(MODEL_LISTS + MODEL_LIST_BYTES * U8(r + 0x18)));
        gfx_put(&g, 0xBD000000u, 0);
        gfx_put(&g, EXT_POP_GROUP, POP_MODELVIEW);
    }
    gfx_put(&g, G_PIPESYNC, 0);
    *list = g;
}
