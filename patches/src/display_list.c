/* The frame's display list, closed in whichever per-frame buffer holds it: the game's
 * own or the patches' larger extended one. */
#include "patches.h"

typedef struct {
    u32 w0;
    u32 w1;
} Gfx;

#define G_RDPFULLSYNC 0xE9000000u
#define G_ENDDL 0xB8000000u
#define CLOSING_BYTES 16

static u32 distance(u32 a, u32 b) { return a > b ? a - b : b - a; }

/* Writes the full sync and the end of the list at `g` and stores the list's command count
 * at `length`. A list whose closing commands would not fit in its buffer is dropped:
 * nothing is written, the count is 0 and the overflow is reported. */
REPLACEMENT void patch_finish_display_list(Gfx* g, u32* length) {
    const u32 f = frame_index;
    const u32 game_start = (u32)graphics_buffers + f * GRAPHICS_BUFFER_STRIDE + FRAME_LIST_OFFSET;
    const u32 game_end = (u32)graphics_buffers + (f + 1) * GRAPHICS_BUFFER_STRIDE;
    const u32 extended_start = (u32)extended_display_lists + f * EXTENDED_DL_SIZE;
    const u32 extended_end = extended_start + EXTENDED_DL_SIZE;
    const u32 at = (u32)g;
    /* The buffer that really holds the list is the nearer one. */
    const s32 in_game = distance(at, game_start) <= distance(at, extended_start);
    const u32 start = in_game ? game_start : extended_start;
    const u32 end = in_game ? game_end : extended_end;
    if (at < start || at > end - CLOSING_BYTES || (at & 7) != 0) {
        *length = 0;
        patch_print("display list dropped: it reaches 0x%08X, past its buffer 0x%08X-0x%08X\n", at + CLOSING_BYTES,
                    start, end);
        PATCH_ASSERT_REPORT(length <= DL_BUFFER_SIZE);
        return;
    }
    g[0].w0 = G_RDPFULLSYNC;
    g[0].w1 = 0;
    g[1].w0 = G_ENDDL;
    g[1].w1 = 0;
    *length = (at + CLOSING_BYTES - start) >> 3;
}
