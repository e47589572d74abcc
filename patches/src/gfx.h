/* Display-list commands as the patches write them: the game's F3D commands, the renderer's
 * extended commands (command byte 0x64) and the renderer-hook command that enables them,
 * written through a check that the list stays inside its buffer. */
#ifndef PATCHES_GFX_H
#define PATCHES_GFX_H

#include "patches.h"

typedef struct {
    u32 w0;
    u32 w1;
} Gfx;

#define RENDERER_HOOK 0x004C6D72u
#define ENABLE_EXTENDED_64 0x10000064u
#define EXT(index) (0x64000000u | (index))
#define EXT_VIEWPORT_ORIGIN EXT(4)
#define EXT_SCISSOR EXT(5)
#define EXT_RECT_ALIGNMENT EXT(6)
#define EXT_VIEWPORT_ALIGNMENT EXT(7)
#define EXT_FRAME_RATE EXT(9)
#define EXT_PUSH_GROUP EXT(12)
#define EXT_POP_GROUP EXT(13)
#define EXT_PUSH_VIEWPORT EXT(21)
#define EXT_POP_VIEWPORT EXT(22)
#define EXT_PUSH_SCISSOR EXT(23)
#define EXT_POP_SCISSOR EXT(24)
#define EXT_PUSH_OTHER_MODE EXT(25)
#define EXT_POP_OTHER_MODE EXT(26)
#define EXT_PUSH_COMBINE EXT(27)
#define EXT_POP_COMBINE EXT(28)
#define EXT_PUSH_GEOMETRY_MODE EXT(41)
#define EXT_POP_GEOMETRY_MODE EXT(42)
#define EXT_REFERENCE_MATRIX EXT(46)
#define EXT_FLOAT_MATRIX EXT(48)

/* Pop words of the group pop: one model-view group, one projection group. */
#define POP_MODELVIEW 0x001u
#define POP_PROJECTION 0x101u

/* Origins of the alignment commands. */
#define ORIGIN_LEFT 0x000u
#define ORIGIN_RIGHT 0x400u
#define ORIGIN_NONE 0x800u

/* The game's commands. */
#define G_MTX_LOAD_MODELVIEW 0x01020040u
#define G_MTX_LOAD_PROJECTION 0x01030040u
#define G_MTX_MUL_PROJECTION 0x01010040u
#define G_VIEWPORT 0x03800010u
#define G_DL_CALL 0x06000000u
#define G_PERSPNORM 0xB4000000u
#define G_CLEARGEOMETRYMODE 0xB6000000u
#define G_SETGEOMETRYMODE 0xB7000000u
#define G_MOVEWORD 0xBC000000u
#define G_TRI1 0xBF000000u
#define G_PIPESYNC 0xE7000000u
#define G_SETCOMBINE 0xFC000000u

/* Patch data (patches.ld): the 4:3 screen's size and its full-screen viewport record. */
extern u32 screen_width;
extern u32 screen_height;
extern s16 full_screen_viewport[8];
extern float identity_float_matrix[16];

static inline u32 physical(u32 address) { return address & 0x1FFFFFFF; }

/* Game data by its console address. */
#define U8(address) (*(u8*)(address))
#define S16(address) (*(s16*)(address))
#define U16(address) (*(u16*)(address))
#define U32(address) (*(u32*)(address))
#define F32(address) (*(float*)(address))
/* The game's mode mask, high and low word. */
#define MODE_HIGH U32(0x80364A90)
#define MODE_LOW U32(0x80364A94)

/* The console's vertex: position, flag, texture coordinates (10.5) and colour. */
typedef struct {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 colour[4];
} Vtx;

/* Whether `count` commands fit at `at` in the display-list buffer that holds it, leaving
 * the room its closing commands need; a list outside the frame's buffers is the game's
 * own and not checked. A refused write is reported once. */
s32 gfx_room(const Gfx* at, u32 count);

/* Appends one command when it fits; nothing otherwise. */
static inline void gfx_put(Gfx** g, u32 w0, u32 w1) {
    if (gfx_room(*g, 1)) {
        (*g)->w0 = w0;
        (*g)->w1 = w1;
        (*g)++;
    }
}

/* Appends one 16-byte command when it fits whole. */
static inline void gfx_put2(Gfx** g, u32 w0, u32 w1, u32 w0b, u32 w1b) {
    if (gfx_room(*g, 2)) {
        (*g)[0].w0 = w0;
        (*g)[0].w1 = w1;
        (*g)[1].w0 = w0b;
        (*g)[1].w1 = w1b;
        *g += 2;
    }
}

/* The processor's square root, without the library's error path. */
static inline float square_root(float x) {
    float root;
    __asm__("sqrt.s %0, %1" : "=f"(root) : "f"(x));
    return root;
}

/* The game's float matrix routines (row vectors: a product applies its left factor first)
 * and the conversion to the microcode's fixed-point form. */
void game_rotate(float* m, float degrees, float x, float y, float z);
void game_multiply(float* a, float* b, float* out);
void game_translate_float(float* m, float x, float y, float z);
void game_scale_float(float* m, float x, float y, float z);
void game_to_fixed(float* m, void* out);
/* The game's angle of a ratio scaled by 65536. */
s32 game_angle(s32 ratio);

/* The emitters: each writes its commands at `g` and returns the address past them, or `g`
 * unchanged when they do not fit. */
Gfx* gfx_push_part_group(Gfx* g, u32 part, u32 flag);
Gfx* gfx_pop_part_group(Gfx* g);
Gfx* gfx_push_object_group(Gfx* g, u32 id, u32 flag);
Gfx* gfx_pop_object_group(Gfx* g);
Gfx* gfx_begin_full_width_view(Gfx* g);
Gfx* gfx_viewport_align_right(Gfx* g);
Gfx* gfx_viewport_align_left(Gfx* g);
Gfx* gfx_viewport_align_none(Gfx* g);
Gfx* gfx_rect_align_right(Gfx* g);
Gfx* gfx_rect_align_left(Gfx* g);
Gfx* gfx_rect_align_none(Gfx* g);
Gfx* gfx_end_full_width_view(Gfx* g);
void draw_pillarbox_bars(Gfx** list);

/* The camera: 1 when it moved on steadily since the last frame, 0 after a cut. */
s32 update_camera_cut_flag(void);
u32 get_camera_cut_flag(void);

#endif
