/* The sky above the horizon: the game's textured quad, widened with its texture
 * coordinates to the target aspect ratio, so a wider screen shows more of the sky at the
 * same scale, and tagged as matrix group 0x300. */
#include "gfx.h"

#define SKY_ENABLED U8(0x8036BFC4)
#define SKY_SET U8(0x8036BFC5)
#define SKY_OFFSET F32(0x8036BFC0)
#define SKY_SCROLL F32(0x8036BFC8)
#define SKY_HORIZON F32(0x8036BFCC)
#define SKY_BELOW F32(0x8036BFD0)
#define SKY_VERTICES 0x802FA820u
#define SKY_RECORDS 0x802FA280u
#define SKY_COMMANDS 33

float tivra_get_target_aspect_ratio(float ratio);

static float power_of_two(u32 n) { return (float)(1u << (n & 31)); }

/* Emits five commands for one texture load; `tmem` is ORed into the third command's first word. It
   is called twice, with 0 and 0x100, to load the two addresses the record holds at +4 and +0x10. */
static void load_half(Gfx** g, u32 address, u32 tmem) {
    gfx_put(g, 0xFD100000u, address);
    gfx_put(g, 0xE8000000u, 0);
    gfx_put(g, 0xF5100000u | tmem, 0x07000000);
    gfx_put(g, 0xE6000000u, 0);
    gfx_put(g, 0xF3000000u, 0x073FF100);
}

REPLACEMENT Gfx* patch_draw_sky(Gfx* g, u8* gbuf, u32 state, s32 yaw, s32 pitch, s32* horizon) {
    const float ratio = tivra_get_target_aspect_ratio(4.0f / 3.0f);
    if (!SKY_ENABLED) {
        *horizon = 0;
        return g;
    }
    /* The horizon height comes from the pitch. For example, pitch 100 with offset 0 gives y = -22
       + 120 = 98; pitch 600 gives y = -12, so `above` is 0 and SKY_BELOW is 12. */
    const float y = (float)((double)pitch * -0.22 + 120.0 + (double)SKY_OFFSET);
    const float above = y > 0.0f ? y : 0.0f;
    SKY_HORIZON = above;
    SKY_BELOW = y <= 0.0f ? -y : 0.0f;
    *horizon = (s32)above;
    /* The cast truncates, so a horizon under one pixel gives 0 and nothing is drawn. The 33
       command slots are checked once here, before any vertex is touched. */
    if (*horizon <= 0 || !gfx_room(g, SKY_COMMANDS)) {
        return g;
    }
    /* At 4:3, 960 × 1.333 = 1280, so `extra` is 0 and x runs from 0 to 1280. At 16:9, 960 × 1.778
       = 1706.7, so `extra` is 0.333, `left` is -426 and `right` is 1706. */
    const float extra = (ratio * 960.0f - 1280.0f) / 1280.0f;
    const s16 left = (s16)(-1280.0f * extra);
    const s16 right = (s16)(1280.0f * extra + 1280.0f);
    const s16 bottom = (s16)(4.0f * above - 1.0f);
    const float scroll = (float)(yaw - 2048) * 0.5f;
    SKY_SCROLL = scroll;

    /* Records are 24 bytes each, chosen by the low 16 bits of `state`. Bytes +0x14 and +0x15 are
       the width and height exponents; for example, 6 gives 64.0. */
    const u32 record = SKY_RECORDS + 24 * (state & 0xFFFF);
    const float horizontal = power_of_two(U8(record + 0x14));
    const float vertical = power_of_two(U8(record + 0x15));
    /* `width` is the 320 screen pixels in texture units, and each side is widened by `extra` times
       that. For example, with horizontal 64, scroll 0 and extra 0, u = 0.25, s_right = 8 and
       s_left = 168, in 1/32 units. */
    const float u = (scroll + 16.0f) / horizontal;
    const float width = 320.0f / horizontal;
    const s16 s_right = (s16)(32.0f * (u - extra * width));
    const s16 s_left = (s16)(32.0f * (u + width + extra * width));
    const float t_top = 32.0f * (SKY_HORIZON - SKY_OFFSET - SKY_BELOW) / vertical;
    const s16 t_bottom = (s16)(t_top - 32.0f * (SKY_HORIZON - 1.0f) / vertical);

    /* There are two 64-byte sets of four vertices, chosen by SKY_SET and toggled at the end. The
       set rewritten here is not the one the previous list pointed at. */
    Vtx* v = (Vtx*)(SKY_VERTICES + 64 * SKY_SET);
    const s16 xs[4] = {right, left, right, left};
    const s16 ss[4] = {s_right, s_left, s_right, s_left};
    /* Only x, s and t are rewritten on all four vertices; y is set on the bottom pair only, and
       the top pair keep their stored y. */
    for (u32 i = 0; i < 4; i++) {
        v[i].x = xs[i];
        v[i].s = ss[i];
        v[i].t = i < 2 ? (s16)t_top : t_bottom;
        if (i >= 2) {
            v[i].y = bottom;
        }
    }

    gfx_put(&g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
    gfx_put(&g, G_SETGEOMETRYMODE, 0x00000204);
    gfx_put(&g, 0xBB000001u, 0x80008000);
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, 0xFC24A3FFu, 0x1FFC9238);
    gfx_put(&g, 0xBA001402u, 0x00100000);
    gfx_put(&g, 0xB900031Du, 0x0F0A4000);
    gfx_put(&g, 0xBA000C02u, 0x00002000);
    load_half(&g, U32(record + 4), 0);
    load_half(&g, U32(record + 0x10), 0x100);
    gfx_put(&g, G_MTX_LOAD_PROJECTION, physical((u32)gbuf + 0x100));
    gfx_put(&g, G_MTX_LOAD_MODELVIEW, physical((u32)gbuf + 0x1C0));
    gfx_put(&g, 0xE8000000u, 0);
    gfx_put(&g, 0xBA001001u, 0);
    gfx_put(&g, 0xF5101000u | (U16(0x802FA8A0) & 7) << 21,
            (U8(record + 0xB) & 3) << 18 | (U8(record + 0xA) & 3) << 8 | 0x00014050);
    gfx_put(&g, 0xF2000000u, 0x0007C07C);
    gfx_put(&g, 0xF5101100u | (U16(0x802FA8A2) & 7) << 21,
            (U8(record + 0x17) & 3) << 18 | (U8(record + 0x16) & 3) << 8 | 0x01014451);
    gfx_put(&g, 0xF2000000u, 0x0107C07C);
    /* Group 0x300 wraps the vertex load and both triangles and is closed by the modelview pop
       below. */
    gfx_put2(&g, EXT_PUSH_GROUP, 0x300, 0x00582AA9, 0);
    gfx_put(&g, 0x04300040u, (u32)v);
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, G_TRI1, 0x00000A14);
    gfx_put(&g, G_TRI1, 0x000A141E);
    gfx_put(&g, EXT_POP_GROUP, POP_MODELVIEW);
    SKY_SET ^= 1;
    return g;
}
