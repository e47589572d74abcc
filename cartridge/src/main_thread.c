/* The main thread: the compute mode, or the game's frame loop: wait for the retrace,
 * read controller 1, draw the frame, update rumble, save now and then. */
#include "compute.h"
#include "game.h"
#include "graphics.h"
#include "scheduler.h"

/* Audio runs below the scheduler, whose thread is given priority 30. */
#define PRIORITY_AUDIO 20
#define PRIORITY_SCHEDULER 30
/* A save is requested when frame % 120 == 30, so on frames 30, 150, 270 and so on; none is
   requested in the first 30 frames. */
#define SAVE_INTERVAL_FRAMES 120
#define COMPUTE_ROUNDS 24

u32 game_program_mode(void);
void audio_start(s32 priority);
void save_start(void);
void save_request(u32 frame);
void rumble_update(void);

static OSMesgQueue compute_queue;
static OSMesg compute_messages[1];
static OSMesgQueue never_queue;
static OSMesg never_messages[1];
static OSMesgQueue retrace_queue;
static OSMesg retrace_messages[4];
extern OSMesgQueue serial_queue;
static OSMesg serial_messages[1];
static SchedClient main_client;
static OSContStatus controller_status[4];
static OSContPad pads[4];
static OSPfs motor;
/* It starts at -1, so rumble_update touches the motor only after osMotorInit in game_loop has
   returned 0 for controller 1. */
static s32 motor_ready = -1;
static u32 compute_scratch[COMPUTE_SCRATCH_WORDS];
static u32 compute_result[COMPUTE_RESULT_WORDS] __attribute__((aligned(8)));

/* Runs the workload once and writes its whole result to EEPROM block SAVE_BLOCK_COMPUTE; the
   one-message queue is made first because the write waits on it. */
void run_compute_mode(void) {
    osCreateMesgQueue(&compute_queue, compute_messages, 1);
    compute_workload(COMPUTE_ROUNDS, compute_scratch, compute_result);
    osEepromLongWrite(&compute_queue, SAVE_BLOCK_COMPUTE, (u8*)compute_result, sizeof(compute_result));
}

/* Once per frame: rumble while the level is high and the mode allows it, and the frame
 * timers count down. */
AT(8025B2B8) void rumble_update(void) {
    if (motor_ready == 0) {
        /* The motor runs only while both hold. game_loop sets the level to 6 and the mode to 4
           while A is held, so it starts with A and stops on release. */
        if (rumble_level >= 6 && (game_mode[1] & 4)) {
            osMotorStart(&motor);
        } else {
            osMotorStop(&motor);
        }
    }
    for (u32 i = 0; i < sizeof(frame_timers); i++) {
        /* Each nonzero timer drops by one per call and stays at zero. */
        if (frame_timers[i] != 0) {
            frame_timers[i]--;
        }
    }
}

/* Starts the status query, blocks until the serial event message arrives and then collects the
   statuses into controller_status; it always returns 0. */
AT(8028FCD4) s32 serial_query(OSMesgQueue* queue) {
    osContStartQuery(queue);
    osRecvMesg(queue, 0, OS_MESG_BLOCK);
    osContGetQuery(controller_status);
    return 0;
}

static void read_controller(void) {
    osContStartReadData(&serial_queue);
    osRecvMesg(&serial_queue, 0, OS_MESG_BLOCK);
    osContGetReadData(pads);
}

static void game_loop(void) {
    u8 pattern = 0;
    /* The queue must be tied to the serial event before osContInit, since every controller and
       motor call below waits on it. */
    osCreateMesgQueue(&serial_queue, serial_messages, 1);
    osSetEventMesg(OS_EVENT_SI, &serial_queue, 0);
    osContInit(&serial_queue, &pattern, controller_status);
    serial_query(&serial_queue);
    motor_ready = osMotorInit(&serial_queue, &motor, 0);

    osCreateMesgQueue(&retrace_queue, retrace_messages, 4);
    scheduler_create(&scheduler, PRIORITY_SCHEDULER);
    /* The scheduler posts retrace messages here; the loop waits on one per frame, and up to four
       can queue while a frame is slow. */
    scheduler_add_client(&scheduler, &main_client, &retrace_queue, 0, SCHED_CLIENT_RETRACE);
    audio_start(PRIORITY_AUDIO);
    save_start();

    scene_init();
    FrameState state = {0, 0.0f, 0.0f, 0};
    for (;;) {
        osRecvMesg(&retrace_queue, 0, OS_MESG_BLOCK);
        read_controller();
        state.buttons = pads[0].button;
        /* Spin accumulates while offset_x is set anew each frame. A stick_x of 80 adds 0.08 to
           spin per frame and puts the cube at 40. */
        state.spin += (float)pads[0].stick_x * 0.001f;
        state.offset_x = (float)pads[0].stick_x * 0.5f;
        /* A held: rumble, as the game does on a hard landing. */
        rumble_level = (state.buttons & 0x8000) ? 6 : 0;
        game_mode[1] = (state.buttons & 0x8000) ? 4 : 0;

        /* The HUD follows the frame: the top bar's length, the bottom bar while A is held. */
        frame_counter = state.frame;
        /* The top bar cycles through 0..199. The bottom bar takes frame / 2 cut to a byte, so on
           frame 600 it is 300 & 0xFF = 44. */
        indicator_level_top = (u8)(state.frame % 200);
        indicator_level_bottom = (u8)(state.frame / 2);
        indicator_shown = (state.buttons & 0x8000) != 0;
        /* The frame routines read this copy, so it must be stored before draw_frame. */
        scene_state = state;
        /* frame_index is flipped after each frame, so successive frames alternate between two
           graphics buffers. */
        u8* buffer = graphics_buffers + frame_index * GRAPHICS_BUFFER_STRIDE;
        const u32 count = draw_frame(buffer);
        submit_graphics_task((u64*)(buffer + FRAME_LIST_OFFSET), count, frame_index, 1, state.frame);
        rumble_update();
        if (state.frame % SAVE_INTERVAL_FRAMES == 30) {
            save_request(state.frame);
        }
        frame_index ^= 1;
        state.frame++;
    }
}

AT(80244930) void main_thread_entry(void* arg) {
    (void)arg;
    /* Compute mode never reaches the game loop. After the write it blocks for good on a queue that
       nothing sends to. */
    if (game_program_mode() == MODE_COMPUTE) {
        run_compute_mode();
        osCreateMesgQueue(&never_queue, never_messages, 1);
        for (;;) {
            osRecvMesg(&never_queue, 0, OS_MESG_BLOCK);
        }
    }
    game_loop();
}
