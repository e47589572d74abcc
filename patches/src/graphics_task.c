/* Graphics tasks built in the game's task records and handed to the scheduler; a frame
 * built in the extended display-list buffer is marked in the game's own list. */
#include "patches.h"

typedef struct {
    u32 next;              /* +0x00 */
    u32 state;
    u32 flags;             /* +0x08 */
    u32 framebuffer;       /* +0x0C */
    u32 type;              /* +0x10 */
    u32 task_flags;
    u32 ucode_boot;
    u32 ucode_boot_size;
    u32 ucode;             /* +0x20 */
    u32 ucode_size;
    u32 ucode_data;
    u32 ucode_data_size;
    u32 dram_stack;        /* +0x30 */
    u32 dram_stack_size;
    u32 output_buffer;
    u32 output_buffer_end;
    u32 data;              /* +0x40 */
    u32 data_size;
    u32 yield_buffer;
    u32 yield_buffer_size;
    u32 submitter_word;    /* +0x50 */
    u32 done_queue;
    u32 done_message;
} GraphicsTask;

_Static_assert(__builtin_offsetof(GraphicsTask, done_message) == 0x58, "task layout");

#define TASK_SLOT_BYTES 224
#define TASK_FRAME_BYTES 112
#define TASK_FLAGS 3
#define TASK_FLAG_LAST 0x40
#define TASK_TYPE_GRAPHICS 1
#define MICROCODE_TEXT_SIZE 0x1390
#define MICROCODE_DATA_SIZE 0x420
#define OUTPUT_BUFFER_SIZE 0xA000

extern u8 graphics_dram_stack[];
extern u8 graphics_yield_buffer[];
/* Patch memory: the queue that hears of finished graphics tasks. */
extern u8 graphics_done_queue[];
extern OSMesg graphics_done_messages[];
extern u8 graphics_done_queue_ready;

#define DONE_MESSAGES 8

/* Waits until the scheduler is done with the record: a record still in its lists must not
 * be filled and sent again. */
static void wait_for_record(GraphicsTask* task) {
    if (!graphics_done_queue_ready) {
        osCreateMesgQueue(graphics_done_queue, graphics_done_messages, DONE_MESSAGES);
        graphics_done_queue_ready = 1;
    }
    while (task->state != 0) {
        OSMesg done;
        osRecvMesg(graphics_done_queue, &done, OS_MESG_BLOCK);
        ((GraphicsTask*)done)->state = 0;
    }
}

/* An empty list (one dropped on overflow) sends no task. Each slot has a record per frame
 * index; a record is sent again only once the scheduler reported it finished. */
REPLACEMENT void patch_submit_graphics_task(u32* list, u32 count, u32 slot, u32 last, u32 tag) {
    const u32 f = frame_index;
    if (list[0] == DISPLAY_LIST_MARKER) {
        list[0] = 0;
        list = (u32*)(extended_display_lists + f * EXTENDED_DL_SIZE);
    }
    if (count == 0) {
        return;
    }
    graphics_task_busy[slot] = 1;
    GraphicsTask* task = (GraphicsTask*)(graphics_tasks + slot * TASK_SLOT_BYTES + f * TASK_FRAME_BYTES);
    wait_for_record(task);
    task->state = 1;
    task->next = 0;
    task->flags = (last & 0xFF) != 0 ? TASK_FLAGS | TASK_FLAG_LAST : TASK_FLAGS;
    task->framebuffer = FRAMEBUFFER_BASE + f * FRAMEBUFFER_BYTES;
    task->type = TASK_TYPE_GRAPHICS;
    task->task_flags = slot == 4 ? 2 : 0;
    task->ucode_boot = 0;
    task->ucode_boot_size = 0;
    task->ucode = graphics_microcode_texts[slot];
    task->ucode_size = MICROCODE_TEXT_SIZE;
    task->ucode_data = graphics_microcode_datas[slot];
    task->ucode_data_size = MICROCODE_DATA_SIZE;
    task->dram_stack = (u32)graphics_dram_stack;
    task->dram_stack_size = 0x400;
    task->output_buffer = graphics_output_buffer;
    task->output_buffer_end = graphics_output_buffer + OUTPUT_BUFFER_SIZE;
    task->data = (u32)list;
    task->data_size = count * 8;
    task->yield_buffer = (u32)graphics_yield_buffer;
    task->yield_buffer_size = 0x900;
    task->submitter_word = tag;
    task->done_queue = (u32)graphics_done_queue;
    task->done_message = (u32)task;
    osSendMesg(scheduler, task, OS_MESG_BLOCK);
}
