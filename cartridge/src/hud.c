/* The HUD: texts queued by the frame's routines and drawn in one go, the status panel in
 * the top-left corner, and the frame's other routines, which draw nothing in this game. */
#include "graphics.h"

#define MAX_TEXTS 8

/* A routine of the game that has nothing to do in this one. */
#define NOTHING_TO_DRAW(address, name) \
    AT(address) void name(void) {}

typedef struct {
    s16 x, y, width, height;
    u16 colour;
} QueuedText;

static QueuedText texts[MAX_TEXTS];
static u32 text_count;
extern u32 hud_words[3];
extern u8 kind_icons[];

/* Queues a text, or a sprite given by a record (which holds no characters); it is drawn as
 * a bar as wide as its characters, or as the sprite. */
AT(80259CCC) void queue_hud_text(u8* gbuf, const char* text, u32 a, u32 b, s32 style, s32 x, s32 y, s32 width,
                                 s32 height, s32 kind, s32 red, s32 green, s32 blue, s32 alpha) {
    (void)gbuf;
    (void)a;
    (void)b;
    (void)style;
    (void)kind;
    if (text_count == MAX_TEXTS || alpha == 0) {
        return;
    }
    u32 length = 0;
    while (text[length] != 0) {
        length++;
    }
    QueuedText* t = &texts[text_count++];
    t->x = (s16)x;
    t->y = (s16)y;
    t->width = (s16)(length != 0 ? length * (u32)width / 2 : (u32)width);
    t->height = (s16)(length != 0 ? height / 2 : height);
    t->colour = (u16)G_RGBA16(red & 0xFF, green & 0xFF, blue & 0xFF, 1);
}

__attribute__((noinline)) static void draw_texts(Gfx** list) {
    Gfx* g = *list;
    if (text_count != 0) {
        gfx(&g, G_RDPPIPESYNC << 24, 0);
        gfx(&g, G_SETOTHERMODE_H << 24 | G_MDSFT_CYCLETYPE << 8 | 2, G_CYC_FILL << G_MDSFT_CYCLETYPE);
    }
    for (u32 i = 0; i < text_count; i++) {
        const QueuedText* t = &texts[i];
        gfx(&g, G_SETFILLCOLOR << 24, (u32)t->colour << 16 | t->colour);
        gfx(&g, G_FILLRECT << 24 | G_XY(t->x + t->width - 1, t->y + t->height - 1), G_XY(t->x, t->y));
    }
    text_count = 0;
    *list = g;
}

AT(80259C24) void draw_hud_texts(Gfx** list, u8* gbuf) {
    (void)gbuf;
    draw_texts(list);
}

AT(80259450) void clear_hud_words(void) {
    hud_words[0] = 0;
    hud_words[1] = 0;
    hud_words[2] = 0;
}

/* The status panel in the top-left corner: one icon of the panel's kind, in its alpha. */
AT(802639B4) Gfx* draw_status_panel(Gfx* g, u8* gbuf) {
    if (panel_kind == 4) {
        queue_hud_text(gbuf, (const char*)kind_icons, 0, 1, 0, 56, 20, 20, 20, 1, 255, 255, 255, panel_alpha);
    }
    draw_hud_texts(&g, gbuf);
    return g;
}

AT(802753C0) s32 mode_change_is_pending(void) { return mode_change_pending != 0; }

AT(802CEEFC) Gfx* draw_frame_effects(Gfx* g, u32 index) {
    (void)index;
    return g;
}

/* The camera: identity matrices and look-at records that the lights read. */
AT(802507C8) void set_up_camera(Mtx* camera, u8* look_at, Mtx* view) {
    gu_translate(camera, 0.0f, 0.0f, 0.0f);
    gu_translate(view, 0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < 32; i++) {
        look_at[i] = 0;
    }
}

/* The decimal digits of a value, ended by 0. */
AT(8026A378) void write_digits(u32 value, char* out) {
    char reversed[12];
    u32 n = 0;
    do {
        reversed[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n != 0) {
        *out++ = reversed[--n];
    }
    *out = 0;
}

/* The stage end: its first step marks the sequence started; a mode request stays pending
 * until the game switches. */
extern u8 stage_end_started;

AT(802609D0) void begin_stage_end(void) { stage_end_started = 1; }

AT(80275390) void request_mode(u32 high, u32 low) { mode_change_pending = (u64)high << 32 | low; }

AT(8026B10C) s32 request_allowed(void) { return 0; }

NOTHING_TO_DRAW(802C1DD0, note_stage_kind)
NOTHING_TO_DRAW(80261570, fade_music)
NOTHING_TO_DRAW(8026AF6C, post_request)

/* Sprites: a texture address per image number, sorted by that address. */
typedef struct {
    u32 index;
    u32 key;
} SpritePair;

AT(8028A0A0) u32 sprite_key(u32 image) { return 0x80300000u + 0x800u * (image & 0xFF); }

AT(8028A1D0) void sort_sprites(SpritePair* pairs, u32 count) {
    for (u32 i = 1; i < count; i++) {
        const SpritePair p = pairs[i];
        u32 j = i;
        while (j > 0 && pairs[j - 1].key > p.key) {
            pairs[j] = pairs[j - 1];
            j--;
        }
        pairs[j] = p;
    }
}

/* The larger of the axis distances and half the others, near enough to the length. */
AT(8026A6F0) s32 distance(s32 x0, s32 y0, s32 z0, s32 x1, s32 y1, s32 z1) {
    s32 d[3] = {x1 - x0, y1 - y0, z1 - z0};
    s32 sum = 0, most = 0;
    for (u32 i = 0; i < 3; i++) {
        const s32 v = d[i] < 0 ? -d[i] : d[i];
        sum += v;
        most = v > most ? v : most;
    }
    return most + (sum - most) / 2;
}

AT(802AD7D4) s32 angle_of(s32 ratio) { return (ratio >> 4) & 0x3FFF; }

NOTHING_TO_DRAW(80289EF4, set_up_sprites)

/* Parts of the status panel that draw nothing here; each answers the list position. */
AT(80264264) Gfx* draw_panel_gauge(u8* gbuf, Gfx* g) {
    (void)gbuf;
    return g;
}

AT(80274868) Gfx* draw_panel_frame(Gfx* g) { return g; }

AT(80272ED8) Gfx* draw_panel_symbol(Gfx* g, u32 code, s32 x, s32 y, u32 alpha, u32 one, float scale) {
    (void)code;
    (void)x;
    (void)y;
    (void)alpha;
    (void)one;
    (void)scale;
    return g;
}

AT(80274AA4) Gfx* draw_panel_border(Gfx* g) { return g; }

/* The frame's routines that draw nothing here: the game's terrain, effect and HUD passes
 * the frame routine calls in its order. */
NOTHING_TO_DRAW(8024E4F4, draw_object_pass)
NOTHING_TO_DRAW(8024F520, draw_overlay_effects)
NOTHING_TO_DRAW(8024FC2C, draw_object_list)
NOTHING_TO_DRAW(802502EC, update_shadows)
NOTHING_TO_DRAW(80258B78, draw_particles)
NOTHING_TO_DRAW(8025E2CC, draw_stage_timer)
NOTHING_TO_DRAW(8025E67C, draw_stage_end)
NOTHING_TO_DRAW(80266248, draw_overlay_lines)
NOTHING_TO_DRAW(802701A8, draw_water)
NOTHING_TO_DRAW(80275478, draw_target_brackets)
NOTHING_TO_DRAW(80276E50, draw_map_markers)
NOTHING_TO_DRAW(80278324, draw_radar)
NOTHING_TO_DRAW(80279EE8, draw_lens_flare)
NOTHING_TO_DRAW(8027F1F8, draw_far_scenery)
NOTHING_TO_DRAW(80280F34, draw_weather)
NOTHING_TO_DRAW(80281E44, draw_trails)
NOTHING_TO_DRAW(80282224, draw_lap_counter)
NOTHING_TO_DRAW(8028273C, draw_route)
NOTHING_TO_DRAW(80282C80, draw_direction_arrow)
NOTHING_TO_DRAW(8028376C, draw_goal_marker)
NOTHING_TO_DRAW(80285CC0, update_hint)
NOTHING_TO_DRAW(80286C60, draw_speed_lines)
NOTHING_TO_DRAW(80287530, draw_boost_gauge)
NOTHING_TO_DRAW(80287C68, draw_damage_gauge)
NOTHING_TO_DRAW(80288DF0, draw_decals)
NOTHING_TO_DRAW(8028CB30, draw_smoke)
NOTHING_TO_DRAW(8028E9E4, draw_sparks)
NOTHING_TO_DRAW(802917B0, draw_debris)
NOTHING_TO_DRAW(80292EB8, draw_billboards)
NOTHING_TO_DRAW(80295120, draw_glow)
NOTHING_TO_DRAW(802976E8, draw_reflections)
NOTHING_TO_DRAW(802A45D4, start_map_switch)
