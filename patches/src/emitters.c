/* The extended display-list commands the patches write: matrix groups, the alignment of
 * viewports and rectangles to the edges of a screen wider than 4:3, and the bars that cover
 * the bands beside the 4:3 picture. */
#include "gfx.h"

/* Builds the extended commands that the drawing patches insert: pushes and pops of part and object
   matrix groups, the full-width view that wraps the HUD, and alignments that anchor viewports and
   rectangles to the left edge, the right edge or neither. Each emitter first checks room for all
   of its commands and, when there is too little, returns its pointer unchanged having written
   nothing. The pillarbox bars form their own pass, which saves the render state, draws two quads
   beside the picture and restores the state. */
#define MODES_TRACKED_MODELVIEW 0x02008AADu
#define MODES_FIRST_MODELVIEW 0x00000005u
#define MODES_BARS_PROJECTION 0x02008AABu
#define MODES_BARS_MODELVIEW 0x0240AAA9u
#define PART_GROUPS 0x1500u
#define OBJECT_GROUPS 0x1300u

/* The 4:3 screen, its full-screen viewport and an identity matrix, at fixed places. */
typedef struct {
    u32 width;
    u32 height;
    s16 viewport[8];
    u32 unused[2];
    float identity[16];
} ScreenData;

/* The section name places this record at a fixed address. The identity is laid out in four rows of
   four, with a 1 on the diagonal. */
__attribute__((section(".data.at_8080FC30"), used)) ScreenData screen_data = {
    320, 240, {640, 480, 1023, 0, 640, 480, 0, 0}, {0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
};

/* The x offset, in the high half, that moves a 4:3 screen's left edge to the right edge. */
static u32 right_edge_offset(void) { return -(screen_width << 18); }

/* Writes one command and checks no room itself. Each emitter calls gfx_room for its whole sequence
   before the first put. */
static Gfx* put(Gfx* g, u32 w0, u32 w1) {
    g->w0 = w0;
    g->w1 = w1;
    return g + 1;
}

NEW_FUNCTION Gfx* gfx_push_part_group(Gfx* g, u32 part, u32 flag) {
    if (!gfx_room(g, 2)) {
        return g;
    }
    /* Packs the part from bit 1 up and ORs the flag in below it: part 3 with flag 1 gives 0x1500 |
       6 | 1 = 0x1507. */
    g = put(g, EXT_PUSH_GROUP, PART_GROUPS | part << 1 | flag);
    return put(g, MODES_TRACKED_MODELVIEW, 0);
}

NEW_FUNCTION Gfx* gfx_pop_part_group(Gfx* g) { return gfx_room(g, 1) ? put(g, EXT_POP_GROUP, POP_MODELVIEW) : g; }

NEW_FUNCTION Gfx* gfx_push_object_group(Gfx* g, u32 id, u32 flag) {
    if (!gfx_room(g, 2)) {
        return g;
    }
    g = put(g, EXT_PUSH_GROUP, id | OBJECT_GROUPS);
    /* A zero flag picks the first-draw modes and any other value picks the tracked ones. */
    return put(g, flag != 0 ? MODES_TRACKED_MODELVIEW : MODES_FIRST_MODELVIEW, 0);
}

/* Objects close the same way as parts, with one model-view pop. */
NEW_FUNCTION Gfx* gfx_pop_object_group(Gfx* g) { return gfx_pop_part_group(g); }

/* Saves scissor and viewport, opens the scissor over the whole widened image and loads the
 * full-screen viewport anchored at the left edge. */
NEW_FUNCTION Gfx* gfx_begin_full_width_view(Gfx* g) {
    if (!gfx_room(g, 6)) {
        return g;
    }
    g = put(g, EXT_PUSH_SCISSOR, 0);
    /* The extended scissor takes two words: this one with the right origin in its upper field, and
       the next with the screen height times 4, kept within 16 bits. */
    g = put(g, EXT_SCISSOR, ORIGIN_RIGHT << 14);
    g = put(g, 0, (screen_height << 2) & 0xFFFC);
    g = put(g, EXT_PUSH_VIEWPORT, 0);
    g = put(g, EXT_VIEWPORT_ORIGIN, ORIGIN_LEFT);
    return put(g, 0, (u32)full_screen_viewport);
}

static Gfx* viewport_alignment(Gfx* g, u32 origin, u32 x_offset) {
    if (!gfx_room(g, 3)) {
        return g;
    }
    /* Writes three commands: the alignment with its origin, a word carrying the x offset, and then
       the full-screen viewport loaded again under the new alignment. */
    g = put(g, EXT_VIEWPORT_ALIGNMENT, origin);
    g = put(g, x_offset, 0);
    return put(g, G_VIEWPORT, (u32)full_screen_viewport);
}

NEW_FUNCTION Gfx* gfx_viewport_align_right(Gfx* g) { return viewport_alignment(g, ORIGIN_RIGHT, right_edge_offset()); }

NEW_FUNCTION Gfx* gfx_viewport_align_left(Gfx* g) { return viewport_alignment(g, ORIGIN_LEFT, 0); }

NEW_FUNCTION Gfx* gfx_viewport_align_none(Gfx* g) { return viewport_alignment(g, ORIGIN_NONE, 0); }

static Gfx* rect_alignment(Gfx* g, u32 origin, u32 x_offset) {
    if (!gfx_room(g, 2)) {
        return g;
    }
    /* The origin goes in twice, at bit 12 and at bit 0, and the offset fills both words. */
    g = put(g, EXT_RECT_ALIGNMENT, origin << 12 | origin);
    return put(g, x_offset, x_offset);
}

NEW_FUNCTION Gfx* gfx_rect_align_right(Gfx* g) { return rect_alignment(g, ORIGIN_RIGHT, right_edge_offset()); }

NEW_FUNCTION Gfx* gfx_rect_align_left(Gfx* g) { return rect_alignment(g, ORIGIN_LEFT, 0); }

NEW_FUNCTION Gfx* gfx_rect_align_none(Gfx* g) { return rect_alignment(g, ORIGIN_NONE, 0); }

/* Switches viewport alignment off and restores the viewport and scissor. */
NEW_FUNCTION Gfx* gfx_end_full_width_view(Gfx* g) {
    if (!gfx_room(g, 4)) {
        return g;
    }
    /* Undoes gfx_begin_full_width_view in reverse order: alignment off, then the viewport pop,
       then the scissor pop. */
    g = put(g, EXT_VIEWPORT_ALIGNMENT, ORIGIN_NONE);
    g = put(g, 0, 0);
    g = put(g, EXT_POP_VIEWPORT, 0);
    return put(g, EXT_POP_SCISSOR, 0);
}

/* Bars of the game's states that show a 4:3 picture on a wider screen. */
#define BAR_MODE_HIGH 0x00010000u
#define BAR_MODE_LOW 0x68000080u
#define BAR_COMMANDS 32
#define FRAME_ARRAY_BYTES 0xC80

extern u8 bar_vertices[];
extern u8 bar_matrices[];
extern u32 game_mode_words[2];
void game_ortho_float(float* m, float l, float r, float b, float t, float n, float f, float scale);
void game_translate(void* m, float x, float y, float z);
float tivra_get_target_aspect_ratio(float ratio);

/* Each bar is one quad of the four shared vertices, as triangles 0-1-3 and 0-2-3, moved sideways
   by its own matrix. The list keeps only the matrix's address, so the two bars need separate
   slots. */
static Gfx* bar(Gfx* g, void* matrix, u32 id, Vtx* vertices, float x) {
    game_translate(matrix, x, 0.0f, 0.0f);
    g = put(g, G_MTX_LOAD_MODELVIEW, physical((u32)matrix));
    g = put(g, EXT_PUSH_GROUP, id);
    g = put(g, MODES_BARS_MODELVIEW, 0);
    g = put(g, 0x04300040u, (u32)vertices);
    g = put(g, G_TRI1, 0x00000A1E);
    g = put(g, G_TRI1, 0x0000141E);
    return put(g, EXT_POP_GROUP, POP_MODELVIEW);
}

void draw_pillarbox_bars(Gfx** list) {
    /* Bars are drawn only when one of these mode bits is set in either word. */
    if ((game_mode_words[0] & BAR_MODE_HIGH) == 0 && (game_mode_words[1] & BAR_MODE_LOW) == 0) {
        return;
    }
    const u32 f = frame_index;
    /* The matrices and vertices come from per-frame arrays of 0xC80 bytes, indexed by frame_index. */
    u8* matrices = bar_matrices + f * FRAME_ARRAY_BYTES;
    Vtx* v = (Vtx*)(bar_vertices + f * FRAME_ARRAY_BYTES);
    /* Gives the target width in pixels of the 240-row picture: 16:9 gives about 426.67 and an
       extra of about 106.67. A target narrower than 4:3 makes extra negative, and nothing is
       drawn. */
    const float width = tivra_get_target_aspect_ratio(4.0f / 3.0f) * 240.0f;
    const float extra = width - 320.0f;
    if (extra < 0.0f || !gfx_room(*list, BAR_COMMANDS)) {
        return;
    }
    Gfx* g = *list;
    g = put(g, RENDERER_HOOK, ENABLE_EXTENDED_64);
    /* Uses four units per pixel of the 320-wide picture, which puts its edges at -640 and 640. */
    game_ortho_float((float*)matrices, -640.0f, 640.0f, -480.0f, 480.0f, -256.0f, 256.0f, 1.0f);
    g = put(g, EXT_FLOAT_MATRIX, 3);
    g = put(g, 0, physical((u32)matrices));
    game_translate(matrices + 0x40, 0.0f, 0.0f, 0.0f);
    g = put(g, G_MTX_LOAD_MODELVIEW, physical((u32)(matrices + 0x40)));
    g = put(g, EXT_REFERENCE_MATRIX, (u32)identity_float_matrix);
    g = put(g, EXT_PUSH_GROUP, 0x510);
    g = put(g, MODES_BARS_PROJECTION, 0);
    /* Each bar spans plus or minus 2*extra around plus or minus 2*width, so its inner edge falls
       at 2*width - 2*extra = 640, the picture's edge. For 16:9 that is 853.33 - 213, about 640. */
    const s16 reach = (s16)(2.0f * extra);
    const s16 xs[4] = {(s16)-reach, (s16)-reach, reach, reach};
    for (u32 i = 0; i < 4; i++) {
        v[i].x = xs[i];
        v[i].y = (i & 1) ? 480 : -480;
        v[i].z = 1;
    }
    /* Saves the other mode, combine and geometry mode here and restores them after both bars, so
       the state set for the bars does not carry into later commands. */
    g = put(g, EXT_PUSH_OTHER_MODE, 0);
    g = put(g, EXT_PUSH_COMBINE, 0);
    g = put(g, EXT_PUSH_GEOMETRY_MODE, 0);
    g = put(g, G_CLEARGEOMETRYMODE, 0x00003000);
    g = put(g, 0xB900031Du, 0x0F0A4000);
    g = put(g, 0xBA001402u, 0);
    g = put(g, 0xFCFFFFFFu, 0xFFFFFFFF);
    g = bar(g, matrices + 0x80, 0x500, v, -2.0f * width);
    g = bar(g, matrices + 0xC0, 0x501, v, 2.0f * width);
    g = put(g, EXT_POP_OTHER_MODE, 0);
    g = put(g, EXT_POP_COMBINE, 0);
    g = put(g, EXT_POP_GEOMETRY_MODE, 0);
    *list = put(g, EXT_POP_GROUP, POP_PROJECTION);
}
