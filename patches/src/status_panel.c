/* The status panel in the top-left corner, kept at the left edge of a screen wider than
 * 4:3 at its own size: the game's panel inside a frame of extended commands that saves the
 * scissor and viewport, opens the full width and anchors viewports and rectangles left. */
#include "gfx.h"

#define KIND U32(0x80364AA8)
#define ROW_ALPHA U16(0x80367BD6)
#define PANEL_Y S16(0x80367BD8)
#define FRAME_COUNTER U32(0x803156C4)
#define KIND_ICONS 0x80367B60u
#define INDICATOR_ICON 0x80367BB0u

void game_queue_sprite(u8* gbuf, u32 sprite, u32 a, u32 b, s32 v0, s32 x, s32 y, s32 w, s32 h, s32 style, s32 red,
                       s32 green, s32 blue, s32 alpha);
void game_draw_hud_texts(Gfx** list, u8* gbuf);
void game_stage_timer(Gfx** list, u8* gbuf, u32 index);
Gfx* game_panel_gauge(u8* gbuf, Gfx* g);
Gfx* game_panel_frame(Gfx* g);
Gfx* game_panel_symbol(Gfx* g, u32 code, s32 x, s32 y, u32 alpha, u32 one, float scale);
Gfx* game_panel_border(Gfx* g);

static void icon(u8* gbuf, u32 sprite, s32 x, s32 y, s32 size, s32 red, s32 green, s32 blue, u32 alpha) {
    game_queue_sprite(gbuf, sprite, 0, 1, 0, x, y, size, size, 1, red, green, blue, alpha);
}

/* Kind icons; answers the vertical position of the indicator's row. */
static s32 kind_icons(u8* gbuf, u32 alpha) {
    const u32 kind = KIND;
    if (kind == 2) {
        s32 drawn = 0;
        /* The row's limit is a word of a record the game points at; no record, no row. */
        const u32 record = U32(0x80367C04);
        const u32 limit = record != 0 ? U32(record + 0x18) : 0;
        for (u32 k = 1;; k++) {
            const u32 n = U8(0x80367B54) - ((MODE_LOW & 0x440) != 0 ? 1 : 0);
            if (k > n || k - 1 >= limit) {
                break;
            }
            s32 red = 160, other = 160;
            if (k == n) {
                red = 255;
                other = 255;
            } else if (k == U8(0x80367BFB)) {
                red = 255;
                other = 0;
            }
            icon(gbuf, KIND_ICONS + 20 * (k - 1), 24, (s32)(18 * k), 20, red, other, other, ROW_ALPHA);
            drawn++;
        }
        return 18 * drawn + 20;
    }
    if (kind == 4 || kind == 32 || kind == 128) {
        icon(gbuf, KIND_ICONS, 56, 20, 20, 255, 255, 255, alpha);
    } else if (kind == 16 || kind == 64) {
        icon(gbuf, KIND_ICONS, 56, 18, 20, 255, 255, 255, alpha);
    } else if (kind == 8) {
        icon(gbuf, KIND_ICONS, 28, 18, 20, 255, 255, 255, alpha);
    }
    return 20;
}

static void indicator(u8* gbuf, s32 row_y, u32 alpha) {
    const s32 flagged = (MODE_LOW & 0x04000104) != 0;
    const u32 value = U16(0x80367BF4);
    if (flagged && value >= 1 && value <= 9 && FRAME_COUNTER % 20 >= 16) {
        return;
    }
    const s32 red = flagged ? 255 : 0;
    const s32 green = flagged && value < 10 ? 0 : 255;
    if (KIND == 2) {
        icon(gbuf, INDICATOR_ICON, 24, row_y, 16, red, green, 0, ROW_ALPHA);
    } else {
        icon(gbuf, INDICATOR_ICON, 28, PANEL_Y + 42, 16, red, green, 0, alpha);
    }
}

static Gfx* unaligned(Gfx* g) {
    g = gfx_viewport_align_none(g);
    return gfx_rect_align_none(g);
}

static Gfx* left_aligned(Gfx* g) {
    g = gfx_viewport_align_left(g);
    return gfx_rect_align_left(g);
}

static Gfx* symbols(Gfx* g, u32 alpha) {
    const u32 records[2] = {U32(0x80367BCC), U32(0x80367BD0)};
    /* A record without frames or steps has no symbol to show (and nothing to divide by). */
    const u32 bases[2] = {U8(0x80367BD4), U8(0x80367BD5)};
    for (u32 i = 0; i < 2; i++) {
        const u32 r = records[i];
        if (r == 0 || U8(r + 0x26) == 0 || U8(r + 0x1A) == 0) {
            continue;
        }
        const u32 frame = (FRAME_COUNTER / U8(r + 0x26)) % U8(r + 0x1A);
        const u32 code = (U8(r + 0x1B + frame) + bases[i] - 1) & 0xFF;
        g = game_panel_symbol(g, code, 24, PANEL_Y + 12, alpha & 0xFF, 1, 1.0f);
    }
    return g;
}

REPLACEMENT Gfx* patch_draw_status_panel(Gfx* g, u8* gbuf) {
    g = gfx_begin_full_width_view(g);
    g = left_aligned(g);
    const u32 alpha = U16(0x8036BB18) != 0x1E && (MODE_LOW & 0x04000200) != 0 ? 255 : ROW_ALPHA;
    indicator(gbuf, kind_icons(gbuf, alpha), alpha);
    if (U8(0x803643D7) != 0 && MODE_HIGH == 0 && MODE_LOW == 0x04000000) {
        g = unaligned(g);
        game_stage_timer(&g, gbuf, frame_index);
        g = left_aligned(g);
    }
    if (U16(0x80367BC8) != 0) {
        g = unaligned(g);
        g = game_panel_gauge(gbuf, g);
        g = left_aligned(g);
    }
    g = game_panel_frame(g);
    g = symbols(g, alpha);
    g = game_panel_border(g);
    game_draw_hud_texts(&g, gbuf);
    g = gfx_rect_align_none(g);
    return gfx_end_full_width_view(g);
}
