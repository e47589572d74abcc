/* The stage-end sequence: after 180 frames a full-screen quad fades from transparent black
 * to opaque white over 90 frames, in its own projection group, then the next game mode is
 * asked for. */
#include "gfx.h"

#define ACTIVE U8(0x803643D6)
#define STARTED U8(0x803643D8)
#define START_FRAME U32(0x80366BB8)
#define SECOND_SOUND_PLAYED U8(0x80366BC5)
#define STAGE U32(0x802E8BDC)
#define FRAME_COUNTER U32(0x803156C4)
#define SOUND_PLAYER U32(0x80367738)
#define FADE_VERTICES 0x802FA8B0u
#define STAGE_WITH_REQUEST 0x32
#define STAGE_WITH_SOUND 0x31
#define WAIT_FRAMES 180
#define FADE_END 270
#define HOLD_END 315
#define GROUP_FADE 0x200u
#define FADE_COMMANDS 14

void game_stage_end_begin(void);
void game_stage_end_kind(s32 special);
void game_stage_end_music(float volume);
void game_request(u32 code);
s32 game_request_query(void);
s32 game_mode_change_pending(void);
void game_request_mode(u32 high, u32 low);
void game_start_sound(u32 player, u32 id, u32 out);

/* Sound requests go to the game's sound player; without one there is nothing to play. */
ENDS_IN_GAME_CALL static void play(u32 id) {
    if (SOUND_PLAYER != 0) {
        game_start_sound(SOUND_PLAYER, id, 0);
    }
}

/* Sound 0x32 plays at most once until begin clears the flag again. */
static void play_second_sound_once(void) {
    if (!SECOND_SOUND_PLAYED) {
        play(0x32);
        SECOND_SOUND_PLAYED = 1;
    }
}

ENDS_IN_GAME_CALL static void request_next_mode(void) {
    /* The byte comes from a 256-byte block picked by the byte at 0x80364AE8, at offset 0x18 plus
       the stage. Subtracting 1 in eight bits sends 0 to 255, so only values 1–5 ask for
       0x08000000. */
    const u32 stage_byte = U8(0x80364AF0 + 256 * U8(0x80364AE8) + 0x18 + STAGE);
    game_request_mode(0, ((stage_byte - 1) & 0xFF) < 5 ? 0x08000000 : 0x40);
}

/* Records `now` as the start frame and returns it, so the call that runs begin sees k = 0 and
   returns before any drawing. */
static u32 begin(u32 now) {
    game_stage_end_begin();
    const u32 kind = U8(0x802E8F94 + 68 * STAGE);
    /* The per-stage table has 68-byte entries; a kind byte of 0x20 or 0x80 is passed on as 1. */
    game_stage_end_kind(kind == 0x20 || kind == 0x80);
    /* Stage 0x32 only issues request 0xA00E. Stage 0x31 only plays sound 0x31. Every other stage
       plays that sound, sets a flag byte, and issues 0x4000 when the word at 0x8036BB18 is not
       0xFFFF or the query answers nonzero. */
    if (STAGE == STAGE_WITH_REQUEST) {
        U16(0x8036BB1A) = 0xFFFF;
        game_request(0xA00E);
    } else {
        play(0x31);
        if (STAGE != STAGE_WITH_SOUND) {
            U8(0x802E8BD8) = 1;
            if (U16(0x8036BB18) != 0xFFFF || game_request_query()) {
                game_request(0x4000);
            }
            U16(0x8036BB1A) = 0xFFFF;
        }
    }
    game_stage_end_music(0.0f);
    SECOND_SOUND_PLAYED = 0;
    START_FRAME = now;
    return now;
}

static Gfx* fade_quad(Gfx* g, u32 vertices) {
    gfx_put2(&g, EXT_PUSH_GROUP, GROUP_FADE, 0x00100003, 0);
    gfx_put(&g, G_MTX_LOAD_PROJECTION, 0x020000C0);
    gfx_put(&g, G_MTX_LOAD_MODELVIEW, 0x020001C0);
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, 0xB900031Du, 0x00504340);
    gfx_put(&g, 0xFCFFFFFFu, 0xFFFE793C);
    gfx_put(&g, G_SETGEOMETRYMODE, 0x00000204);
    gfx_put(&g, 0xBB000000u, 0xFFFFFFFF);
    gfx_put(&g, 0x04300040u, physical(vertices));
    gfx_put(&g, G_TRI1, 0x00000A14);
    gfx_put(&g, G_TRI1, 0x0000141E);
    gfx_put(&g, G_PIPESYNC, 0);
    gfx_put(&g, EXT_POP_GROUP, POP_PROJECTION);
    return g;
}

/* The fade's level at `k` frames from the start: 255/90 a frame, held at 255 to its end. */
static u32 fade_level(u32 k) {
    /* Callers pass k of at least 180. For example, k = 225 gives 45 × 2.8333 = 127; k = 269 gives
       252; from 270 on the level is 255. */
    if (k >= FADE_END) {
        return 255;
    }
    const u32 level = (u32)((double)(k - WAIT_FRAMES) * 2.8333333333333335);
    return level > 255 ? 255 : level;
}

ENDS_IN_GAME_CALL REPLACEMENT void patch_stage_end(Gfx** list, u8* unused, u32 index) {
    (void)unused;
    if (!ACTIVE) {
        return;
    }
    const u32 now = FRAME_COUNTER;
    const u32 start = STARTED ? START_FRAME : begin(now);
    /* Frames since the start, in unsigned arithmetic, so a counter wrap still gives the right
       difference. */
    const u32 k = now - start;
    if (k < WAIT_FRAMES) {
        return;
    }
    /* Stage 0x32 draws no fade. Once its wait is over, it asks for the next mode each frame the
       game word at 0x8036BB1C is 1 and no change is pending. */
    if (STAGE == STAGE_WITH_REQUEST) {
        if (U16(0x8036BB1C) == 1 && !game_mode_change_pending()) {
            request_next_mode();
        }
        return;
    }
    play_second_sound_once();
    if (STAGE == STAGE_WITH_SOUND) {
        return;
    }
    /* Each list index has its own 64-byte set of four 16-byte vertices. */
    const u32 vertices = FADE_VERTICES + 64 * index;
    /* The quad is skipped when the list has no room for 14 commands, but the vertex colours below
       are still updated. */
    if (gfx_room(*list, FADE_COMMANDS)) {
        *list = fade_quad(*list, vertices);
    }
    if (game_mode_change_pending()) {
        return;
    }
    if (k <= HOLD_END) {
        const u32 level = fade_level(k);
        for (u32 v = 0; v < 4; v++) {
            /* The colour word sits at +12 in each vertex. Multiplying by 0x01010101 repeats the
               level in all four bytes; for example, 127 gives 0x7F7F7F7F. */
            U32(vertices + 16 * v + 12) = level * 0x01010101u;
        }
    } else if (MODE_HIGH == 0x1000 && MODE_LOW == 0) {
        U32(0x80364A98) = 0x2000;
        U32(0x80364A9C) = 0;
    } else {
        request_next_mode();
    }
}
