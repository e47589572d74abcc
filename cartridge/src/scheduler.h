/* The game's scheduler: one thread that owns the RSP and the display processor, runs
 * audio tasks before graphics tasks, shows each finished frame and tells the other threads
 * when a retrace came. Records keep the game's layout. */
#ifndef CARTRIDGE_SCHEDULER_H
#define CARTRIDGE_SCHEDULER_H

#include "os.h"

#define SCHED_MSG_RETRACE 666
#define SCHED_MSG_RSP_DONE 667
#define SCHED_MSG_RDP_DONE 668
#define SCHED_MSG_PRE_RESET 669
#define SCHED_CLIENT_RETRACE 3
/* The audio thread builds one frame per this message, sent every second retrace. */
#define AUDIO_MSG_FRAME 5

/* Set in a task's flags when the display processor's end shows its framebuffer; the
 * runtime then reports the end of the display processor's work. */
#define SCHED_TASK_SWAP 0x40

typedef struct SchedTask {
    struct SchedTask* next; /* +0x00 */
    u32 state;
    u32 flags;              /* +0x08 */
    void* framebuffer;      /* +0x0C: shown when the task's display processor work ends */
    OSTask list;            /* +0x10 */
    u32 submitter_word;     /* +0x50 */
    OSMesgQueue* done_queue;
    OSMesg done_message;
} SchedTask;

typedef struct SchedClient {
    struct SchedClient* next;
    OSMesgQueue* queue;
    u32 word;
    u32 kind;
} SchedClient;

typedef struct {
    OSMesgQueue queue;          /* +0x000: interrupt messages and graphics tasks */
    OSMesg queue_messages[16];
    OSMesgQueue command_queue;  /* +0x058: audio tasks */
    OSMesg command_messages[8];
    OSThread thread;
    u8 reserved[0x20];
    SchedClient* clients;       /* +0x260 */
    SchedTask* audio_list;      /* +0x264 */
    SchedTask* graphics_list;   /* +0x268 */
    u32 reserved2[2];
    SchedTask* rsp_task;        /* +0x274 */
    SchedTask* rdp_task;        /* +0x278 */
    u32 reserved3;
    u32 frame_count;            /* +0x280 */
    u32 retrace_count;          /* +0x284 */
    u64 last_release;           /* +0x288 */
} Scheduler;

_Static_assert(__builtin_offsetof(Scheduler, command_queue) == 0x58, "scheduler layout");
_Static_assert(__builtin_offsetof(Scheduler, clients) == 0x260, "scheduler layout");
_Static_assert(__builtin_offsetof(Scheduler, rsp_task) == 0x274, "scheduler layout");
_Static_assert(__builtin_offsetof(Scheduler, last_release) == 0x288, "scheduler layout");
_Static_assert(__builtin_offsetof(SchedTask, list) == 0x10, "task layout");
_Static_assert(__builtin_offsetof(SchedTask, done_queue) == 0x54, "task layout");

extern Scheduler scheduler;
extern OSMesgQueue audio_thread_queue;

void scheduler_create(Scheduler* sc, s32 priority);
void scheduler_add_client(Scheduler* sc, SchedClient* client, OSMesgQueue* queue, u32 word, u32 kind);
void scheduler_thread(void* arg);
void scheduler_dispatch(Scheduler* sc);
void scheduler_start_next(Scheduler* sc, u32 unused);
void scheduler_retrace(Scheduler* sc);
/* Builds the graphics task of `slot` for the display list and sends it to the scheduler.
 * The last task of a frame shows the frame's framebuffer. */
void submit_graphics_task(u64* list, u32 count, u32 slot, u32 last, u32 tag);

#endif
