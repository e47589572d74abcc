/* Start-up: the boot routine, the cartridge read, the idle thread and the main thread's
 * start, at the game's addresses of them. */
#include "game.h"

static OSMesgQueue dma_queue;
static OSMesg dma_messages[1];
static OSIoMesg dma_request;
static volatile u32 dma_pending;
static u8 header_bytes[8] __attribute__((aligned(8)));
static u32 program_mode;

u32 game_program_mode(void) { return program_mode; }

/* The game's debug print: empty in the released game. */
AT(80220714) __attribute__((noipa)) void debug_print(const char* format, ...) { (void)format; }

/* Copies `size` bytes of the cartridge from `offset` to memory and waits for the copy. */
AT(80220E70) void cartridge_read(u32 unused, u32 offset, void* destination, u32 size) {
    (void)unused;
    dma_pending = 1;
    osPiStartDma(&dma_request, 0, OS_READ, offset, destination, size, &dma_queue);
    osRecvMesg(&dma_queue, 0, OS_MESG_BLOCK);
    dma_pending = 0;
}

AT(80220F50) s32 cartridge_busy(void) { return dma_pending; }

/* Runs once on the boot stack: reads the mode byte from the image header, then starts
 * the threads. */
AT(80220730) void boot_routine(void) {
    osCreateMesgQueue(&dma_queue, dma_messages, 1);
    cartridge_read(0, MODE_BYTE_OFFSET & ~7u, header_bytes, sizeof(header_bytes));
    while (cartridge_busy()) {
    }
    program_mode = header_bytes[MODE_BYTE_OFFSET & 7];
    debug_print("boot: mode %d read from cartridge offset 0x%x\n", program_mode, MODE_BYTE_OFFSET);
    after_boot();
}

AT(802447C0) void after_boot(void) {
    osCreateThread(&idle_thread, THREAD_IDLE, idle_thread_entry, 0, idle_stack_top, 10);
    osStartThread(&idle_thread);
}

AT(80244870) void idle_thread_entry(void* arg) {
    osCreateThread(&main_thread, THREAD_MAIN, main_thread_entry, arg, main_stack_top, 10);
    osStartThread(&main_thread);
    osSetThreadPriority(0, 0);
    for (;;) {
        osIdleStep();
    }
}
