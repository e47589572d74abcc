/* The game's sound effects at its addresses: a player with a bank of sound entries, a
 * small pool of playing-sound states and an event queue that logs what is posted. A
 * sound entry may chain another sound to start after a delay. */
#include "game.h"

#define SOUND_STATES 2
#define SOUND_EVENTS 16
#define SOUND_EVENT_START 1
#define SOUND_DELAY_UNIT 33333
#define SOUND_STATE_LAST 0x01

typedef struct {
    s16 volume;
    u8 flags;
    u8 reserved;
    const u8* chain; /* +4: next id's low byte, delay, next id's bits 8-9 in bits 6-7 */
} SoundEntry;

typedef struct {
    u8 reserved[0x30];
    void* out;       /* +0x30 */
    s16 volume;      /* +0x34 */
    u8 reserved2[8];
    u8 flags;        /* +0x3E */
    u8 reserved3;
} SoundState;

typedef struct {
    s16 type;
    s16 reserved;
    SoundState* state;
    u32 id;
    void* player;
} SoundEvent;

typedef struct {
    SoundEvent event;
    s32 delay;
} PostedEvent;

typedef struct {
    u32 count;
    PostedEvent events[SOUND_EVENTS];
} SoundEventQueue;

typedef struct {
    u8 reserved[0x0C];
    u8* bank;             /* +0x0C: entry n at +0x0C + 4n */
    u8 reserved2[4];
    SoundEventQueue queue; /* +0x14 */
} SoundPlayer;

_Static_assert(__builtin_offsetof(SoundState, volume) == 0x34, "sound state layout");
_Static_assert(__builtin_offsetof(SoundState, flags) == 0x3E, "sound state layout");
_Static_assert(__builtin_offsetof(SoundPlayer, queue) == 0x14, "sound player layout");

static SoundState states[SOUND_STATES];
static u32 states_used;

/* A state for one playing sound, with the entry's volume and flags; 0 once all play. */
AT(80260300) SoundState* sound_state_allocate(SoundPlayer* player, const SoundEntry* entry) {
    (void)player;
    if (states_used == SOUND_STATES) {
        return 0;
    }
    SoundState* state = &states[states_used++];
    state->volume = entry->volume;
    state->flags = entry->flags;
    state->out = 0;
    return state;
}

AT(802D6C8C) void sound_event_post(SoundEventQueue* queue, const SoundEvent* event, s32 delay) {
    if (queue->count < SOUND_EVENTS) {
        queue->events[queue->count].event = *event;
        queue->events[queue->count].delay = delay;
        queue->count++;
    }
}

/* Starts sound `id` (its chain is left to the full player) and answers its state. */
AT(80260650) SoundState* start_sound(SoundPlayer* player, u32 id, SoundState** out) {
    if (id == 0) {
        return 0;
    }
    const SoundEntry* entry = *(const SoundEntry**)(player->bank + 0x0C + 4 * id);
    SoundState* state = sound_state_allocate(player, entry);
    if (state != 0) {
        const SoundEvent event = {SOUND_EVENT_START, 0, state, 0, 0};
        sound_event_post(&player->queue, &event, entry->chain[1] * SOUND_DELAY_UNIT + 1);
        state->out = out;
        state->flags |= SOUND_STATE_LAST;
    }
    if (out != 0) {
        *out = state;
    }
    return state;
}
