/*
 * Runs one scheduler thread that feeds the RSP and the display processor one task at a time. The
 * SP-done, DP-done, pre-reset and retrace interrupts arrive as message values on sc->queue. Any
 * other message on that queue is a graphics task pointer from submit_graphics_task. Audio tasks
 * come through command_queue and are moved to audio_list at each retrace. After every message,
 * scheduler_dispatch starts the next task only while rsp_task is empty.
 */
#include "scheduler.h"

#include "game.h"

extern u8 graphics_microcode_text[];
extern u8 graphics_microcode_data[];

#define GRAPHICS_MICROCODE_TEXT_SIZE 0x1390
#define GRAPHICS_MICROCODE_DATA_SIZE 0x420

/* The microcode of each graphics task slot, where the game keeps it. */
#define GRAPHICS_SLOTS 6
extern u8* graphics_microcode_texts[GRAPHICS_SLOTS];
extern u8* graphics_microcode_datas[GRAPHICS_SLOTS];

static u64 scheduler_stack[0x400];
static u64 graphics_yield_buffer[0x180];
static u64 graphics_dram_stack[0x80];
/* Two task records are used alternately by slot parity. A state of 1 marks a record that was
   handed to the scheduler and has not yet come back through graphics_done_queue. */
static SchedTask graphics_tasks[2];
static OSMesgQueue graphics_done_queue;
static OSMesg graphics_done_messages[4];

/* Walks the next links through a pointer-to-pointer, so an empty list and a non-empty one take the
   same path and tasks keep their arrival order. */
static void append(SchedTask** list, SchedTask* task) {
    task->next = 0;
    while (*list != 0) {
        list = &(*list)->next;
    }
    *list = task;
}

/* A task without a done queue ends silently, and the send never blocks the scheduler thread. */
static void finish(SchedTask* task) {
    if (task->done_queue != 0) {
        osSendMesg(task->done_queue, task->done_message, OS_MESG_NOBLOCK);
    }
}

AT(80270D20) void scheduler_create(Scheduler* sc, s32 priority) {
    for (u32 slot = 0; slot < GRAPHICS_SLOTS; slot++) {
        graphics_microcode_texts[slot] = graphics_microcode_text;
        graphics_microcode_datas[slot] = graphics_microcode_data;
    }
    osCreateMesgQueue(&sc->queue, sc->queue_messages, 16);
    osCreateMesgQueue(&sc->command_queue, sc->command_messages, 8);
    osCreateMesgQueue(&graphics_done_queue, graphics_done_messages, 4);
    /* Unmatched messages are treated as task pointers, so these message values must differ from
       every task address. */
    osSetEventMesg(OS_EVENT_SP, &sc->queue, (OSMesg)SCHED_MSG_RSP_DONE);
    osSetEventMesg(OS_EVENT_DP, &sc->queue, (OSMesg)SCHED_MSG_RDP_DONE);
    osSetEventMesg(OS_EVENT_PRENMI, &sc->queue, (OSMesg)SCHED_MSG_PRE_RESET);
    osViSetEvent(&sc->queue, (OSMesg)SCHED_MSG_RETRACE, 1);
    /* The stack grows downward, so the thread is given the end of scheduler_stack. */
    osCreateThread(&sc->thread, THREAD_SCHEDULER, scheduler_thread, sc, scheduler_stack + 0x400, priority);
    osStartThread(&sc->thread);
}

AT(80270E50) void scheduler_add_client(Scheduler* sc, SchedClient* client, OSMesgQueue* queue, u32 word, u32 kind) {
    client->queue = queue;
    client->word = word;
    client->kind = kind;
    /* New clients are pushed at the head, so the client added last is notified first. */
    client->next = sc->clients;
    sc->clients = client;
}

AT(80270F7C) void scheduler_thread(void* arg) {
    Scheduler* sc = arg;
    for (;;) {
        OSMesg message;
        osRecvMesg(&sc->queue, &message, OS_MESG_BLOCK);
        const u32 value = (u32)message;
        if (value == SCHED_MSG_RETRACE) {
            scheduler_retrace(sc);
        } else if (value == SCHED_MSG_RSP_DONE) {
            SchedTask* task = sc->rsp_task;
            sc->rsp_task = 0;
            /* A swap task still owes display-processor work, so it waits in rdp_task for RDP_DONE;
               every other task ends here. */
            if (task != 0 && task->list.type == OS_TASK_GRAPHICS && (task->flags & SCHED_TASK_SWAP)) {
                sc->rdp_task = task;
            } else if (task != 0) {
                finish(task);
            }
        } else if (value == SCHED_MSG_RDP_DONE) {
            SchedTask* task = sc->rdp_task;
            sc->rdp_task = 0;
            if (task != 0) {
                osViSwapBuffer(task->framebuffer);
                /* Records when the frame was shown. */
                sc->last_release = osGetTime();
                finish(task);
            }
        } else if (value == SCHED_MSG_PRE_RESET) {
            /* A reset comes: the clients stop their work and the picture goes black. */
            for (SchedClient* client = sc->clients; client != 0; client = client->next) {
                /* Forwards the pre-reset message itself to every client, whatever its kind. */
                osSendMesg(client->queue, message, OS_MESG_NOBLOCK);
            }
            video_black(1);
        } else {
            append(&sc->graphics_list, (SchedTask*)message);
        }
        scheduler_dispatch(sc);
    }
}

/* The next task to run, taken off its list: audio first, then graphics once the display
 * processor finished the frame before; none while the RSP is busy. */
static __attribute__((noinline)) SchedTask* take_next_task(Scheduler* sc) {
    /* While audio_list holds any task, graphics is not considered. A graphics task also waits
       while rdp_task is set, so at most one frame is on the display processor at a time. */
    SchedTask** list = sc->audio_list != 0 ? &sc->audio_list : &sc->graphics_list;
    if (sc->rsp_task != 0 || *list == 0 || (list == &sc->graphics_list && sc->rdp_task != 0)) {
        return 0;
    }
    SchedTask* task = *list;
    *list = task->next;
    return task;
}

AT(802712FC) void scheduler_dispatch(Scheduler* sc) {
    if (sc->rsp_task == 0) {
        scheduler_start_next(sc, 0);
    }
}

AT(80271358) void scheduler_retrace(Scheduler* sc) {
    sc->retrace_count++;
    sc->frame_count++;
    OSMesg message;
    /* osRecvMesg returns 0 for each message taken and -1 once the queue is empty, so this drains
       without blocking. */
    while (osRecvMesg(&sc->command_queue, &message, OS_MESG_NOBLOCK) == 0) {
        append(&sc->audio_list, (SchedTask*)message);
    }
    for (SchedClient* client = sc->clients; client != 0; client = client->next) {
        if (client->kind == SCHED_CLIENT_RETRACE) {
            osSendMesg(client->queue, (OSMesg)SCHED_MSG_RETRACE, OS_MESG_NOBLOCK);
        }
    }
    /* Retrace counts 2, 4 and 6 send an audio frame; counts 1, 3 and 5 do not. */
    if ((sc->retrace_count & 1) == 0) {
        osSendMesg(&audio_thread_queue, (OSMesg)AUDIO_MSG_FRAME, OS_MESG_NOBLOCK);
    }
}

AT(80271CE4) void scheduler_start_next(Scheduler* sc, u32 unused) {
    (void)unused;
    SchedTask* task = take_next_task(sc);
    if (task != 0) {
        sc->rsp_task = task;
        osSpTaskStart(&task->list);
    }
}

extern u32 video_black_state;

AT(802D4A50) void video_black(s32 black) {
    /* Any nonzero argument is stored as 1, for example 5 becomes 1. */
    video_black_state = black != 0;
    osViBlack((u8)video_black_state);
}

/* Waits until the task of `slot` is free again, then fills it and hands it over. */
AT(80284E54) void submit_graphics_task(u64* list, u32 count, u32 slot, u32 last, u32 tag) {
    /* Slot 3, for example, uses graphics_tasks[1] and the framebuffer at offset FRAMEBUFFER_BYTES. */
    SchedTask* task = &graphics_tasks[slot & 1];
    /* Each completion message clears the state of whichever task it names, so the other record may
       be freed first; the loop keeps waiting until this record is free. */
    while (task->state != 0) {
        OSMesg done;
        osRecvMesg(&graphics_done_queue, &done, OS_MESG_BLOCK);
        ((SchedTask*)done)->state = 0;
    }
    task->state = 1;
    task->flags = last ? SCHED_TASK_SWAP : 0;
    task->framebuffer = framebuffers + (slot & 1) * FRAMEBUFFER_BYTES;
    task->list.type = OS_TASK_GRAPHICS;
    task->list.flags = 0;
    task->list.ucode_boot = 0;
    task->list.ucode_boot_size = 0;
    task->list.ucode = (u64*)graphics_microcode_text;
    task->list.ucode_size = GRAPHICS_MICROCODE_TEXT_SIZE;
    task->list.ucode_data = (u64*)graphics_microcode_data;
    task->list.ucode_data_size = GRAPHICS_MICROCODE_DATA_SIZE;
    task->list.dram_stack = graphics_dram_stack;
    task->list.dram_stack_size = sizeof(graphics_dram_stack);
    task->list.output_buff = 0;
    task->list.output_buff_size = 0;
    task->list.data_ptr = list;
    /* Each display-list command is 8 bytes, so 100 commands give a data_size of 800. */
    task->list.data_size = count * 8;
    task->list.yield_data_ptr = graphics_yield_buffer;
    task->list.yield_data_size = sizeof(graphics_yield_buffer);
    task->submitter_word = tag;
    task->done_queue = &graphics_done_queue;
    /* The task's own address is its completion message, which the wait loop above uses to clear
       its state. */
    task->done_message = task;
    osSendMesg(&scheduler.queue, task, OS_MESG_BLOCK);
}
