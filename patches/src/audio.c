/* The music follows the user's music volume option, read at the moment of use; a change
 * during play is faded in with the game's own fade step. The audio frame is sized from the
 * host's audio queue. */
#include "patches.h"

#define SEQUENCE_RECORD_BYTES 248
#define FADE_STEP 0.075
#define FADE_SNAP 10.0
#define MAX_RSP_CMDS 2750
#define TASK_TYPE_AUDIO 2
#define FRAME_EXTRA_SAMPLES 53

/* The game's music (patch_game.ld). */
extern void* sequence_player;
extern u8 current_song;
extern float song_scale;
extern float music_volume;
extern s16 song_base_volumes[];
extern u8 music_fade_active;
extern u8 sequence_record_in_use;
extern u8 sequence_records[];
extern u8* sequence_data_buffer;
extern u32* song_table;
extern u32 song_loader_words[];
/* The game's audio frame. */
extern u64* audio_command_lists[2];
extern u32 audio_list_index;
extern u32 audio_command_count;
extern u32 audio_frame_minimum;
extern u32 audio_frame_target;
extern u8 audio_microcode_boot[];
extern u8 audio_microcode_text[];
extern u8 audio_microcode_data[];
extern u8 audio_submitter_word[];
extern u8 audio_done_queue[];
/* The option seen by the last audio frame; negative before the first. */
float music_option_seen = -1.0f;

void game_load_song(u32 song_word, void* buffer, u32* loader_word, u32 a3, u32 s0, u32 s1);
void game_sequence_player_stop(void* player);
void game_sequence_setup(u8* record, void* buffer);
void game_sequence_player_set(void* player, void* record);
void game_sequence_player_play(void* player);
void game_sequence_player_set_volume(void* player, s16 volume);
s16 game_sequence_player_get_volume(void* player);
void game_audio_update(void);
u64* game_build_command_list(u64* list, u32* count, u32 output, u32 length);

typedef struct {
    u32 next;
    u32 state;
    u32 flags;
    u32 framebuffer;
    u32 type;
    u32 task_flags;
    u32 ucode_boot;
    u32 ucode_boot_size;
    u32 ucode;
    u32 ucode_size;
    u32 ucode_data;
    u32 ucode_data_size;
    u32 dram_stack;
    u32 dram_stack_size;
    u32 output_buffer;
    u32 output_buffer_end;
    u32 data;
    u32 data_size;
    u32 yield_buffer;
    u32 yield_buffer_size;
    u32 submitter_word;
    u32 done_queue;
    u32 done_message;
} AudioTask;

typedef struct {
    s16* buffer;  /* +0x00 */
    s16 length;   /* +0x04: samples */
    s16 reserved;
    AudioTask task; /* +0x08 */
} AudioFrame;

_Static_assert(__builtin_offsetof(AudioFrame, task) == 8, "audio frame layout");
_Static_assert(__builtin_offsetof(AudioTask, done_message) == 0x58, "task layout");

/* The music volume of the song playing, in single precision as the game computes it. */
static float song_volume(void) {
    return (float)song_base_volumes[current_song] * song_scale * music_volume * tivra_get_bgm_volume();
}

REPLACEMENT ENDS_IN_GAME_CALL void patch_start_song(u8 song, float scale) {
    sequence_record_in_use ^= 1;
    u8* record = sequence_records + SEQUENCE_RECORD_BYTES * sequence_record_in_use;
    game_sequence_player_stop(sequence_player);
    song_scale = scale;
    music_fade_active = 0;
    current_song = song;
    game_load_song(song_table[2 * song + 1], sequence_data_buffer, &song_loader_words[song], 0, 0, 0);
    game_sequence_setup(record, sequence_data_buffer);
    game_sequence_player_set(sequence_player, record);
    game_sequence_player_play(sequence_player);
    game_sequence_player_set_volume(sequence_player, (s16)(s32)song_volume());
}

REPLACEMENT ENDS_IN_GAME_CALL void patch_set_music_volume(float volume) {
    music_volume = volume;
    game_sequence_player_set_volume(sequence_player, (s16)(s32)song_volume());
}

/* One step of the fade: 7.5 % of the distance to the volume the option asks for, the
 * exact volume once within 10, or once the step truncates to nothing (a fade upwards would
 * otherwise stop 10 to 13 short and never end). */
REPLACEMENT ENDS_IN_GAME_CALL void patch_music_fade_step(void) {
    const s32 current = game_sequence_player_get_volume(sequence_player);
    const s32 target = (s32)song_volume();
    s32 next = (s32)((double)current + (double)(target - current) * FADE_STEP);
    if ((next - target < FADE_SNAP && target - next < FADE_SNAP) || next == current) {
        music_fade_active = 0;
        next = target;
    }
    game_sequence_player_set_volume(sequence_player, (s16)next);
}

/* Builds one audio frame and hands it to the scheduler. A command list that would not fit
 * its buffer is never given to the RSP: the frame goes out empty, which the scheduler
 * completes at once, and queues no samples. */
REPLACEMENT void patch_audio_frame(AudioFrame* frame, AudioFrame* previous) {
    const float option = tivra_get_bgm_volume();
    if (option != music_option_seen) {
        if (music_option_seen >= 0.0f && sequence_player != 0) {
            music_fade_active = 1;
        }
        music_option_seen = option;
    }
    game_audio_update();
    const u32 output = osVirtualToPhysical(frame->buffer);
    if (previous != 0) {
        osQueueAudioBuffer(previous->buffer, (u32)previous->length * 4);
    }
    const s32 queued = (s32)(osGetAudioBufferLength() / 4);
    s32 wanted = (s32)audio_frame_target - queued;
    if (wanted < 1) {
        wanted = 1;
    }
    u32 length = (u32)(wanted + FRAME_EXTRA_SAMPLES) & ~15u;
    if (length < audio_frame_minimum) {
        length = audio_frame_minimum;
    }
    frame->length = (s16)length;

    u64* start = audio_command_lists[audio_list_index];
    u64* end = game_build_command_list(start, &audio_command_count, output, length);
    u32 data_size = (u32)((u8*)end - (u8*)start) & ~7u;
    if (audio_command_count > MAX_RSP_CMDS) {
        PATCH_ASSERT_REPORT(cmdLen <= MAX_RSP_CMDS);
        data_size = 0;
        frame->length = 0;
    }

    AudioTask* task = &frame->task;
    task->next = 0;
    task->flags = 1;
    task->type = TASK_TYPE_AUDIO;
    task->task_flags = 0;
    task->ucode_boot = (u32)audio_microcode_boot;
    task->ucode_boot_size = 0xD0;
    task->ucode = (u32)audio_microcode_text;
    task->ucode_data = (u32)audio_microcode_data;
    task->ucode_data_size = 0x800;
    task->data = (u32)start;
    task->data_size = data_size;
    task->yield_buffer = 0;
    task->yield_buffer_size = 0;
    task->submitter_word = (u32)audio_submitter_word;
    task->done_queue = (u32)audio_done_queue;
    task->done_message = (u32)frame;
    if (osSendMesg(scheduler + 0x58, task, OS_MESG_NOBLOCK) == -1) {
        PATCH_ASSERT_REPORT(osSendMesg(osScGetCmdQ(&sc), (OSMesg) t, OS_MESG_NOBLOCK)!=-1);
    }
    audio_list_index ^= 1;
}
