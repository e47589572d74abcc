/* The bound every display-list writer of the patches checks before it writes. */
#include "gfx.h"

#define CLOSING_BYTES 16

extern u8 gfx_overflow_reported;

/* The end of the buffer holding `at`, less the closing commands; 0 outside the buffers.
 * The current frame's buffers come first: a full list of frame 0 ends where frame 1's
 * buffer starts. */
static u32 writable_end(u32 at) {
    for (u32 i = 0; i < 2; i++) {
        const u32 f = frame_index ^ i;
        const u32 extended = (u32)extended_display_lists + f * EXTENDED_DL_SIZE;
        if (at >= extended && at <= extended + EXTENDED_DL_SIZE) {
            return extended + EXTENDED_DL_SIZE - CLOSING_BYTES;
        }
        const u32 buffer = (u32)graphics_buffers + f * GRAPHICS_BUFFER_STRIDE;
        if (at >= buffer + FRAME_LIST_OFFSET && at <= buffer + GRAPHICS_BUFFER_STRIDE) {
            return buffer + GRAPHICS_BUFFER_STRIDE - CLOSING_BYTES;
        }
    }
    return 0;
}

s32 gfx_room(const Gfx* at, u32 count) {
    const u32 end = writable_end((u32)at);
    if (end == 0 || (u32)at + count * sizeof(Gfx) <= end) {
        return 1;
    }
    if (!gfx_overflow_reported) {
        gfx_overflow_reported = 1;
        patch_print("display list full at 0x%08X: the commands that do not fit are left out\n", (u32)at);
    }
    return 0;
}
