/* The music at the game's addresses: starting a song, the global music volume and its
 * fade, and the sequence player's calls they use. The player only keeps a volume and
 * whether it plays; the audio frame scales the tune by it. */
#include "game.h"
#include "music.h"

#define SONGS 4
/* Each fade step closes 7.5% of the remaining gap, and the fade snaps to the target once within
   10. */
#define FADE_STEP 0.075
#define FADE_SNAP 10.0

extern u8 sequence_record_in_use;
extern u8 sequence_records[];
extern u8* sequence_data_buffer;
extern u32* song_table;
extern u32 song_loader_words[];

static SequencePlayer player;
static u32 songs[SONGS][2];
static u8 sequence_data[64];

AT(8028B4C4) void load_song(u32 song_word, void* buffer, u32* loader_word, u32 a3, u32 s0, u32 s1) {
    (void)buffer;
    (void)a3;
    (void)s0;
    (void)s1;
    *loader_word = song_word;
}

AT(802D76C0) void sequence_player_stop(SequencePlayer* p) { p->playing = 0; }

AT(802D7C4C) void sequence_setup(u8* record, void* buffer) { *(void**)record = buffer; }

AT(802D81B0) void sequence_player_set(SequencePlayer* p, void* record) { p->sequence = record; }

AT(802D81F0) void sequence_player_play(SequencePlayer* p) { p->playing = 1; }

AT(802D8220) void sequence_player_set_volume(SequencePlayer* p, s16 volume) { p->volume = volume; }

AT(802D8310) s16 sequence_player_get_volume(SequencePlayer* p) { return p->volume; }

static s32 song_volume(void) {
    /* The base volume, the song's scale and the global volume multiply; music_start's base of
       0x6000 at 1.0 and 1.0 gives 24576. */
    return (s32)((float)song_base_volumes[current_song] * song_scale * music_volume);
}

AT(80260C20) void start_song(u8 song, float scale) {
    /* The two records lie SEQUENCE_RECORD_BYTES apart; toggling sets the new song up in the record
       the previous one was not using. */
    sequence_record_in_use ^= 1;
    u8* record = sequence_records + SEQUENCE_RECORD_BYTES * sequence_record_in_use;
    sequence_player_stop(sequence_player);
    song_scale = scale;
    /* Starting a song cancels any fade in progress. */
    music_fade_active = 0;
    current_song = song;
    /* song_table holds two words per song, and the second is passed on. music_start sets that word
       to the song's own number. */
    load_song(song_table[2 * song + 1], sequence_data_buffer, &song_loader_words[song], 0, 0, 0);
    sequence_setup(record, sequence_data_buffer);
    sequence_player_set(sequence_player, record);
    sequence_player_play(sequence_player);
    sequence_player_set_volume(sequence_player, (s16)song_volume());
}

AT(80260D7C) void set_music_volume(float volume) {
    music_volume = volume;
    sequence_player_set_volume(sequence_player, (s16)song_volume());
}

AT(802613C8) void music_fade_step(void) {
    const s32 current = sequence_player_get_volume(sequence_player);
    const s32 target = song_volume();
    /* With current 24576 and target 0, the step is -1843.2, so the next value is 22732 after
       truncation. The step never ends the fade until it lands within 10 of the target. */
    s32 next = (s32)(current + (target - current) * FADE_STEP);
    if (next - target < FADE_SNAP && target - next < FADE_SNAP) {
        music_fade_active = 0;
        next = target;
    }
    sequence_player_set_volume(sequence_player, (s16)next);
}

void music_start(void) {
    for (u32 song = 0; song < SONGS; song++) {
        songs[song][1] = song;
        song_base_volumes[song] = 0x6000;
    }
    /* The table, buffer, player and base volumes must all be in place before set_music_volume and
       start_song read them. */
    song_table = &songs[0][0];
    sequence_data_buffer = sequence_data;
    sequence_player = &player;
    set_music_volume(1.0f);
    start_song(0, 1.0f);
}
