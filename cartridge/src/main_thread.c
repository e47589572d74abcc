/* The main thread: the compute mode, or the game's frame loop. */
#include "compute.h"
#include "game.h"

u32 game_program_mode(void);

static OSMesgQueue save_queue;
static OSMesg save_messages[1];
static OSMesgQueue never_queue;
static OSMesg never_messages[1];
static u32 compute_scratch[COMPUTE_SCRATCH_WORDS];
static u32 compute_result[COMPUTE_RESULT_WORDS] __attribute__((aligned(8)));

#define COMPUTE_ROUNDS 24

void run_compute_mode(void) {
    compute_workload(COMPUTE_ROUNDS, compute_scratch, compute_result);
    osEepromLongWrite(&save_queue, SAVE_BLOCK_COMPUTE, (u8*)compute_result, sizeof(compute_result));
}

AT(80244930) void main_thread_entry(void* arg) {
    (void)arg;
    osCreateMesgQueue(&save_queue, save_messages, 1);
    osCreateMesgQueue(&never_queue, never_messages, 1);
    if (game_program_mode() == MODE_COMPUTE) {
        run_compute_mode();
    }
    for (;;) {
        osRecvMesg(&never_queue, 0, OS_MESG_BLOCK);
    }
}
