/* The arrow that points at the stage's destination, in projection group 0x100 and
 * model-view group 0x101; its colour says how near the second position is, and it blinks
 * close to it. */
#include "gfx.h"

/* Points the arrow from the player's position, read at 0x803F7670 and 0x803F7678, toward the
   target position passed in. Both the bearing and the distance to the second position use
   positions divided by 32. The arrow's model-view matrix goes into the frame buffer at offset
   0x1580, which the list loads through segment 2, after the projection that the frame writes at
   offset 0x80. */
#define NO_DESTINATION 9999999u
#define ARROW_COMMANDS 35

static float distance(s32 ax, s32 az, s32 bx, s32 bz) {
    const float dx = (float)(ax - bx), dz = (float)(az - bz);
    return square_root(dx * dx + dz * dz);
}

/* Bearing to the target in 4096ths of a turn, by quadrant. */
static s32 bearing(s32 px, s32 pz, s32 tx, s32 tz, float d) {
/* Divides the side by the distance and scales it by 65536 before game_angle, then shifts the
   result right by 4. Each quadrant past the first adds a quarter turn, 0x400. */
#define ANGLE(r) (game_angle((s32)((float)(r) / d * 65536.0f)) >> 4)
    if (px >= tx) {
        return pz >= tz ? ANGLE(px - tx) : ANGLE(tz - pz) + 0x400;
    }
    return pz < tz ? ANGLE(tx - px) + 0x800 : ANGLE(pz - tz) + 0xC00;
#undef ANGLE
}

/* Red far from 500, through yellow, to green from 1500. */
static u32 colour_of(float e) {
    if (e > 1500.0f) {
        return 0x00FF0000;
    }
    if (e < 500.0f) {
        return 0xFF000000;
    }
    /* For example, e = 1000 gives t = 255 and so 0xFF000000 | 0x00FF0000, and e = 500 gives t = 0,
       the same word as any nearer value. */
    const s16 t = (s16)((e - 500.0f) / 1000.0f * 511.0f);
    return t < 256 ? 0xFF000000 | (u32)t << 16 : (u32)((254 - t) & 0xFF) << 24 | 0x00FF0000;
}

static const u32 arrow_triangles[9] = {0x00000A14, 0x0000141E, 0x001E0A00, 0x000A2814, 0x00283214,
                                       0x00321E14, 0x003C4650, 0x005A3C50, 0x00465A50};

ENDS_IN_GAME_CALL REPLACEMENT void patch_draw_direction_arrow(Gfx** list, u8* gbuf, s32 x, s32 unused, s32 z,
                                                              s32 second_x, s32 unused2, s32 second_z) {
    (void)unused;
    (void)unused2;
    const s32 tx = x >> 5, tz = z >> 5;
    const s32 px = (s32)U32(0x803F7670) >> 5, pz = (s32)U32(0x803F7678) >> 5;
    float d = distance(px, pz, tx, tz);
    /* Keeps the divisor in bearing at least 1 when the player stands on the target. */
    if (d < 1.0f) {
        d = 1.0f;
    }
    const s32 a = bearing(px, pz, tx, tz, d);
    const float e = distance(second_x >> 5, second_z >> 5, px, pz);
    /* Near the second position the arrow is hidden while the frame counter modulo 30 is below 16,
       which is 16 frames of every 30. Room is checked before anything is written, so the list gets
       the whole arrow or none of it. */
    if ((e < 250.0f && U32(0x803156C4) % 30 < 16) || U32(0x803F7660) == NO_DESTINATION ||
        !gfx_room(*list, ARROW_COMMANDS)) {
        return;
    }
    const u32 alpha = U16(0x80367BD6) & 0xFF;
    const u32 primitive = colour_of(e) | alpha;
    /* Converts from 4096ths of a turn to degrees, reversed and offset: a = 0 gives 315 and a =
       0x400 gives about 225. */
    const float first = (float)((double)a * -360.0 / 4095.0 + 360.0 - 45.0);
    const float rot = first + (float)((double)S16(0x80364452) * 360.0 / 4095.0 - 135.0);
    float m[16], step[16];
    game_rotate(m, 20.0f, 1.0f, 0.0f, 0.0f);
    game_rotate(step, -rot, 0.0f, 0.0f, 1.0f);
    game_multiply(m, step, m);
    game_translate_float(step, -150.0f, -230.0f, -800.0f);
    game_multiply(m, step, m);
    /* The list holds only this matrix's address, and the load of 0x02001580 below points here. */
    game_to_fixed(m, gbuf + 0x1580);

    Gfx* g = *list;
    gfx_put2(&g, EXT_PUSH_GROUP, 0x100, 0x02008AAF, 0);
    gfx_put(&g, G_MTX_LOAD_PROJECTION, 0x02000080);
    gfx_put(&g, G_PERSPNORM, U16(0x8035807C));
    gfx_put(&g, G_MTX_LOAD_MODELVIEW, 0x02001580);
    gfx_put(&g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
    gfx_put(&g, G_SETGEOMETRYMODE, 0x00061204);
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, 0xBA001402u, 0);
    gfx_put2(&g, EXT_PUSH_GROUP, 0x101, 0x02008AAD, 0);
    /* A separate render-mode word is used while the panel alpha is exactly 0xFF. */
    gfx_put(&g, 0xB900031Du, U16(0x80367BD6) == 0xFF ? 0x00552008 : 0x005041C8);
    gfx_put(&g, 0xFC119623u, 0xFF2FFFFF);
    gfx_put(&g, 0xFA000000u, primitive);
    gfx_put(&g, 0xBB000001u, 0x07C007C0);
    gfx_put(&g, 0xFD100000u, physical(0x802FCEB0));
    gfx_put(&g, 0xF5100000u, 0x07080200);
    gfx_put(&g, 0xE6000000u, 0);
    gfx_put(&g, 0xF3000000u, 0x073FF100);
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, 0xF5101000u, 0x00080200);
    gfx_put(&g, 0xF2000000u, 0x0007C07C);
    gfx_put(&g, 0x049000A0u, physical(0x802FD9B8));
    for (u32 i = 0; i < 9; i++) {
        gfx_put(&g, G_TRI1, arrow_triangles[i]);
    }
    gfx_put(&g, G_PIPESYNC, 0);
    /* Pops in reverse order of the pushes: first the model-view group 0x101, then the projection
       group 0x100. */
    gfx_put(&g, EXT_POP_GROUP, POP_MODELVIEW);
    gfx_put(&g, EXT_POP_GROUP, POP_PROJECTION);
    *list = g;
}
