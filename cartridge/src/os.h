/* The console OS calls this program makes, with the records they work on. The runtime
 * serves every call as a native: the linker places each name in the import area and
 * cartridge.json names the native that stands in for it. */
#ifndef CARTRIDGE_OS_H
#define CARTRIDGE_OS_H

typedef signed char s8;
typedef unsigned char u8;
typedef short s16;
typedef unsigned short u16;
typedef int s32;
typedef unsigned int u32;
typedef long long s64;
typedef unsigned long long u64;

typedef void* OSMesg;
typedef u64 OSTime;

typedef struct {
    u32 receive_waiters;
    u32 send_waiters;
    s32 valid_count;
    s32 first;
    s32 capacity;
    OSMesg* messages;
} OSMesgQueue;

/* The thread record: the OS keeps its bookkeeping and register context here. */
typedef struct {
    u8 bytes[0x1B0];
} __attribute__((aligned(8))) OSThread;

typedef struct {
    u64 record[4];
    OSMesgQueue* queue;
    OSMesg message;
} OSTimer;

typedef struct {
    u32 hdr;
    void* dram_address;
    u32 device_address;
    u32 size;
    u32 handle;
} OSIoMesg;

typedef struct {
    u32 type;
    u32 flags;
    u64* ucode_boot;
    u32 ucode_boot_size;
    u64* ucode;
    u32 ucode_size;
    u64* ucode_data;
    u32 ucode_data_size;
    u64* dram_stack;
    u32 dram_stack_size;
    u64* output_buff;
    u64* output_buff_size;
    u64* data_ptr;
    u32 data_size;
    u64* yield_data_ptr;
    u32 yield_data_size;
} OSTask;

typedef struct {
    u16 type;
    u8 status;
    u8 error;
} OSContStatus;

typedef struct {
    u16 button;
    s8 stick_x;
    s8 stick_y;
    u8 error;
} OSContPad;

typedef struct {
    u8 bytes[0x68];
} OSPfs;

#define OS_MESG_NOBLOCK 0
#define OS_MESG_BLOCK 1
#define OS_READ 0
#define OS_EVENT_SP 4
#define OS_EVENT_SI 5
#define OS_EVENT_DP 9
#define OS_EVENT_PRENMI 14
#define OS_TASK_GRAPHICS 1
#define OS_TASK_AUDIO 2
#define OS_CLOCK_RATE 62500000LL
#define OS_CPU_COUNTER (OS_CLOCK_RATE * 3 / 4)

#define K0_TO_PHYS(address) ((u32)(address) & 0x1FFFFFFF)

void osCreateThread(OSThread* thread, s32 id, void (*entry)(void*), void* arg, void* stack_top, s32 priority);
void osStartThread(OSThread* thread);
void osSetThreadPriority(OSThread* thread, s32 priority);
void osCreateMesgQueue(OSMesgQueue* queue, OSMesg* messages, s32 capacity);
s32 osSendMesg(OSMesgQueue* queue, OSMesg message, s32 flag);
s32 osRecvMesg(OSMesgQueue* queue, OSMesg* message, s32 flag);
void osSetEventMesg(u32 event, OSMesgQueue* queue, OSMesg message);
void osViSetEvent(OSMesgQueue* queue, OSMesg message, u32 retrace_count);
void osViSwapBuffer(void* framebuffer);
void* osViGetCurrentFramebuffer(void);
void osViBlack(u8 black);
s32 osSetTimer(OSTimer* timer, OSTime countdown, OSTime interval, OSMesgQueue* queue, OSMesg message);
OSTime osGetTime(void);
s32 osPiStartDma(OSIoMesg* request, s32 priority, s32 direction, u32 device_address, void* dram_address, u32 size,
                 OSMesgQueue* queue);
void osSpTaskStart(OSTask* task);
s32 osEepromLongWrite(OSMesgQueue* queue, u8 block, u8* buffer, s32 size);
s32 osEepromLongRead(OSMesgQueue* queue, u8 block, u8* buffer, s32 size);
s32 osEepromWrite(OSMesgQueue* queue, u8 block, u8* buffer);
s32 osEepromRead(OSMesgQueue* queue, u8 block, u8* buffer);
s32 osContInit(OSMesgQueue* queue, u8* pattern, OSContStatus* status);
s32 osContStartQuery(OSMesgQueue* queue);
void osContGetQuery(OSContStatus* status);
s32 osContStartReadData(OSMesgQueue* queue);
void osContGetReadData(OSContPad* pads);
s32 osMotorInit(OSMesgQueue* queue, OSPfs* pfs, s32 channel);
s32 osMotorStart(OSPfs* pfs);
s32 osMotorStop(OSPfs* pfs);
s32 osAiSetFrequency(u32 frequency);
s32 osAiSetNextBuffer(void* buffer, u32 size);
u32 osAiGetLength(void);
/* Makes the functions of the code copied from image offset `rom` to `vram` known to the
 * host, as the console's instruction cache would see them. */
void osLoadCode(u32 rom, u32 vram, u32 size);
/* Waits for one message from outside the game and lets the thread it wakes run: what the
 * idle thread does instead of spinning, which would hold the processor for good. */
void osIdleStep(void);

#endif
