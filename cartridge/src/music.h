/* The game's music: one sequence player whose volume scales the tune, the song playing and
 * the volumes that make the player's volume. */
#ifndef CARTRIDGE_MUSIC_H
#define CARTRIDGE_MUSIC_H

#include "os.h"

#define SEQUENCE_RECORD_BYTES 248

typedef struct {
    s16 volume;
    u8 playing;
    u8 reserved;
    void* sequence;
} SequencePlayer;

extern SequencePlayer* sequence_player;
extern u8 current_song;
extern float song_scale;
extern float music_volume;
extern s16 song_base_volumes[];
extern u8 music_fade_active;

/* Sets up the player and starts song 0 at full volume. */
void music_start(void);
void start_song(u8 song, float scale);
void set_music_volume(float volume);
void music_fade_step(void);
s16 sequence_player_get_volume(SequencePlayer* player);

#endif
