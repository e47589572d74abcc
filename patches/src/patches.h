/* What the patch functions share: the console types, the game's records they work on at
 * the game's addresses, and the natives they reach through the import slots. */
#ifndef PATCHES_H
#define PATCHES_H

#include <stdarg.h>

typedef signed char s8;
typedef unsigned char u8;
typedef short s16;
typedef unsigned short u16;
typedef int s32;
typedef unsigned int u32;
typedef long long s64;
typedef unsigned long long u64;
typedef void* OSMesg;

/* Places a function at a fixed address of the patch image (see patches.ld). */
#define AT(address) __attribute__((section(".text.at_" #address), noinline, used))
/* The patch functions that take the place of game functions (the tables list them). */
#define REPLACEMENT __attribute__((section(".text.replacements"), noinline, used))
/* A patch whose last act is a call of the game: the call must not become a jump, which the
 * translation takes only within the image. */
#define ENDS_IN_GAME_CALL __attribute__((optimize("no-optimize-sibling-calls")))
/* New functions, placed before the fixed ones of the first section. */
#define NEW_FUNCTION __attribute__((section(".text.new"), noinline, used))

/* Game records at the game's addresses (patch_game.ld). */
extern u8 frame_index;
extern u8 rumble_level;
extern u8 game_mode_low_byte;
extern u8 frame_timers[80];
extern u8 graphics_buffers[];
extern u8 extended_display_lists[];
extern u8 scheduler[];
extern u8 graphics_task_busy[];
extern u8 graphics_tasks[];
extern u32 graphics_microcode_texts[];
extern u32 graphics_microcode_datas[];
extern u32 graphics_output_buffer;

#define GRAPHICS_BUFFER_STRIDE 0x21498
#define FRAME_LIST_OFFSET 0x48B0
#define EXTENDED_DL_SIZE 0x3A980
#define FRAMEBUFFER_BASE 0x80000400u
#define FRAMEBUFFER_BYTES 153600
#define DISPLAY_LIST_MARKER 0xCAFEBABEu

/* Import slots: natives of the runtime at fixed addresses (patches.json). */
void tivra_print(const char* text, u32 count);
void tivra_rom_read(u32 unused, u32 offset, void* destination, u32 size);
void tivra_load_overlays(u32 rom, u32 vram, u32 size);
s32 osEepromWrite(void* queue, u32 block, u8* buffer);
s32 osEepromRead(void* queue, u32 block, u8* buffer);
float tivra_get_bgm_volume(void);
float tivra_get_sfx_volume(void);
u32 osVirtualToPhysical(void* address);
s32 osQueueAudioBuffer(void* buffer, u32 bytes);
u32 osGetAudioBufferLength(void);
void tivra_rumble_start(void);
void tivra_rumble_stop(void);
void tivra_idle_step(void);
void tivra_os_noop_802D4560(u32 a, u32 b, u32 c, u32 d);
void osCreateThread(void* thread, s32 id, void* entry, void* arg, void* stack_top, s32 priority);
void osStartThread(void* thread);
void osSetThreadPriority(void* thread, s32 priority);
void osSetStatusBits(u32 request);
s32 osSendMesg(void* queue, OSMesg message, s32 flag);
s32 osRecvMesg(void* queue, OSMesg* message, s32 flag);
void osCreateMesgQueue(void* queue, OSMesg* messages, s32 capacity);
s32 osEepromLongWrite(void* queue, u32 block, u8* buffer, s32 size);
s32 osEepromLongRead(void* queue, u32 block, u8* buffer, s32 size);
u32 osGetStatusBits(void);
u64 osGetTime(void);
void* osGetCurrentFramebuffer(void);
void* osGetNextFramebuffer(void);
void osSetNextFramebuffer(void* framebuffer);

#define OS_MESG_NOBLOCK 0
#define OS_MESG_BLOCK 1
#define STATUS_CLEAR_FROZEN 4

/* The patches' formatted print to standard output. */
int patch_print(const char* format, ...);
int patch_format(s32 (*output)(void*, const char*, u32), void* arg, const char* format, va_list args);
s32 patch_print_callback(void* arg, const char* text, u32 length);

/* An assertion report: printed, and the caller goes on. */
#define PATCH_ASSERT_REPORT(condition) \
    patch_print("\n\a --- ASSERTION FAULT - %s - %s, line %d\n\n", #condition, __FILE__, __LINE__)

#endif
