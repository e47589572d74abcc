/* The game's object list drawn in one of three passes, each object in a matrix group of its
 * own per object and pass, so the renderer can follow its transform between frames. */
#include "gfx.h"

#define OBJECTS 0x80364460u
#define OBJECTS_END U32(0x803649D0)
#define OBJECT_BYTES 0x74u
#define OBJECT_GROUPS 0x700u
#define OBJECT_MODES 0x000002ADu
#define OWNER_ANY 0xFDu
#define OWNER_HIDDEN 0xFFu
#define OWNER_SHARED 0xFEu
#define MOST_COMMANDS 12

static s32 drawn(u32 owner, s32 all) {
    if (owner == 0 && !all) {
        return 0;
    }
    if (owner == OWNER_HIDDEN && U8(0x803EF6FF) != 0) {
        return 0;
    }
    return owner == OWNER_ANY || U8(0x80364A84) == 0 || U8(0x80364AC1) == 0;
}

REPLACEMENT void patch_draw_object_list(Gfx** list, u32 pass) {
    const s32 all = U32(0x803649E8) == 0 && (U8(0x803649EC) != 0 || (MODE_LOW & 0x1801) != 0);
    Gfx* g = *list;
    /* The end pointer is the game's; the walk stays inside the table's room. */
    const u32 end = OBJECTS_END < 0x803649D0u ? OBJECTS_END : 0x803649D0u;
    u32 i = 0;
    for (u32 r = OBJECTS; r + OBJECT_BYTES <= end; r += OBJECT_BYTES, i++) {
        const u32 owner = U32(r + 0x5C);
        if (!drawn(owner, all) || !gfx_room(g, MOST_COMMANDS)) {
            continue;
        }
        const u32 variant = (MODE_LOW & 0x1801) != 0 && (owner == 0 || owner == OWNER_SHARED) ? frame_index
                                                                                              : U8(0x803156F5);
        gfx_put2(&g, EXT_PUSH_GROUP, OBJECT_GROUPS | 4 * i | pass, OBJECT_MODES, 0);
        gfx_put(&g, G_MTX_LOAD_MODELVIEW, 0x020001C0);
        gfx_put(&g, G_MOVEWORD | 0x001806, physical(U32(r)));
        gfx_put(&g, G_MOVEWORD | 0x001C06, physical(U32(r + (variant != 0 ? 4 : 8))));
        gfx_put(&g, G_PIPESYNC, 0);
        gfx_put(&g, 0xFB000000u, U8(r + 0x63));
        gfx_put(&g, G_CLEARGEOMETRYMODE, 0xFFFFFFFF);
        if (U8(0x803643D6) != 0 && (U8(0x80364AAB) & 0x81) == 0 && owner == U8(0x80364456)) {
            gfx_put(&g, G_MTX_LOAD_MODELVIEW, 0x02001500);
        }
        if (pass <= 2) {
            gfx_put(&g, G_DL_CALL, physical(U32(r + (variant != 0 ? 0x0C : 0x30) + 4 * pass)));
        }
        gfx_put(&g, EXT_POP_GROUP, POP_MODELVIEW);
    }
    *list = g;
}
