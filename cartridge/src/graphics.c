/* The frame's picture: a spinning cube of shaded triangles over a cleared background and
 * a HUD bar drawn with a fill rectangle, as one display list per frame. */
#include "gbi.h"
#include "graphics.h"

#define PI 3.14159265f

/* The graphics buffer of one frame index: the frame's records, then its display list at
 * the game's offset of it. */
typedef struct {
    Mtx projection;
    Mtx model_view;
    Vp viewport;
    Vtx cube[8];
} FrameRecords;

static const s16 cube_corners[8][3] = {
    {-40, -40, -40}, {40, -40, -40}, {40, 40, -40}, {-40, 40, -40},
    {-40, -40, 40},  {40, -40, 40},  {40, 40, 40},  {-40, 40, 40},
};

/* Two triangles per face, counter-clockwise seen from outside. */
static const u8 cube_faces[6][4] = {
    {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5},
};

/* sin(x) for x in [-pi, pi], from a fifth-order odd polynomial. */
static float sine(float x) {
    while (x > PI) {
        x -= 2.0f * PI;
    }
    while (x < -PI) {
        x += 2.0f * PI;
    }
    const float x2 = x * x;
    return x * (1.0f - x2 * (0.16605f - x2 * 0.00761f));
}

static float cosine(float x) { return sine(x + 0.5f * PI); }

static void to_fixed(Mtx* out, const float m[16]) {
    for (int i = 0; i < 16; i++) {
        const s32 fixed = (s32)(m[i] * 65536.0f);
        out->whole[i] = (u16)((u32)fixed >> 16);
        out->fraction[i] = (u16)fixed;
    }
}

/* Orthographic projection of [-160, 160] x [-120, 120] x [-200, 200], in the row-vector
 * convention of the microcode. */
static void orthographic(Mtx* out) {
    const float m[16] = {
        1.0f / 160.0f, 0, 0, 0, 0, 1.0f / 120.0f, 0, 0, 0, 0, -1.0f / 200.0f, 0, 0, 0, 0, 1,
    };
    to_fixed(out, m);
}

/* Rotation about y by `yaw` then about x by `pitch`, moved by (dx, dy). */
static void rotation(Mtx* out, float yaw, float pitch, float dx, float dy) {
    const float cy = cosine(yaw), sy = sine(yaw), cp = cosine(pitch), sp = sine(pitch);
    const float m[16] = {
        cy, sy * sp, -sy * cp, 0, 0, cp, sp, 0, sy, -cy * sp, cy * cp, 0, dx, dy, 0, 1,
    };
    to_fixed(out, m);
}

static u32 physical(const void* address) { return K0_TO_PHYS(address); }

u32 build_frame(u8* buffer, u32 list_offset, void* framebuffer, const FrameState* state) {
    FrameRecords* records = (FrameRecords*)buffer;
    Gfx* const list = (Gfx*)(buffer + list_offset);
    Gfx* g = list;

    const float angle = (float)state->frame * 0.03f + state->spin;
    orthographic(&records->projection);
    rotation(&records->model_view, angle, angle * 0.7f, state->offset_x, 0.0f);
    records->viewport = (Vp){{640, 480, 511, 0}, {640, 480, 511, 0}};
    for (int i = 0; i < 8; i++) {
        Vtx* v = &records->cube[i];
        v->x = cube_corners[i][0];
        v->y = cube_corners[i][1];
        v->z = cube_corners[i][2];
        v->flag = 0;
        v->s = 0;
        v->t = 0;
        v->r = (u8)(i & 1 ? 0xFF : 0x30);
        v->g = (u8)(i & 2 ? 0xFF : 0x30);
        v->b = (u8)(i & 4 ? 0xFF : 0x30);
        v->a = 0xFF;
    }

    /* Clear the colour image. */
    const u32 pulse = (state->frame & 63) < 32 ? (state->frame & 31) : 31 - (state->frame & 31);
    const u32 background = G_RGBA16(16, 24 + pulse * 2, 64 + pulse * 3, 1);
    gfx(&g, G_RDPPIPESYNC << 24, 0);
    gfx(&g, G_SETCIMG << 24 | G_IM_FMT_RGBA << 21 | G_IM_SIZ_16b << 19 | (SCREEN_WIDTH - 1), physical(framebuffer));
    gfx(&g, G_SETSCISSOR << 24 | G_XY(0, 0), G_XY(SCREEN_WIDTH, SCREEN_HEIGHT));
    gfx(&g, G_SETOTHERMODE_H << 24 | (32 - G_MDSFT_CYCLETYPE - 2) << 8 | 1, G_CYC_FILL << G_MDSFT_CYCLETYPE);
    gfx(&g, G_SETFILLCOLOR << 24, background << 16 | background);
    gfx(&g, G_FILLRECT << 24 | G_XY(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), G_XY(0, 0));
    gfx(&g, G_RDPPIPESYNC << 24, 0);

    /* The cube: shaded, smooth, back faces culled. */
    gfx(&g, G_SETOTHERMODE_H << 24 | (32 - G_MDSFT_CYCLETYPE - 2) << 8 | 1, G_CYC_1CYCLE << G_MDSFT_CYCLETYPE);
    gfx(&g, G_SETCOMBINE << 24 | 0xFFFFFF, 0xFFFE793C); /* shade colour in both cycles */
    gfx(&g, G_SETOTHERMODE_L << 24 | 0x1C, 0x0F0A4000);  /* opaque surface */
    gfx(&g, G_GEOMETRYMODE << 24, G_SHADE | G_SHADING_SMOOTH | G_CULL_BACK);
    gfx(&g, G_MOVEMEM << 24 | ((sizeof(Vp) - 1) / 8) << 19 | G_MV_VIEWPORT, physical(&records->viewport));
    gfx(&g, G_MTX << 24 | 0x380000 | ((G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH) ^ 1),
        physical(&records->projection));
    gfx(&g, G_MTX << 24 | 0x380000 | ((G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH) ^ 1),
        physical(&records->model_view));
    gfx(&g, G_VTX << 24 | 8 << 12 | (0 + 8) << 1, physical(records->cube));
    for (int f = 0; f < 6; f++) {
        const u8* q = cube_faces[f];
        gfx(&g, G_TRI2 << 24 | q[0] * 2 << 16 | q[1] * 2 << 8 | q[2] * 2, q[0] * 2 << 16 | q[2] * 2 << 8 | q[3] * 2);
    }
    gfx(&g, G_RDPPIPESYNC << 24, 0);

    /* The HUD bar: its length follows the frame counter. */
    const u32 bar = 20 + (state->frame % 200);
    gfx(&g, G_SETOTHERMODE_H << 24 | (32 - G_MDSFT_CYCLETYPE - 2) << 8 | 1, G_CYC_FILL << G_MDSFT_CYCLETYPE);
    const u32 hud = state->buttons ? G_RGBA16(255, 200, 40, 1) : G_RGBA16(240, 240, 240, 1);
    gfx(&g, G_SETFILLCOLOR << 24, hud << 16 | hud);
    gfx(&g, G_FILLRECT << 24 | G_XY(20 + bar, 220), G_XY(20, 212));
    gfx(&g, G_RDPFULLSYNC << 24, 0);
    gfx(&g, G_ENDDL << 24, 0);
    return (u32)(g - list);
}
