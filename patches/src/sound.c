/* Sound effects follow the user's sound-effect volume option, read at each start. */
#include "patches.h"

#define SOUND_EVENT_START 1
#define SOUND_EVENT_CHAIN 0x200
#define SOUND_DELAY_UNIT 33333
#define SOUND_STATE_LAST 0x01
#define SOUND_STATE_CHAIN_DELAY 0x10
#define SOUND_FIRST_FRAME_ONLY 12
#define LEVEL_QUIET_A 38
#define LEVEL_QUIET_B 49

typedef struct {
    u8 reserved[0x30];
    void* out;  /* +0x30 */
    s16 volume; /* +0x34 */
    u8 reserved2[8];
    u8 flags;   /* +0x3E */
} SoundState;

typedef struct {
    s16 type;
    s16 reserved;
    SoundState* state;
    u32 id;
    void* player;
} SoundEvent;

_Static_assert(__builtin_offsetof(SoundState, flags) == 0x3E, "sound state layout");

extern u8* sound_player;
extern u32 mode_frame;
extern u32 level_word;

SoundState* game_sound_state_allocate(u8* player, void* entry);
void game_sound_event_post(void* queue, SoundEvent* event, s32 delay);

/* The bank's entry of sound `id` and its three chain bytes. */
static void* sound_entry(u8* player, u32 id) { return *(void**)(*(u8**)(player + 0x0C) + 0x0C + 4 * id); }

static const u8* chain_bytes(void* entry) { return *(const u8**)((u8*)entry + 4); }

/* Starts sound `id` and the sounds chained to it, each at the option's share of its
 * volume; answers the last state started. */
REPLACEMENT SoundState* patch_start_sound(u8* player, u32 id, SoundState** out) {
    /* Sound 0 is refused, and so is sound 12 while mode_frame is 0, and sounds 20 and 21 in levels
       38 and 49. These return 0 without writing `*out`. */
    if (id == 0 || (id == SOUND_FIRST_FRAME_ONLY && mode_frame == 0) ||
        ((id == 20 || id == 21) && (level_word == LEVEL_QUIET_A || level_word == LEVEL_QUIET_B))) {
        return 0;
    }
    void* queue = player + 0x14;
    SoundState* last = 0;
    s32 delay_total = 0;
    s32 chain_delay = 0;
    u32 chain_id = 0;
    /* Follows the chain until a next id of 0 or a failed allocation. The next id takes the top two
       bits of byte 2 as bits 8–9 over byte 0; for example, byte 0 = 5 and byte 2 = 0x40 give 261. */
    for (u32 current = id; current != 0;) {
        void* entry = sound_entry(player, current);
        SoundState* state = game_sound_state_allocate(player, entry);
        if (state == 0) {
            patch_print("Sound state allocate failed - sndId %d\n", current);
            break;
        }
        /* The stored volume is scaled by the option; for example, 0.5 × 20000 gives 10000. */
        state->volume = (s16)(s32)(tivra_get_sfx_volume() * (float)state->volume);
        *(SoundState**)(sound_player + 0x40) = state;
        SoundEvent event = {SOUND_EVENT_START, 0, state, 0, 0};
        const u8* bytes = chain_bytes(entry);
        /* Byte 1 counts units of 33333. Posting delay + 1 means a zero byte still posts with delay
           1. */
        const s32 delay = bytes[1] * SOUND_DELAY_UNIT;
        /* A state that comes with the chain-delay flag has it cleared and starts after the summed
           delays of the earlier links. Its own delay and id are kept for the chain event posted
           after the loop. */
        if (!(state->flags & SOUND_STATE_CHAIN_DELAY)) {
            game_sound_event_post(queue, &event, delay + 1);
        } else {
            state->flags &= ~SOUND_STATE_CHAIN_DELAY;
            game_sound_event_post(queue, &event, delay_total + 1);
            chain_delay = delay + 1;
            chain_id = current;
        }
        last = state;
        current = (u32)(bytes[2] & 0xC0) << 2 | bytes[0];
        delay_total += delay;
    }
    /* Only the last state started gets `out` and the LAST flag. When some link carried the
       chain-delay flag, the last state gets that flag back and a chain event naming that link's
       id. */
    if (last != 0) {
        last->out = out;
        last->flags |= SOUND_STATE_LAST;
        if ((chain_id & 0xFFFF) != 0) {
            last->flags |= SOUND_STATE_CHAIN_DELAY;
            SoundEvent event = {SOUND_EVENT_CHAIN, 0, last, chain_id, player};
            game_sound_event_post(queue, &event, chain_delay);
        }
    }
    /* Reached with `last` at 0 when the first allocation failed, which stores 0 in `*out`. */
    if (out != 0) {
        *out = last;
    }
    return last;
}
