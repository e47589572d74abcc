/* Display-list commands of the F3D family, the game's microcode, as the two words {w0, w1}
 * of each 8-byte command, and the records they point at. */
#ifndef CARTRIDGE_GBI_H
#define CARTRIDGE_GBI_H

#include "os.h"

typedef struct {
    u32 w0;
    u32 w1;
} Gfx;

typedef struct {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 r, g, b, a;
} Vtx;

/* A 4 x 4 matrix in s15.16: the integer halves of the 16 elements, then the fractions. */
typedef struct {
    u16 whole[16];
    u16 fraction[16];
} Mtx;

typedef struct {
    s16 scale[4];
    s16 translation[4];
} Vp;

#define G_MTX 0x01
#define G_MOVEMEM 0x03
#define G_VTX 0x04
#define G_DL 0x06
#define G_PERSPNORM 0xB4
#define G_CLEARGEOMETRYMODE 0xB6
#define G_SETGEOMETRYMODE 0xB7
#define G_ENDDL 0xB8
#define G_SETOTHERMODE_L 0xB9
#define G_SETOTHERMODE_H 0xBA
#define G_TEXTURE 0xBB
#define G_MOVEWORD 0xBC
#define G_POPMTX 0xBD
#define G_TRI1 0xBF
#define G_RDPPIPESYNC 0xE7
#define G_RDPFULLSYNC 0xE9
#define G_SETSCISSOR 0xED
#define G_FILLRECT 0xF6
#define G_SETFILLCOLOR 0xF7
#define G_SETPRIMCOLOR 0xFA
#define G_SETCOMBINE 0xFC
#define G_SETCIMG 0xFF

#define G_MTX_MODELVIEW 0x00
#define G_MTX_PROJECTION 0x01
#define G_MTX_LOAD 0x02
#define G_MTX_PUSH 0x04
#define G_MV_VIEWPORT 0x80

#define G_SHADE 0x00000004
#define G_SHADING_SMOOTH 0x00000200
#define G_CULL_BACK 0x00002000

#define G_CYC_1CYCLE 0
#define G_CYC_FILL 3
#define G_MDSFT_CYCLETYPE 20
#define G_IM_FMT_RGBA 0
#define G_IM_SIZ_16b 2

/* 10.2 fixed-point screen coordinates as the rectangle and scissor commands take them. */
#define G_XY(x, y) ((((u32)(x) * 4) & 0xFFF) << 12 | (((u32)(y) * 4) & 0xFFF))
#define G_RGBA16(r, g, b, a) ((((r) >> 3) << 11) | (((g) >> 3) << 6) | (((b) >> 3) << 1) | ((a) ? 1 : 0))
/* A triangle of vertices a, b, c of the loaded ones. */
#define G_TRI1_W1(a, b, c) ((u32)(a) * 10 << 16 | (u32)(b) * 10 << 8 | (u32)(c) * 10)

/* Appends one command to the list at *cursor. */
static inline void gfx(Gfx** cursor, u32 w0, u32 w1) {
    (*cursor)->w0 = w0;
    (*cursor)->w1 = w1;
    (*cursor)++;
}

#endif
