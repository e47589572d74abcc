/* Start-up, the hardware polls and the per-frame rumble: the idle thread waits in the
 * runtime's idle step instead of spinning, the cartridge copy goes through the runtime, the
 * device polls answer at once and rumble goes to the host controller. */
#include "patches.h"

extern u8 idle_thread[];
extern u8 idle_stack_top[];
extern u8 main_thread[];
extern u8 main_stack_top[];
extern u8 main_thread_entry[];

#define THREAD_IDLE 1
#define THREAD_MAIN 3
#define PRIORITY_START 10
#define RUMBLE_LEVEL_MIN 6
#define RUMBLE_MODE_BIT 4

void patch_idle_thread(void* arg);

/* After boot: the idle thread, whose entry is the patch's own. */
REPLACEMENT void patch_after_boot(void) {
    osCreateThread(idle_thread, THREAD_IDLE, patch_idle_thread, 0, idle_stack_top, PRIORITY_START);
    osStartThread(idle_thread);
}

/* Starts the main thread, drops to the lowest priority and from then on only delivers
 * the messages host threads post, whenever every other game thread waits. */
REPLACEMENT void patch_idle_thread(void* arg) {
    osSetStatusBits(STATUS_CLEAR_FROZEN);
    tivra_os_noop_802D4560(150, 0x80314D80, 0x80314D98, 194);
    osCreateThread(main_thread, THREAD_MAIN, main_thread_entry, arg, main_stack_top, PRIORITY_START);
    osStartThread(main_thread);
    osSetThreadPriority(0, 0);
    for (;;) {
        tivra_idle_step();
    }
}

/* The copy is done when the native returns, so the busy poll never has to wait. */
REPLACEMENT void patch_cartridge_read(u32 unused, u32 offset, void* destination, u32 size) {
    tivra_rom_read(unused, offset, destination, size);
}

REPLACEMENT s32 patch_cartridge_busy(void) { return 0; }

/* The host's controllers need no query of the serial bus: it went through. */
REPLACEMENT s32 patch_serial_query(void* queue) {
    (void)queue;
    return 0;
}

/* Once per frame: rumble while the level is high and the mode allows it, stopped on any
 * other frame; the frame timers count down. */
REPLACEMENT void patch_rumble_update(void) {
    if (rumble_level >= RUMBLE_LEVEL_MIN && (game_mode_low_byte & RUMBLE_MODE_BIT)) {
        tivra_rumble_start();
    } else {
        tivra_rumble_stop();
    }
    for (u32 i = 0; i < sizeof(frame_timers); i++) {
        if (frame_timers[i] != 0) {
            frame_timers[i]--;
        }
    }
}
