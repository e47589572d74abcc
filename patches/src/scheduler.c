/* The scheduler's thread body and retrace handler: a display processor's end that arrives
 * while the last frame handed over is not yet on screen waits for the retrace that shows
 * it, and the audio thread is told to build a frame on every second retrace. */
#include "patches.h"

typedef struct SchedTask {
    struct SchedTask* next; /* +0x00 */
    u32 state;
    u32 flags;              /* +0x08 */
    u32 framebuffer;        /* +0x0C */
    u32 type;               /* +0x10 */
    u32 list_words[11];
    u32 data;               /* +0x40 */
    u32 data_size;          /* +0x44 */
    u32 yield_words[2];
    u32 submitter_word;     /* +0x50 */
    void* done_queue;       /* +0x54 */
    OSMesg done_message;    /* +0x58 */
} SchedTask;

typedef struct SchedClient {
    struct SchedClient* next;
    void* queue;
    u32 word;
    u32 kind;
} SchedClient;

typedef struct {
    u8 queue[0x58];         /* +0x000: interrupt messages and graphics tasks */
    u8 command_queue[8];    /* +0x058: audio tasks */
    s32 command_count;      /* +0x060: messages waiting in the command queue */
    u8 reserved[0x1FC];
    SchedClient* clients;   /* +0x260 */
    SchedTask* audio_list;  /* +0x264 */
    SchedTask* graphics_list;
    u32 reserved2[2];
    SchedTask* rsp_task;    /* +0x274 */
    SchedTask* rdp_task;    /* +0x278 */
    u32 reserved3;
    u32 frame_count;        /* +0x280 */
    u32 retrace_count;      /* +0x284 */
    u64 last_release;       /* +0x288 */
} Scheduler;

_Static_assert(__builtin_offsetof(Scheduler, command_count) == 0x60, "scheduler layout");
_Static_assert(__builtin_offsetof(Scheduler, clients) == 0x260, "scheduler layout");
_Static_assert(__builtin_offsetof(Scheduler, last_release) == 0x288, "scheduler layout");
_Static_assert(__builtin_offsetof(SchedTask, done_queue) == 0x54, "task layout");

#define MSG_RETRACE 666
#define MSG_RSP_DONE 667
#define MSG_RDP_DONE 668
#define MSG_PRE_RESET 669
#define MSG_NONE 670
#define MSG_FORWARD 671
#define MSG_CPU_FAULT 672
#define CLIENT_RETRACE 3
#define AUDIO_MSG_FRAME ((OSMesg)5)
#define TASK_TYPE_GRAPHICS 1
#define TASK_FLAG_LAST 0x40
#define STATUS_FROZEN 2
#define STATUS_SET_FROZEN 8
#define SNAPSHOT_RETRACES 480

/* Game words of the hand-over and its statistics (patch_game.ld). */
extern SchedTask* waiting_swap_task;
extern u32 swap_retrace[2];
extern u64 last_retrace_time;
extern u64 task_time;
extern u32 task_count;
extern u64 task_time_snapshot;
extern u32 task_count_snapshot;
extern u32 snapshot_retraces;
extern u32 reset_announced;
extern void* forward_queue;
extern OSMesg forward_message;
extern u8 frame_count_paused;
extern u8 audio_thread_queue[];
/* Patch variables (patches.ld). */
extern u8 rdp_done_deferred;
extern u32 audio_parity;

/* The game's dispatcher: takes the next task off its list and starts it. */
void game_start_next_task(Scheduler* sc, u32 unused);
void game_video_black(s32 black);

void patch_retrace(Scheduler* sc);
void patch_dispatch(Scheduler* sc);

static void complete(SchedTask* task) {
    if (task->done_queue != 0) {
        osSendMesg(task->done_queue, task->done_message, OS_MESG_NOBLOCK);
    }
}

static void append(SchedTask** list, SchedTask* task) {
    task->next = 0;
    while (*list != 0) {
        list = &(*list)->next;
    }
    *list = task;
}

/* The RSP finished: a frame's last graphics task goes on to the display processor. */
static void rsp_done(Scheduler* sc) {
    SchedTask* task = sc->rsp_task;
    sc->rsp_task = 0;
    if (task != 0 && task->type == TASK_TYPE_GRAPHICS && (task->flags & TASK_FLAG_LAST)) {
        sc->rdp_task = task;
    } else if (task != 0) {
        complete(task);
    }
}

/* The display processor finished: its frame is handed over and the display processor
 * frozen until the frame is on screen. */
static void rdp_done(Scheduler* sc) {
    SchedTask* task = sc->rdp_task;
    sc->rdp_task = 0;
    if (task != 0) {
        osSetNextFramebuffer((void*)task->framebuffer);
        osSetStatusBits(STATUS_SET_FROZEN);
        complete(task);
    }
}

static void send_to_clients(Scheduler* sc, OSMesg message, s32 retrace_only) {
    for (SchedClient* client = sc->clients; client != 0; client = client->next) {
        if (!retrace_only || client->kind == CLIENT_RETRACE) {
            osSendMesg(client->queue, message, OS_MESG_NOBLOCK);
        }
    }
}

static void idle_for_good(void) {
    for (;;) {
        tivra_idle_step();
    }
}

REPLACEMENT void patch_scheduler_thread(Scheduler* sc) {
    for (;;) {
        OSMesg message;
        osRecvMesg(sc->queue, &message, OS_MESG_BLOCK);
        switch ((u32)message) {
        case MSG_RETRACE:
            if (++snapshot_retraces % SNAPSHOT_RETRACES == 0) {
                task_time_snapshot = task_time;
                task_count_snapshot = task_count;
            }
            patch_retrace(sc);
            if (rdp_done_deferred && !(osGetStatusBits() & STATUS_FROZEN)) {
                rdp_done_deferred = 0;
                rdp_done(sc);
            }
            if (audio_parity % 2 == 0) {
                osSendMesg(audio_thread_queue, AUDIO_MSG_FRAME, OS_MESG_NOBLOCK);
            }
            audio_parity++;
            break;
        case MSG_RSP_DONE: rsp_done(sc); break;
        case MSG_RDP_DONE:
            if (osGetStatusBits() & STATUS_FROZEN) {
                rdp_done_deferred = 1;
            } else {
                rdp_done(sc);
            }
            break;
        case MSG_PRE_RESET:
            send_to_clients(sc, (OSMesg)MSG_PRE_RESET, 0);
            reset_announced = 1;
            game_video_black(1);
            patch_print("%x\n", osGetStatusBits());
            osSetStatusBits(STATUS_CLEAR_FROZEN);
            patch_print("%x\n", osGetStatusBits());
            idle_for_good();
            break;
        case MSG_NONE: break;
        case MSG_FORWARD: osSendMesg(forward_queue, forward_message, OS_MESG_BLOCK); break;
        case MSG_CPU_FAULT:
            patch_print(" *** CPU FAULT *** - UNFREEZING RDP?\n");
            while (osGetCurrentFramebuffer() != osGetNextFramebuffer()) {
            }
            osSetStatusBits(STATUS_CLEAR_FROZEN);
            idle_for_good();
            break;
        default: append(&sc->graphics_list, (SchedTask*)message); break;
        }
        patch_dispatch(sc);
    }
}

/* Starts the next task unless the RSP is busy. */
REPLACEMENT ENDS_IN_GAME_CALL void patch_dispatch(Scheduler* sc) {
    if (sc->rsp_task == 0) {
        task_time = 0;
        game_start_next_task(sc, 0);
    }
}

REPLACEMENT void patch_retrace(Scheduler* sc) {
    sc->retrace_count++;
    if (!frame_count_paused) {
        sc->frame_count++;
    }
    last_retrace_time = osGetTime();
    SchedTask* waiting = waiting_swap_task;
    if (waiting != 0) {
        osSetNextFramebuffer((void*)waiting->framebuffer);
        swap_retrace[1] = swap_retrace[0];
        swap_retrace[0] = sc->retrace_count + 1;
        osSetStatusBits(STATUS_SET_FROZEN);
        complete(waiting);
        waiting_swap_task = 0;
    } else if (osGetCurrentFramebuffer() == osGetNextFramebuffer() && (osGetStatusBits() & STATUS_FROZEN)) {
        sc->last_release = osGetTime();
        osSetStatusBits(STATUS_CLEAR_FROZEN);
    }
    const s32 count = sc->command_count;
    for (s32 i = 0; i < count; i++) {
        SchedTask* task = 0;
        if (osRecvMesg(sc->command_queue, (OSMesg*)&task, OS_MESG_NOBLOCK) == -1) {
            PATCH_ASSERT_REPORT(osRecvMesg(&sc->cmdQ, (OSMesg *)&rspTask, OS_MESG_NOBLOCK) != -1);
            continue;
        }
        if (task->data_size != 0) {
            append(&sc->audio_list, task);
        } else {
            patch_print("WARNING: empty audio task received!\n");
            complete(task);
        }
    }
    send_to_clients(sc, (OSMesg)MSG_RETRACE, 1);
}
