/* The frame: a sky over a ground fill, a spinning cube of shaded triangles and the HUD (a
 * status bar, a status panel and queued texts), composed by the frame routine into the
 * frame's display list. */
#include "graphics.h"

#define HORIZON 200
#define DEPTH_IMAGE 0x8004B400u
#define CUBE_RECORDS 0x2000
#define PORT_LIST_BYTES 0x3A980

FrameState scene_state;

/* The cube's records in the graphics buffer of one frame index. */
typedef struct {
    Mtx projection;
    Mtx model_view;
    Vp viewport;
    Vtx cube[8];
} CubeRecords;

/* Segment 1: a viewport record, then the small lists the frame calls. */
static Gfx segment1[9] __attribute__((aligned(16)));
#define SEGMENT1_SCISSOR 2
#define SEGMENT1_EMPTY 4
#define SEGMENT1_VIEWPORT 7

/* The lists inside the graphics buffer that the frame calls through segment 2. */
static const u32 buffer_lists[] = {0xA4E0, 0xA580, 0xA918, 0x21410, 0x21478};

static const s16 cube_corners[8][3] = {
    {-40, -40, -40}, {40, -40, -40}, {40, 40, -40}, {-40, 40, -40},
    {-40, -40, 40},  {40, -40, 40},  {40, 40, 40},  {-40, 40, 40},
};

/* Two triangles per face, counter-clockwise seen from outside. */
static const u8 cube_faces[6][4] = {
    {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5},
};

static u32 physical(const void* address) { return K0_TO_PHYS(address); }

static void end_list(Gfx* at) {
    at->w0 = G_ENDDL << 24;
    at->w1 = 0;
}

void scene_init(void) {
    Vp* viewport = (Vp*)segment1;
    *viewport = (Vp){{640, 480, 511, 0}, {640, 480, 511, 0}};
    Gfx* g = &segment1[SEGMENT1_SCISSOR];
    gfx(&g, G_SETSCISSOR << 24 | G_XY(0, 0), G_XY(SCREEN_WIDTH, SCREEN_HEIGHT));
    end_list(g);
    end_list(&segment1[SEGMENT1_EMPTY]);
    g = &segment1[SEGMENT1_VIEWPORT];
    gfx(&g, G_MOVEMEM << 24 | G_MV_VIEWPORT << 16 | sizeof(Vp), physical(viewport));
    end_list(g);

    const u32 empty = physical(&segment1[SEGMENT1_EMPTY]);
    for (u32 i = 0; i < 4; i++) {
        frame_list_tables[i][0] = empty;
        frame_list_tables[i][1] = empty;
        direct_lists[i] = empty;
        end_list((Gfx*)(static_lists + i * 0xC00));
    }
    for (u32 f = 0; f < 2; f++) {
        colour_images[f] = physical(framebuffers + f * FRAMEBUFFER_BYTES);
        segment10_pointers[f] = empty;
        for (u32 i = 0; i < sizeof(buffer_lists) / sizeof(buffer_lists[0]); i++) {
            end_list((Gfx*)(graphics_buffers + f * GRAPHICS_BUFFER_STRIDE + buffer_lists[i]));
        }
    }
    depth_image = K0_TO_PHYS(DEPTH_IMAGE);
    segment1_base = physical(segment1);
    segment8_pointer = empty;
    camera_fovy = 45.0f;
    /* The fade covers the 320 x 240 screen of the HUD's projection. */
    static const s16 corners[4][2] = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    for (u32 i = 0; i < 8; i++) {
        fade_vertices[i] = (Vtx){corners[i & 3][0], corners[i & 3][1], 0, 0, 0, 0, 0, 0, 0, 0};
    }
    /* The sky of the frame's state: a blue gradient in two texture halves, at scale 1. */
    for (u32 half = 0; half < 2; half++) {
        for (u32 y = 0; y < 32; y++) {
            for (u32 x = 0; x < 32; x++) {
                sky_texture[half][32 * y + x] = (u16)G_RGBA16(40 + 4 * y, 60 + 4 * y + half * 20, 200 + x, 1);
            }
        }
    }
    u8* record = sky_records + 24 * 38;
    *(u32*)(record + 4) = physical(sky_texture[0]);
    *(u32*)(record + 0x10) = physical(sky_texture[1]);
    for (u32 i = 0; i < 8; i++) {
        sky_vertices[i] = (Vtx){0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    }
    sky_enabled = 1;
    sky_offset = HORIZON - 120.0f;
    game_state = 38;
    hud_page = 1;
    panel_kind = 4;
    panel_alpha = 255;
}

/* The sky down to the horizon in a colour that pulses with the frame counter. */
AT(80271FD0) Gfx* draw_sky(Gfx* g, u8* gbuf, u32 state, s32 yaw, s32 pitch, s32* horizon) {
    (void)gbuf;
    (void)state;
    (void)yaw;
    (void)pitch;
    const u32 frame = scene_state.frame;
    const u32 pulse = (frame & 63) < 32 ? (frame & 31) : 31 - (frame & 31);
    const u32 colour = G_RGBA16(16, 24 + pulse * 2, 64 + pulse * 3, 1);
    gfx(&g, G_RDPPIPESYNC << 24, 0);
    gfx(&g, G_SETOTHERMODE_H << 24 | G_MDSFT_CYCLETYPE << 8 | 2, G_CYC_FILL << G_MDSFT_CYCLETYPE);
    gfx(&g, G_SETFILLCOLOR << 24, colour << 16 | colour);
    gfx(&g, G_FILLRECT << 24 | G_XY(SCREEN_WIDTH - 1, HORIZON - 1), G_XY(0, 0));
    *horizon = HORIZON;
    return g;
}

/* Orthographic projection of [-160, 160] x [-120, 120] x [-200, 200]. */
static void cube_projection(Mtx* out) {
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

/* The world: the cube, shaded, smooth, back faces culled. */
AT(8027C4C8) void draw_world(Gfx** list, u8* gbuf) {
    CubeRecords* records = (CubeRecords*)(gbuf + CUBE_RECORDS);
    const FrameState* state = &scene_state;
    const float angle = (float)state->frame * 0.03f + state->spin;
    cube_projection(&records->projection);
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
    Gfx* g = *list;
    gfx(&g, G_RDPPIPESYNC << 24, 0);
    gfx(&g, G_SETOTHERMODE_H << 24 | G_MDSFT_CYCLETYPE << 8 | 2, G_CYC_1CYCLE << G_MDSFT_CYCLETYPE);
    gfx(&g, G_SETCOMBINE << 24 | 0xFFFFFF, 0xFFFE793C); /* shade colour in both cycles */
    gfx(&g, G_SETOTHERMODE_L << 24 | 3 << 8 | 29, 0x0F0A4000); /* opaque surface */
    gfx(&g, G_CLEARGEOMETRYMODE << 24, 0xFFFFFFFF);
    gfx(&g, G_SETGEOMETRYMODE << 24, G_SHADE | G_SHADING_SMOOTH | G_CULL_BACK);
    gfx(&g, G_MOVEMEM << 24 | G_MV_VIEWPORT << 16 | sizeof(Vp), physical(&records->viewport));
    gfx(&g, G_MTX << 24 | (G_MTX_PROJECTION | G_MTX_LOAD) << 16 | sizeof(Mtx), physical(&records->projection));
    gfx(&g, G_MTX << 24 | (G_MTX_MODELVIEW | G_MTX_LOAD) << 16 | sizeof(Mtx), physical(&records->model_view));
    gfx(&g, G_VTX << 24 | 7 << 20 | 0 << 16 | sizeof(records->cube), physical(records->cube));
    for (int f = 0; f < 6; f++) {
        const u8* q = cube_faces[f];
        gfx(&g, G_TRI1 << 24, G_TRI1_W1(q[0], q[1], q[2]));
        gfx(&g, G_TRI1 << 24, G_TRI1_W1(q[0], q[2], q[3]));
    }
    gfx(&g, G_RDPPIPESYNC << 24, 0);
    *list = g;
}

/* A status bar at (x, y) whose length follows the level; yellow while a button is held. */
AT(80274B40) void draw_status_indicator(Gfx** list, u8* gbuf, u32 level, s32 x, s32 y) {
    (void)gbuf;
    Gfx* g = *list;
    const u32 colour = scene_state.buttons ? G_RGBA16(255, 200, 40, 1) : G_RGBA16(240, 240, 240, 1);
    gfx(&g, G_RDPPIPESYNC << 24, 0);
    gfx(&g, G_SETOTHERMODE_H << 24 | G_MDSFT_CYCLETYPE << 8 | 2, G_CYC_FILL << G_MDSFT_CYCLETYPE);
    gfx(&g, G_SETFILLCOLOR << 24, colour << 16 | colour);
    gfx(&g, G_FILLRECT << 24 | G_XY(x + 8 + (level & 0xFF) % 24, y + 7), G_XY(x, y));
    gfx(&g, G_RDPPIPESYNC << 24, 0);
    *list = g;
}

/* The game's own composition of the frame, in the game's list area of the buffer. */
AT(8024C414) void compose_frame(u8* gbuf, u32* count) {
    Gfx* const start = (Gfx*)(gbuf + FRAME_LIST_OFFSET);
    Gfx* g = start;
    gfx(&g, G_RDPPIPESYNC << 24, 0);
    gfx(&g, G_SETCIMG << 24 | G_IM_FMT_RGBA << 21 | G_IM_SIZ_16b << 19 | (SCREEN_WIDTH - 1), colour_images[frame_index]);
    gfx(&g, G_SETSCISSOR << 24 | G_XY(0, 0), G_XY(SCREEN_WIDTH, SCREEN_HEIGHT));
    s32 horizon;
    g = draw_sky(g, gbuf, game_state & 0xFFFF, sky_scroll, horizon_move, &horizon);
    gfx(&g, G_SETFILLCOLOR << 24, 0x00010001);
    gfx(&g, G_FILLRECT << 24 | G_XY(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), G_XY(0, horizon));
    draw_world(&g, gbuf);
    draw_status_indicator(&g, gbuf, indicator_level_top, 24, 18);
    if (indicator_shown) {
        draw_status_indicator(&g, gbuf, indicator_level_bottom, 264, 190);
    }
    draw_hud_texts(&g, gbuf);
    *count = (u32)(g - start);
}

/* The game's frame: the composed list, the status panel after it, the list closed. The
 * port's frame routine may build the list in its own buffer and mark the game's area; the
 * frame goes on where the list really is. */
AT(802475D8) u32 draw_frame(u8* gbuf) {
    u32 count;
    compose_frame(gbuf, &count);
    Gfx* start = (Gfx*)(gbuf + FRAME_LIST_OFFSET);
    if (start->w0 == PORT_LIST_MARK) {
        start = (Gfx*)(port_display_lists + frame_index * PORT_LIST_BYTES);
    }
    Gfx* g = draw_status_panel(start + count, gbuf);
    u32 length;
    finish_display_list(g, &length);
    return length;
}

/* Closes the frame's list with a full sync and its end; `length` receives the list's
 * command count, the closing commands included. */
AT(802559F8) void finish_display_list(Gfx* g, u32* length) {
    gfx(&g, G_RDPFULLSYNC << 24, 0);
    gfx(&g, G_ENDDL << 24, 0);
    *length = (u32)(g - (Gfx*)(graphics_buffers + frame_index * GRAPHICS_BUFFER_STRIDE + FRAME_LIST_OFFSET));
}
