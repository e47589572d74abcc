/* The frame's master display list, built in the port's per-frame buffer with the extended
 * commands switched on: the camera's projection in a matrix group that follows camera cuts,
 * and the HUD under a full-width scissor with each element anchored to an edge of the
 * screen, or not at all. The game's drawing order and routines are kept. */
#include "gfx.h"

/* Composes the frame's whole display list in the extended buffer for frame_index. It writes the
   opening state and matrices, then the sky with the ground fill and the camera, then the world
   passes in the game's order, and last the HUD. Matrices live in gbuf, which the opening maps to
   segment 2, so each 0x02xxxxxx address below is an offset into it. HUD texts are queued and drawn
   in batches, and game_draw_hud_texts is called before each alignment change so that earlier texts
   keep the alignment they were queued under. */
#define NEXT_MODE_HIGH U32(0x80364A98)
#define NEXT_MODE_LOW U32(0x80364A9C)
#define GAME_STATE U32(0x802E8BDC)
#define PAUSED U8(0x802E8BD0)
#define HUD_KIND U32(0x80364AA8)
#define MAP_SHOWN U8(0x803643DB)
#define SHUTTLE_VIEW U8(0x80364AC1)
#define STAGE_FLAG_A U8(0x803643D6)
#define STAGE_FLAG_B U8(0x803643D7)
#define HUD_PAGE U16(0x8036BB1C)
#define STAGE_HALF U16(0x8036BB18)
#define SAVE_SLOT U8(0x80364AE8)
/* Reads one 256-byte record per save slot: slot 2 at offset 0x91 reads 0x80364AF0 + 0x200 + 0x91. */
#define PLAYER_BYTE(offset) U8(0x80364AF0 + 256 * SAVE_SLOT + (offset))
#define PANEL_ALPHA S16(0x80367BD6)

/* The camera group uses the steady modes while the camera moves on, and the cut modes on a frame
   that update_camera_cut_flag reports as a cut. */
#define GROUP_CAMERA 0x1800u
#define CAMERA_STEADY 0x0100A82Au
#define CAMERA_CUT 0x00008002u

typedef void DrawPass(Gfx** list, u8* gbuf);
typedef void DrawIndexed(Gfx** list, u8* gbuf, u32 index);

/* The game's routines the frame calls (patch_game.ld). */
void game_translate(void* m, float x, float y, float z);
void game_ortho(void* m, float l, float r, float b, float t, float n, float f, float scale);
void game_perspective(void* m, u16* normalisation, float fovy, float aspect, float n, float f, float scale);
void game_set_up_camera(void* camera, void* look_at, void* view);
void game_draw_hud_texts(Gfx** list, u8* gbuf);
void game_queue_hud_text(u8* gbuf, const char* text, u32 a, u32 b, s32 v0, s32 x, s32 y, s32 w, s32 h, s32 style,
                         s32 red, s32 green, s32 blue, s32 alpha);
void game_write_digits(u32 value, char* out);
void game_clear_hud_words(void);
s32 game_mode_change_pending(void);
Gfx* game_frame_effects(Gfx* g, u32 index);
void game_start_map_switch(u32 frames);
Gfx* game_draw_sky(Gfx* g, u8* gbuf, u32 state, s32 yaw, s32 pitch, s32* horizon);
void game_far_scenery(Gfx** list, u32 index, u32 layer);
DrawPass game_terrain, game_particles, game_overlay_effects, game_water, game_sparks, game_debris, game_billboards,
    game_smoke, game_glow, game_overlay_lines;
void game_shadows(void);
void game_object_pass(Gfx** list, u8* gbuf, u32 pass);
DrawIndexed game_lens_flare;
void game_trails(Gfx** list);
void game_decals(Gfx** list, u32 index);
void game_object_list(Gfx** list, u32 pass);
void game_reflections(Gfx** list);
void game_weather(Gfx** list, u32 index);
void game_route(Gfx** list, u32 index);
typedef void DrawGauge(Gfx** list, u8* gbuf, u32 index, u32 value);
DrawGauge game_speed_lines, game_boost_gauge, game_damage_gauge;
void game_radar(Gfx** list, u8* gbuf, u32 index);
void game_map_markers(Gfx** list, u8* gbuf, u32 index, u32 x, u32 y, u32 z);
void game_lap_counter(Gfx** list, u32 value);
void game_status_indicator(Gfx** list, u8* gbuf, u32 level, s32 x, s32 y);
void game_hint(void);
void game_target_brackets(u8* gbuf, Gfx** list, u32 flag);
void game_direction_arrow(Gfx** list, u8* gbuf, u32 x, u32 unused, u32 z, u32 second_x, u32 unused2, u32 second_z);
void game_goal_marker(Gfx** list, u8* gbuf, u32 index, u32 x, u32 z, u32 second_x, u32 second_z);
void game_stage_timer(Gfx** list, u8* gbuf, u32 index);
void game_stage_end(Gfx** list, u8* gbuf, u32 index);

/* Tests for an exact match of both mode words, not for bits: mode_is(0, 4) fails when the low word
   is 0x104. */
static u32 mode_is(u32 high, u32 low) { return MODE_HIGH == high && MODE_LOW == low; }

/* Opening: extended commands on, rate 30, segments, the clears and the matrices. */
static void open_frame(Gfx** g, u8* gbuf, u32 f) {
    /* Comes first, so that the extended commands later in the list follow it. */
    gfx_put(g, RENDERER_HOOK, ENABLE_EXTENDED_64);
    gfx_put(g, EXT_FRAME_RATE, 30);
    gfx_put(g, G_MOVEWORD | 0x000006, 0);
    /* Sets segment 2 to gbuf, segment 0 to zero and segment 1 to the address stored at 0x8035806C.
       The two calls that follow run lists in segment 1. */
    gfx_put(g, G_MOVEWORD | 0x000806, physical((u32)gbuf));
    gfx_put(g, G_MOVEWORD | 0x000406, physical(U32(0x8035806C)));
    gfx_put(g, G_DL_CALL, 0x01000038);
    gfx_put(g, G_DL_CALL, 0x01000010);
    gfx_put(g, G_PIPESYNC, 0);
    gfx_put(g, 0xBA001402u, 0x00300000);
    gfx_put(g, G_CLEARGEOMETRYMODE, 1);
    gfx_put(g, 0xFE000000u, U32(0x80358058));
    gfx_put(g, 0xFF10013Fu, U32(0x80358058));
    gfx_put(g, 0xF7000000u, 0xFFFCFFFC);
    gfx_put(g, 0xF65003C0u, 0);
    /* The commands against the image at 0x80358058 come first, and this one switches to frame f's
       entry in the table at 0x80358050. */
    gfx_put(g, 0xFF10013Fu, U32(0x80358050 + 4 * f));
    /* Builds an identity model-view at 0x1C0, orthographic matrices of 320x240 at 0xC0 and
       1280x960 at 0x100, and the camera at 0x140 from the look-at at 0x3C00. sky_and_camera loads
       0x02000140 and 0x020001C0 from these. */
    game_translate(gbuf + 0x1C0, 0.0f, 0.0f, 0.0f);
    game_ortho(gbuf + 0xC0, 0.0f, 320.0f, 240.0f, 0.0f, -20000.0f, 20000.0f, 1.0f);
    game_ortho(gbuf + 0x100, 0.0f, 1280.0f, 960.0f, 0.0f, -20000.0f, 20000.0f, 1.0f);
    game_set_up_camera(gbuf + 0x140, gbuf + 0x3C00, gbuf + 0x180);
}

static u32 ground_colour(u32 state) {
    /* Four sky states share one ground colour, state 15 has its own, and every other state uses a
       third. Each colour is a 16-bit value repeated in both halves. */
    if (state == 13 || state == 14 || state == 16 || state == 52) {
        return 0xD55FD55F;
    }
    return state == 15 ? 0x10511051 : 0x00010001;
}

/* The sky, the ground below its horizon and the camera's projection. */
static void sky_and_camera(Gfx** g, u8* gbuf) {
    /* Stays 0 unless game_draw_sky sets it, and any horizon below 1 gives 0 in the fill below. */
    s32 horizon = 0;
    *g = game_draw_sky(*g, gbuf, GAME_STATE & 0xFFFF, S16(0x80364452), S16(0x80364454), &horizon);
    gfx_put(g, G_PIPESYNC, 0);
    gfx_put(g, 0xBA001402u, 0x00300000);
    gfx_put(g, 0xF7000000u, ground_colour(GAME_STATE));
    gfx_put(g, G_PIPESYNC, 0);
    /* For example, a horizon of 100 gives 99 << 2 = 0x18C, kept within 12 bits. */
    gfx_put(g, 0xF65003C0u, horizon >= 1 ? ((u32)(horizon - 1) << 2) & 0xFFC : 0);
    gfx_put(g, G_PIPESYNC, 0);
    /* Passes the look-at entries at gbuf offsets 0x3C00 and 0x3C10, which game_set_up_camera
       filled in open_frame. */
    gfx_put(g, 0x03840010u, 0x02003C00);
    gfx_put(g, 0x03820010u, 0x02003C10);
    /* update_camera_cut_flag stores the previous points and motions, so it has to run once per
       frame. A second call would compare the frame with itself and could report a cut. */
    const u32 modes = update_camera_cut_flag() ? CAMERA_STEADY : CAMERA_CUT;
    gfx_put2(g, EXT_PUSH_GROUP, GROUP_CAMERA, modes, 0);
    gfx_put(g, G_MTX_LOAD_PROJECTION, 0x02000080);
    gfx_put(g, G_MTX_MUL_PROJECTION, 0x02000140);
    gfx_put(g, G_MTX_LOAD_MODELVIEW, 0x020001C0);
    gfx_put(g, G_PERSPNORM, U16(0x8035807C));
    const u64 mode = (u64)MODE_HIGH << 32 | MODE_LOW;
    /* Writes the perspective to gbuf+0x80, the matrix that the projection load above points at.
       The far plane is 20000 only when the 64-bit mode is exactly 0x400 or 0x40, and 10000
       otherwise, while the aspect stays 4:3. */
    game_perspective(gbuf + 0x80, (u16*)0x8035807C, *(float*)0x80364438, 4.0f / 3.0f, 10.0f,
                     mode == 0x400 || mode == 0x40 ? 20000.0f : 10000.0f, 1.0f);
    gfx_put(g, 0xBA000602u, 0);
    gfx_put(g, G_MOVEWORD | 0x000404, 3);
    gfx_put(g, G_MOVEWORD | 0x000C04, 3);
    gfx_put(g, G_MOVEWORD | 0x001404, 0xFFFD);
    gfx_put(g, G_MOVEWORD | 0x001C04, 0xFFFD);
}

/* Calls the per-frame list of table `table` and the list at `direct` after a clear of the
 * geometry mode. */
static void call_lists(Gfx** g, u32 table, u32 direct, u32 f) {
    /* Clears every geometry bit and sets only bit 0 before both calls. The table entry for f is
       made physical, while the direct address is passed as stored. */
    gfx_put(g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
    gfx_put(g, G_SETGEOMETRYMODE, 1);
    gfx_put(g, G_DL_CALL, physical(U32(table + 4 * f)));
    gfx_put(g, G_DL_CALL, U32(direct));
}

static void call_buffer_list(Gfx** g, u32 offset) {
    gfx_put(g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
    gfx_put(g, G_SETGEOMETRYMODE, 0x00102205);
    /* offset lies inside gbuf and is reached through segment 2. */
    gfx_put(g, G_DL_CALL, 0x02000000 | offset);
    gfx_put(g, G_PIPESYNC, 0);
}

/* Hides the passes only when the low mode word has bit 1 set and the byte at 0x802E8BF0 is
   nonzero. */
static u32 object_passes_shown(void) { return !((MODE_LOW & 2) != 0 && U8(0x802E8BF0) != 0); }

static void world(Gfx** g, u8* gbuf, u32 f) {
    game_far_scenery(g, f, 0);
    gfx_put(g, G_MOVEWORD | 0x002006, U32(0x80364458) & 0x1FFFFFFF);
    gfx_put(g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
    gfx_put(g, G_DL_CALL, physical(U32(0x80358030 + 4 * f)));
    gfx_put(g, G_DL_CALL, U32(0x803BE6E0));
    call_lists(g, 0x80358038, 0x803BE6E4, f);
    /* With both stage flags clear, the buffer lists at 0x21410 here and 0x21478 later are drawn,
       and either flag set skips both. */
    if (STAGE_FLAG_A == 0 && STAGE_FLAG_B == 0) {
        call_buffer_list(g, 0x21410);
    }
    gfx_put(g, G_MOVEWORD | 0x002806, physical(U32(0x803F7820 + 4 * f)));
    gfx_put(g, G_PIPESYNC, 0);
    gfx_put(g, G_SETGEOMETRYMODE, 0x2205);
    gfx_put(g, 0xBA001402u, 0);
    gfx_put(g, 0xFCFFFFFFu, 0xFFFE793C);
    gfx_put(g, G_DL_CALL, 0x0200A4E0);
    if ((MODE_LOW & 0x440) == 0) {
        game_terrain(g, gbuf);
    }
    game_shadows();
    game_object_pass(g, gbuf, 0);
    game_particles(g, gbuf);
    if (PAUSED == 0 && HUD_KIND != 0x40 && (MODE_LOW & 0x440) == 0 && U8(0x80364A84) == 0) {
        game_lens_flare(g, gbuf, f);
    }
    call_buffer_list(g, 0xA580);
    *g = game_frame_effects(*g, f);
    game_object_pass(g, gbuf, 1);
    if (U8(0x803643DC) != 0) {
        game_overlay_effects(g, gbuf);
    }
    game_water(g, gbuf);
    game_trails(g);
    game_sparks(g, gbuf);
    game_debris(g, gbuf);
    game_billboards(g, gbuf);
    game_smoke(g, gbuf);
    /* Uses per-frame lists at fixed addresses: the first for frame 0 and the second for any other
       frame. */
    gfx_put(g, G_DL_CALL, physical(f == 0 ? 0x803C5770 : 0x803C6370));
    game_decals(g, f);
    /* Read once, so the three object lists below are either all drawn or all skipped. */
    const u32 passes = object_passes_shown();
    if (passes) {
        game_object_list(g, 0);
    }
    game_reflections(g);
    call_lists(g, 0x80358040, 0x803BE6E8, f);
    if (passes) {
        game_object_list(g, 1);
    }
    call_lists(g, 0x80358048, 0x803BE6EC, f);
    call_buffer_list(g, 0xA918);
    if (STAGE_FLAG_A == 0 && STAGE_FLAG_B == 0) {
        call_buffer_list(g, 0x21478);
    }
    if (passes) {
        game_object_list(g, 2);
    }
    game_glow(g, gbuf);
    if ((MODE_HIGH & 0x20000010) != 0 || (MODE_LOW & 0x3905) != 0) {
        game_weather(g, f);
    }
    game_far_scenery(g, f, 1);
    game_object_pass(g, gbuf, 2);
    if (U8(0x803643DC) != 0) {
        game_overlay_lines(g, gbuf);
    }
    gfx_put(g, G_DL_CALL, physical(f == 0 ? 0x803C6F70 : 0x803C7B70));
    if (MAP_SHOWN != 0) {
        game_route(g, f);
    }
}

/* "$" and the decimal digits of `value`. */
static void money_text(char* text, u32 value) {
    text[0] = '$';
    game_write_digits(value, text + 1);
}

static void money(Gfx** g, u8* gbuf) {
    /* Sixteen bytes hold the '$', the ten digits of the largest u32 and a terminator. */
    char text[16];
    /* Draws the texts queued earlier before the alignment switches to the right edge, so the
       balance at x 280 gets the right alignment. */
    game_draw_hud_texts(g, gbuf);
    *g = gfx_viewport_align_right(*g);
    money_text(text, U32(0x803649F4));
    game_queue_hud_text(gbuf, text, 0, 1, 0, 280, 18, 20, 20, 0, 255, 255, 255, PANEL_ALPHA);
    const s32 x = S16(0x80364A4A);
    /* A second text left of x 161 gets the left alignment, because the balance is drawn first.
       From 161 on, it joins the balance in the right-aligned batch, so x 200 draws both anchored
       right. */
    if (x < 161) {
        game_draw_hud_texts(g, gbuf);
        *g = gfx_viewport_align_left(*g);
    }
    if (U32(0x80364A44) != 0 && PAUSED == 0) {
        money_text(text, U32(0x80364A44));
        game_queue_hud_text(gbuf, text, 0, 1, 0, x, S16(0x80364A4C), 35, 35, U8(0x80364A4E), 255, 255, 255,
                            U8(0x80364A48));
    }
    if (x >= 161) {
        game_draw_hud_texts(g, gbuf);
        *g = gfx_viewport_align_left(*g);
    }
}

static u32 title_prompt_shown(u32 c) {
    /* Hidden while c % 100 runs from 0 to 20, which is 21 of every 100 frames, and always hidden
       off HUD page 1 or in state 47. */
    if (c % 100 <= 20 || HUD_PAGE != 1 || GAME_STATE == 47) {
        return 0;
    }
    if (MODE_LOW & 2) {
        const u32 w = U32(0x802E8BEC);
        /* With low bit 1 set, the prompt shows only for a word of 1, or for a word other than 0
           and 1 while 0x80366A12 holds 3. */
        if (!(w == 1 || (w != 0 && w != 1 && U16(0x80366A12) == 3))) {
            return 0;
        }
    }
    if (mode_is(0, 0x1000) && U8(0x803A6B04) == 0) {
        return 0;
    }
    if ((MODE_LOW & 0x1801) && PLAYER_BYTE(0x91) == 0) {
        return 0;
    }
    return 1;
}

static void prompts(Gfx** g, u8* gbuf) {
    const u32 c = U32(0x803156C4);
    if ((MODE_HIGH & 0x20000010) == 0 && (MODE_LOW & 0x0400230C) == 0 && title_prompt_shown(c)) {
        game_draw_hud_texts(g, gbuf);
        *g = gfx_viewport_align_none(*g);
        /* PRESS START is drawn on its own with no alignment, between two calls to
           game_draw_hud_texts, and the left alignment is restored after it. */
        game_queue_hud_text(gbuf, "PRESS START", 0, 1, 0, 92, 196, 26, 26, 1, 255, 255, 255, 255);
        game_draw_hud_texts(g, gbuf);
        *g = gfx_viewport_align_left(*g);
    }
    /* The page and view hints show for 24 of every 40 frames, from c % 40 = 16 on. */
    if (c % 40 < 16) {
        return;
    }
    u32 a = 0;
    const char* text = 0;
    if (PAUSED != 0) {
        if (mode_is(0x20000000, 0) && HUD_PAGE == 2) {
            a = 0x8030491C;
            text = "USE Z/R TO TURN PAGES";
        } else if (mode_is(0, 0x100) && STAGE_HALF == 0 && HUD_PAGE == 2 && MAP_SHOWN != 0 &&
                   (U16(0x80370C28) & 0x2010) == 0) {
            a = 0x80304938;
            text = "USE Z/R TO MOVE MAP";
        }
    } else if (mode_is(0, 0x100)) {
        a = SHUTTLE_VIEW != 0 ? 0x80304904 : 0x80304910;
        text = SHUTTLE_VIEW != 0 ? "SHUTTLE VIEW" : "MISSILE VIEW";
    }
    if (text != 0) {
        /* Only queued here; a later game_draw_hud_texts in hud draws it. */
        game_queue_hud_text(gbuf, text, a, 0, 0, 24, 20, 15, 15, 1, 255, 255, 255, 255);
    }
}

static void status_indicators(Gfx** g, u8* gbuf) {
    if ((GAME_STATE == 38 || (MODE_LOW & 0x440) != 0) && HUD_PAGE == 1 && !game_mode_change_pending()) {
        /* Anchored right at x 264 when a low mode bit of 0x440 is set and the HUD kind is not 1,
           and anchored left at x 24 otherwise. Rectangle alignment goes back to none after each
           indicator. */
        const u32 right = (MODE_LOW & 0x440) != 0 && HUD_KIND != 1;
        *g = right ? gfx_rect_align_right(*g) : gfx_rect_align_left(*g);
        game_status_indicator(g, gbuf, U8(0x80365580), right ? 264 : 24, 18);
        *g = gfx_rect_align_none(*g);
    }
    if ((MODE_LOW & 0x104) != 0 && U8(0x80364410) != 0) {
        *g = gfx_rect_align_right(*g);
        game_status_indicator(g, gbuf, U8(0x80364A86), 264, 190);
        *g = gfx_rect_align_none(*g);
    }
    if ((MODE_LOW & 0x104) != 0 && HUD_KIND == 1 && PAUSED == 0) {
        game_hint();
    }
}

static void stage_elements(Gfx** g, u8* gbuf, u32 f) {
    const u32 x = U32(0x803643E0), z = U32(0x803643E8);
    const u32 second_x = U32(0x803EF6DC), second_z = U32(0x803EF6E4);
    if (MAP_SHOWN != 0 && mode_is(0, 4)) {
        game_direction_arrow(g, gbuf, x, 0, z, second_x, 0, second_z);
    }
    if ((U8(0x802E8F94 + 68 * GAME_STATE) & 0x81) != 0 && mode_is(0, 4) &&
        (GAME_STATE != 50 || ((PLAYER_BYTE(0x4A) - 1) & 0xFF) < 5)) {
        game_goal_marker(g, gbuf, f, x, z, second_x, second_z);
    }
    if (MAP_SHOWN == 0 && SHUTTLE_VIEW == 0) {
        return;
    }
    const u32 timed = mode_is(0x1000, 0) || mode_is(0, 0x200) || mode_is(0, 4) || mode_is(0, 0x100);
    if (timed) {
        *g = gfx_viewport_align_none(*g);
        game_stage_timer(g, gbuf, f);
        game_stage_end(g, gbuf, f);
        *g = gfx_viewport_align_left(*g);
    }
    /* Starts a switch of 50 frames and sets the next mode: from exactly 0x40 the next low word is
       0x400, and from every other mode it is 0x200. */
    if ((timed || mode_is(0, 0x400) || mode_is(0, 0x40)) &&
        (STAGE_FLAG_A | STAGE_FLAG_B | U8(0x803643D9) | U8(0x803643DA)) != 0 && (MODE_LOW & 0x144) != 0) {
        game_start_map_switch(50);
        NEXT_MODE_HIGH = 0;
        NEXT_MODE_LOW = mode_is(0, 0x40) ? 0x400 : 0x200;
    }
}

static void hud(Gfx** g, u8* gbuf, u32 f) {
    *g = gfx_begin_full_width_view(*g);
    if (U8(0x80364A68) != 0 && (MODE_LOW & 0x104) != 0) {
        game_speed_lines(g, gbuf, f, U8(0x80364456));
    }
    if ((MODE_HIGH & 0x20000000) != 0 || (MODE_LOW & 0x0400220C) != 0) {
        /* The radar is anchored right only while the value at 0x802FBD50 is 81 or more. */
        const s32 wide = S16(0x802FBD50) >= 81;
        if (wide) {
            *g = gfx_viewport_align_right(*g);
        }
        game_radar(g, gbuf, f);
        if (wide) {
            *g = gfx_viewport_align_left(*g);
        }
    }
    if (mode_is(0, 0x100) && MAP_SHOWN != 0) {
        game_map_markers(g, gbuf, f, U32(0x803643E0), U32(0x803643E4), U32(0x803643E8));
    }
    game_clear_hud_words();
    if ((MODE_LOW & 0x104) != 0) {
        if (U8(0x80364A6A) != 0) {
            game_boost_gauge(g, gbuf, f, U8(0x80364456));
        }
        if (U8(0x80364A6C) != 0) {
            game_damage_gauge(g, gbuf, f, U8(0x80364456));
        }
        game_lap_counter(g, U8(0x80364456));
    }
    if ((U8(0x80364AAB) & 1) != 0 && (MODE_LOW & 0x0400030C) != 0) {
        money(g, gbuf);
    }
    if (((MODE_HIGH & 0x20000000) != 0 || (MODE_LOW & 0x104) != 0) &&
        ((U8(0x80364AAB) & 0x81) == 0 || MAP_SHOWN != 0 || SHUTTLE_VIEW != 0)) {
        /* The mask clears bit 2, so a STAGE_HALF of either 0x49 or 0x4D sets the flag. */
        const u32 flag = (MODE_LOW & 0x100) != 0 || (STAGE_HALF & 0xFFFB) == 0x49;
        *g = gfx_viewport_align_none(*g);
        game_target_brackets(gbuf, g, flag);
        *g = gfx_viewport_align_left(*g);
    }
    /* Prompts are skipped while a next mode is set or a mode change is pending. */
    if (NEXT_MODE_HIGH == 0 && NEXT_MODE_LOW == 0 && !game_mode_change_pending()) {
        prompts(g, gbuf);
    }
    status_indicators(g, gbuf);
    stage_elements(g, gbuf, f);
    /* Draws the texts queued by the elements above before the full-width view closes. */
    game_draw_hud_texts(g, gbuf);
    *g = gfx_end_full_width_view(*g);
}

REPLACEMENT void patch_compose_frame(u8* gbuf, u32* count) {
    const u32 f = frame_index;
    /* Builds the list in this frame's extended buffer, leaves closing it to
       patch_finish_display_list, and returns the number of 8-byte commands written from start in
       *count. */
    Gfx* const start = (Gfx*)(extended_display_lists + f * EXTENDED_DL_SIZE);
    Gfx* g = start;
    /* Writes a marker at FRAME_LIST_OFFSET in gbuf, while the commands themselves go to the
       extended buffer. */
    U32(gbuf + FRAME_LIST_OFFSET) = DISPLAY_LIST_MARKER;
    open_frame(&g, gbuf, f);
    sky_and_camera(&g, gbuf);
    world(&g, gbuf, f);
    hud(&g, gbuf, f);
    *count = (u32)(g - start);
}
