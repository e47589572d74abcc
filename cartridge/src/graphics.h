/* The frame's display list. */
#ifndef CARTRIDGE_GRAPHICS_H
#define CARTRIDGE_GRAPHICS_H

#include "game.h"

typedef struct {
    u32 frame;
    float spin;     /* extra turn from the stick */
    float offset_x; /* the cube's place, moved by the stick */
    u16 buttons;
} FrameState;

/* Writes the frame's records at the start of `buffer` and its display list at
 * `list_offset`; returns the list's command count. */
u32 build_frame(u8* buffer, u32 list_offset, void* framebuffer, const FrameState* state);

#endif
