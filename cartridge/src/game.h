/* What the program's parts share: the game's fixed records, the threads' priorities and
 * the routines one part calls in another. */
#ifndef CARTRIDGE_GAME_H
#define CARTRIDGE_GAME_H

#include "os.h"

/* Places a routine at the game's address of it (see cartridge.ld). */
#define AT(address) __attribute__((section(".text.at_" #address), noinline, used))

#define SCREEN_WIDTH 320
#define SCREEN_HEIGHT 240
#define FRAMEBUFFER_BYTES (SCREEN_WIDTH * SCREEN_HEIGHT * 2)
#define GRAPHICS_BUFFER_STRIDE 0x21498
#define FRAME_LIST_OFFSET 0x48B0

/* The byte at this image offset chooses the mode: 0 plays, 1 runs the compute workload. */
#define MODE_BYTE_OFFSET 0x34
#define MODE_COMPUTE 1

/* EEPROM blocks: the player record from block 0, the compute result from block 48. */
#define SAVE_BLOCK_RECORD 0
#define SAVE_BLOCK_COMPUTE 48

enum {
    THREAD_IDLE = 1,
    THREAD_SAVE = 2,
    THREAD_MAIN = 3,
    THREAD_AUDIO = 4,
    THREAD_SCHEDULER = 5,
};

extern OSThread idle_thread;
extern u8 idle_stack_top[];
extern OSThread main_thread;
extern u8 main_stack_top[];
extern u8 framebuffers[];
extern u8 graphics_buffers[];
extern u8 frame_index;
extern u32 game_mode[2];
extern u8 frame_timers[80];
extern u8 rumble_level;

/* The game's debug print. */
void debug_print(const char* format, ...);
/* Boot: cartridge read (the first argument is not read) and its busy poll. */
void cartridge_read(u32 unused, u32 offset, void* destination, u32 size);
s32 cartridge_busy(void);
void after_boot(void);
void idle_thread_entry(void* arg);
void main_thread_entry(void* arg);

/* Asks the serial bus which controllers answer; 0 once the query went through. */
s32 serial_query(OSMesgQueue* queue);
/* Blanks the picture (non-zero) or shows it again. */
void video_black(s32 black);

/* Compute mode. */
void run_compute_mode(void);

#endif
