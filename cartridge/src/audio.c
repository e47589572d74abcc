/* The audio thread and the audio frame: every second retrace a frame of samples is made
 * by an audio task whose command list loads a tone the CPU wrote, scales it by the music
 * player's volume, spreads it over both channels and saves the stereo samples, which the
 * next frame hands to the audio output. */
#include "game.h"
#include "music.h"
#include "scheduler.h"

extern u8 audio_microcode_text[];
extern u8 audio_microcode_data[];
#define AUDIO_MICROCODE_DATA_SIZE 0x2D0

#define AUDIO_FREQUENCY 32000
#define FRAME_TARGET_SAMPLES 1600
#define FRAME_MIN_SAMPLES 1056
#define FRAME_MAX_SAMPLES 2048
#define CHUNK_SAMPLES 128
/* The game's command lists hold this many commands. */
#define MAX_COMMANDS 2750

/* Audio microcode commands (bits 31-24 of the first word). */
enum {
    A_CLEARBUFF = 1,
    A_LOADBUFF = 2,
    A_SETSEGMENT = 5,
    A_SETBUFFERS = 6,
    A_INTERLEAVE = 8,
    A_SAVEBUFF = 3,
    A_MIX = 15,
};
/* Buffer offsets in the microcode's work memory. */
#define BUF_TONE 0x000
#define BUF_SCALED 0x300
#define BUF_STEREO 0x600

/* The game's audio frame record. */
typedef struct {
    s16* buffer;   /* +0x00 */
    s16 length;    /* +0x04: samples per channel */
    s16 reserved;
    SchedTask task; /* +0x08 */
} AudioFrame;

_Static_assert(__builtin_offsetof(AudioFrame, task) == 8, "audio frame layout");

static AudioFrame frames[2];
static s16 output_buffers[2][FRAME_MAX_SAMPLES * 2] __attribute__((aligned(16)));
static s16 tone_buffers[2][FRAME_MAX_SAMPLES] __attribute__((aligned(16)));
static u64 command_list_storage[2][MAX_COMMANDS];
static u32 tone_phase;
static u32 tone_step;
static u32 samples_made;
static u32 frames_made;
static OSMesg audio_messages[8];
extern OSMesgQueue audio_done_queue;
static OSMesg audio_done_messages[2];
static u64 audio_stack[0x200];
static OSThread audio_thread_record;

/* The game's words of the audio frame (game_data.ld). */
extern u64* audio_command_lists[2];
extern u32 audio_list_index;
extern u32 audio_command_count;
extern u32 audio_frame_minimum;
extern u32 audio_frame_target;

/* Notes of the tune, as phase steps of a 32-bit phase per sample at 32 kHz. */
static const u32 tune[8] = {
    58617591u, 65793064u, 73852318u, 78241939u, 87823962u, 78241939u, 73852318u, 65793064u,
};

/* A triangle wave whose note changes every quarter second. */
static void write_tone(s16* out, u32 count) {
    for (u32 i = 0; i < count; i++) {
        if (samples_made % (AUDIO_FREQUENCY / 4) == 0) {
            tone_step = tune[(samples_made / (AUDIO_FREQUENCY / 4)) & 7];
        }
        tone_phase += tone_step;
        const s32 ramp = (s32)(tone_phase >> 16) - 32768;
        const s32 triangle = (ramp < 0 ? -ramp : ramp) * 2 - 32768;
        out[i] = (s16)(triangle / 2);
        samples_made++;
    }
}

/* Writes one command while the list has room; the count goes on either way. */
static void command(u64* list, u32* count, u32 opcode, u32 w0, u32 w1) {
    if (*count < MAX_COMMANDS) {
        list[*count] = (u64)(opcode << 24 | (w0 & 0xFFFFFF)) << 32 | w1;
    }
    (*count)++;
}

/* Once per frame before the commands are built: the players advance. */
AT(802682A4) void audio_update(void) { frames_made++; }

/* Builds the commands of `length` samples for the output at physical address `output`
 * into `list`, scaled by the music player's volume; stores the count the frame needs at
 * `count` (writing no more than the list holds) and returns the end of what it wrote. */
AT(802D9D68) u64* build_command_list(u64* list, u32* count, u32 output, u32 length) {
    const u32 index = list == command_list_storage[0] ? 0 : 1;
    s16* tone = tone_buffers[index];
    write_tone(tone, length < FRAME_MAX_SAMPLES ? length : FRAME_MAX_SAMPLES);
    const s16 gain = sequence_player->playing ? sequence_player->volume : 0;
    *count = 0;
    command(list, count, A_SETSEGMENT, 0, 0);
    for (u32 done = 0; done < length; done += CHUNK_SAMPLES) {
        const u32 n = length - done < CHUNK_SAMPLES ? length - done : CHUNK_SAMPLES;
        command(list, count, A_SETBUFFERS, BUF_TONE, n * 2);
        command(list, count, A_LOADBUFF, 0, K0_TO_PHYS(tone + done));
        command(list, count, A_CLEARBUFF, BUF_SCALED, n * 2);
        command(list, count, A_MIX, (u16)gain, BUF_TONE << 16 | BUF_SCALED);
        command(list, count, A_SETBUFFERS, 0, BUF_STEREO << 16 | n * 2);
        command(list, count, A_INTERLEAVE, 0, BUF_SCALED << 16 | BUF_SCALED);
        command(list, count, A_SETBUFFERS, 0, BUF_STEREO << 16 | n * 4);
        command(list, count, A_SAVEBUFF, 0, output + done * 4);
    }
    return list + (*count < MAX_COMMANDS ? *count : MAX_COMMANDS);
}

/* Fills `frame` and sends its audio task; queues the samples of `previous` to the output. */
AT(80267CDC) void audio_frame(AudioFrame* frame, AudioFrame* previous) {
    audio_update();
    if (previous != 0) {
        osAiSetNextBuffer(previous->buffer, (u32)previous->length * 4);
    }
    const s32 queued = (s32)(osAiGetLength() / 4);
    s32 wanted = (s32)audio_frame_target - queued;
    if (wanted < 1) {
        wanted = 1;
    }
    u32 length = (u32)(wanted + 53) & ~15u;
    if (length < audio_frame_minimum) {
        length = audio_frame_minimum;
    }
    if (length > FRAME_MAX_SAMPLES) {
        length = FRAME_MAX_SAMPLES;
    }
    frame->length = (s16)length;

    u64* start = audio_command_lists[audio_list_index];
    u64* end = build_command_list(start, &audio_command_count, K0_TO_PHYS(frame->buffer), length);

    SchedTask* task = &frame->task;
    task->next = 0;
    task->flags = 1;
    task->framebuffer = 0;
    task->list.type = OS_TASK_AUDIO;
    task->list.flags = 0;
    task->list.ucode_boot = 0;
    task->list.ucode_boot_size = 0;
    task->list.ucode = (u64*)audio_microcode_text;
    task->list.ucode_size = 0x10;
    task->list.ucode_data = (u64*)audio_microcode_data;
    task->list.ucode_data_size = AUDIO_MICROCODE_DATA_SIZE;
    task->list.data_ptr = start;
    task->list.data_size = (u32)((u8*)end - (u8*)start) & ~7u;
    task->list.yield_data_ptr = 0;
    task->list.yield_data_size = 0;
    task->done_queue = &audio_done_queue;
    task->done_message = frame;
    osSendMesg(&scheduler.command_queue, task, OS_MESG_NOBLOCK);
    audio_list_index ^= 1;
}

AT(80267A9C) void audio_thread(void* arg) {
    (void)arg;
    osAiSetFrequency(AUDIO_FREQUENCY);
    for (u32 f = 0; f < 2; f++) {
        frames[f].buffer = output_buffers[f];
        audio_command_lists[f] = command_list_storage[f];
    }
    audio_frame_target = FRAME_TARGET_SAMPLES;
    audio_frame_minimum = FRAME_MIN_SAMPLES;
    music_start();
    AudioFrame* previous = 0;
    u32 current = 0;
    for (;;) {
        OSMesg message;
        osRecvMesg(&audio_thread_queue, &message, OS_MESG_BLOCK);
        if ((u32)message != AUDIO_MSG_FRAME) {
            continue;
        }
        audio_frame(&frames[current], previous);
        osRecvMesg(&audio_done_queue, &message, OS_MESG_BLOCK);
        previous = &frames[current];
        current ^= 1;
        if (music_fade_active) {
            music_fade_step();
        }
    }
}

void audio_start(s32 priority) {
    osCreateMesgQueue(&audio_thread_queue, audio_messages, 8);
    osCreateMesgQueue(&audio_done_queue, audio_done_messages, 2);
    osCreateThread(&audio_thread_record, THREAD_AUDIO, audio_thread, 0, audio_stack + 0x200, priority);
    osStartThread(&audio_thread_record);
}
