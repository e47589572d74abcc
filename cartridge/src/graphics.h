/* The frame: its records at the game's addresses and the drawing routines the frame
 * routine calls, each at the game's address of it. */
#ifndef CARTRIDGE_GRAPHICS_H
#define CARTRIDGE_GRAPHICS_H

#include "game.h"
#include "gbi.h"

#define PORT_LIST_MARK 0xCAFEBABEu

/* What the frame shows, kept by the main thread. */
typedef struct {
    u32 frame;
    float spin;     /* extra turn from the stick */
    float offset_x; /* the cube's place, moved by the stick */
    u16 buttons;
} FrameState;

/* Game records the frame routines read (game_data.ld). */
extern FrameState scene_state;
extern u32 frame_list_tables[4][2]; /* four per-frame display lists, called in the world passes */
extern u32 colour_images[2];
extern u32 depth_image;
extern u32 segment1_base;
extern u16 perspective_normalisation;
extern float camera_fovy;
extern s16 sky_scroll;
extern s16 horizon_move;
extern u32 segment8_pointer;
extern u32 direct_lists[4];
extern u32 segment10_pointers[2];
extern u8 static_lists[];          /* four per-frame lists 0xC00 bytes apart */
extern u32 frame_counter;
extern u32 game_state;
extern u16 hud_page;
extern u64 mode_change_pending;
extern u8 indicator_level_top;     /* the status bars' values */
extern u8 indicator_level_bottom;
extern u8 indicator_shown;         /* the bottom bar is shown */
extern u8 port_display_lists[];
extern Vtx fade_vertices[8];
extern float sky_offset;
extern u8 sky_enabled;
extern u8 sky_records[];
extern Vtx sky_vertices[8];
extern u16 sky_texture[2][32 * 32];
extern u32 panel_kind;
extern u16 panel_alpha;

/* Matrices (matrix.c). */
float sine(float x);
float cosine(float x);
void to_fixed(Mtx* out, const float m[16]);
void gu_translate(Mtx* out, float x, float y, float z);
void gu_ortho_float(float m[16], float l, float r, float b, float t, float n, float f, float scale);
void gu_ortho(Mtx* out, float l, float r, float b, float t, float n, float f, float scale);
void gu_perspective(Mtx* out, u16* normalisation, float fovy, float aspect, float n, float f, float scale);

/* Sets the frame's records up once: images, segments and the lists the frame calls. */
void scene_init(void);
/* Builds the frame of the current frame index; returns its list's command count. */
u32 draw_frame(u8* gbuf);

/* Routines of the frame. */
void compose_frame(u8* gbuf, u32* count);
Gfx* draw_sky(Gfx* g, u8* gbuf, u32 state, s32 yaw, s32 pitch, s32* horizon);
void draw_world(Gfx** list, u8* gbuf);
void draw_status_indicator(Gfx** list, u8* gbuf, u32 level, s32 x, s32 y);
void queue_hud_text(u8* gbuf, const char* text, u32 a, u32 b, s32 style, s32 x, s32 y, s32 width, s32 height,
                    s32 kind, s32 red, s32 green, s32 blue, s32 alpha);
void draw_hud_texts(Gfx** list, u8* gbuf);
Gfx* draw_status_panel(Gfx* g, u8* gbuf);
void finish_display_list(Gfx* g, u32* length);

#endif
