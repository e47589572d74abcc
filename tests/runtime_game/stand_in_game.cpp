/*
 * A small guest program the runtime boots through `game_entry`. Its entry routine starts a main
 * thread at a guest address that `boot_hook` maps to `main_thread_entry`. That thread drives the
 * video, timer, cartridge, heap, task, controller and save natives in order, waiting on a queue
 * after each, and writes what it observes into the shared `report()`. `microcode_for` sends audio
 * tasks to a routine that counts them. Once done, the thread asks the runtime to exit and then
 * blocks for good.
 */
#include "stand_in_game.hpp"

#include "sorvane/events.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"
#include "stand_in_layout.hpp"
#include "tivra/cartridge.hpp"
#include "tivra/game_status.hpp"
#include "tivra/heap.hpp"
#include "tivra/os_natives.hpp"
#include "tivra/overlays.hpp"
#include "tivra/saves.hpp"
#include "tivra/start.hpp"

#include <initializer_list>

namespace stand_in {

namespace {

using sorvane::load_word;
using sorvane::store_word;

// Console addresses of the game's records.
constexpr uint32_t main_function = 0x80001100u;
constexpr uint32_t idle_function = 0x80001200u;
constexpr uint32_t boot_stack = 0x80300000u;
constexpr uint32_t main_thread = 0x80200000u;
constexpr uint32_t idle_thread = 0x80200200u;
constexpr uint32_t main_stack = 0x80220000u;
constexpr uint32_t idle_stack = 0x80210000u;
constexpr uint32_t timer = 0x80240000u;
constexpr uint32_t gfx_task = 0x80250010u; // its flags word lies 8 bytes before it
constexpr uint32_t audio_task = 0x80250110u;
constexpr uint32_t display_list = 0x80260000u;
constexpr uint32_t dma_buffer = 0x80270000u;
constexpr uint32_t pads = 0x80280100u;
constexpr uint32_t pattern = 0x80280200u;
constexpr uint32_t statuses = 0x80280300u;
constexpr uint32_t eeprom_source = 0x80290000u;
constexpr uint32_t received = 0x802A0000u;

// Queue records sit 0x200 apart, e.g. `queue(2)` is 0x80230400; each one's message buffer starts
// 0x100 past it.
constexpr uint32_t queue(uint32_t index) {
    return 0x80230000u + index * 0x200u;
}
// The loop in `main_thread_entry` creates ViQueue through NeverQueue, so a new queue added after
// NeverQueue would never be created.
enum Queue : uint32_t { ViQueue, TimerQueue, DmaQueue, SpQueue, ControllerQueue, NeverQueue };

// Calls a native as translated code does: a0-a3 in registers, the rest from sp + 16.
uint32_t call(tivra_func_t* native, uint8_t* rdram, tivra_context* ctx, std::initializer_list<uint32_t> args) {
    // The first four arguments go to r4-r7, sign-extended from 32 bits. Later ones are stored at
    // sp + 16 + 4·(index − 4): the fifth at sp + 16, the eighth at sp + 28. Stack arguments need
    // r29 to be set first.
    gpr* registers[] = {&ctx->r4, &ctx->r5, &ctx->r6, &ctx->r7};
    uint32_t index = 0;
    for (uint32_t value : args) {
        if (index < 4) {
            *registers[index] = static_cast<gpr>(static_cast<int32_t>(value));
        } else {
            store_word(rdram, static_cast<uint32_t>(ctx->r29) + 16 + 4 * (index - 4), value);
        }
        index++;
    }
    // Zeroed so a native that leaves r2 untouched reads as returning 0.
    ctx->r2 = 0;
    native(rdram, ctx);
    return static_cast<uint32_t>(ctx->r2);
}

// The test expects no failures, so any non-zero result from a checked native fails it.
void expect_zero(uint32_t result) {
    if (result != 0) {
        report().native_failures++;
    }
}

// Blocks until a message arrives, then returns the word the native stored at `received`.
uint32_t receive(uint8_t* rdram, tivra_context* ctx, Queue index) {
    expect_zero(call(osRecvMesg_tivra, rdram, ctx, {queue(index), received, sorvane::mesg_block}));
    return load_word(rdram, received);
}

TIVRA_FUNC void idle_thread_entry(uint8_t* rdram, tivra_context*) {
    sorvane::run_idle_loop(rdram);
}

TIVRA_FUNC void main_thread_entry(uint8_t* rdram, tivra_context* ctx) {
    GameReport& out = report();
    out.boot_segment_word = load_word(rdram, entry_address);
    out.tv_type = load_word(rdram, 0x80000300u);
    out.memory_size = load_word(rdram, 0x80000318u);
    out.memory_size_native = call(osGetMemSize_tivra, rdram, ctx, {});
    // Each queue holds 8 messages in its own buffer.
    for (uint32_t index = ViQueue; index <= NeverQueue; index++) {
        call(osCreateMesgQueue_tivra, rdram, ctx, {queue(index), queue(index) + 0x100, 8});
    }
    call(osCreateThread_tivra, rdram, ctx, {idle_thread, 1, idle_function, 0, idle_stack, 0});
    call(osStartThread_tivra, rdram, ctx, {idle_thread});

    // Video: three retraces.
    call(osSetViEvent_tivra, rdram, ctx, {queue(ViQueue), 0x56, 1});
    // Only messages equal to 0x56 count; the test expects all three.
    for (int frame = 0; frame < 3; frame++) {
        out.vi_messages += receive(rdram, ctx, ViQueue) == 0x56 ? 1 : 0;
    }

    // A one-shot timer of about a millisecond.
    expect_zero(call(osSetTimer_tivra, rdram, ctx, {timer, 0, 0, 46875, 0, 0, queue(TimerQueue), 0x71}));
    out.timer_message = receive(rdram, ctx, TimerQueue);

    // A cartridge transfer of the payload.
    expect_zero(call(osPiDmaStart_tivra, rdram, ctx,
                     {0, 0, 0, dma_payload_offset, dma_buffer, dma_payload_size, queue(DmaQueue)}));
    receive(rdram, ctx, DmaQueue);
    for (uint32_t i = 0; i < dma_payload_size; i++) {
        out.dma_bytes.push_back(sorvane::load_byte(rdram, dma_buffer + i));
    }

    // The guest heap.
    out.first_allocation = call(tivra_alloc, rdram, ctx, {100});
    out.second_allocation = call(tivra_alloc, rdram, ctx, {40});
    call(tivra_free, rdram, ctx, {out.first_allocation});
    call(tivra_free, rdram, ctx, {out.second_allocation});
    out.after_free_allocation = call(tivra_alloc, rdram, ctx, {100});

    // One graphics task with a display list, then one audio task.
    call(osSetEventMesg_tivra, rdram, ctx, {sorvane::event_kind::sp_task, queue(SpQueue), 0x44});
    // The task and its flags word are cleared so unset fields read as zero.
    store_word(rdram, gfx_task - 8, 0);
    auto* gfx = reinterpret_cast<sorvane::OSTask*>(sorvane::host_address(rdram, gfx_task));
    *gfx = {};
    gfx->type = sorvane::task_type_graphics;
    gfx->data_ptr = display_list;
    gfx->data_size = 8;
    store_word(rdram, display_list, 0xDF000000u); // end of display list
    // Waiting for the SP event after each task means the audio task starts only after the graphics
    // task finished.
    call(osSpTaskStart_tivra, rdram, ctx, {gfx_task});
    receive(rdram, ctx, SpQueue);
    store_word(rdram, audio_task - 8, 0);
    auto* audio = reinterpret_cast<sorvane::OSTask*>(sorvane::host_address(rdram, audio_task));
    *audio = {};
    audio->type = sorvane::task_type_audio;
    audio->ucode = 0x80002000u;
    audio->ucode_data = 0x80003000u;
    call(osSpTaskStart_tivra, rdram, ctx, {audio_task});
    receive(rdram, ctx, SpQueue);

    // Controllers.
    call(osSetEventMesg_tivra, rdram, ctx, {sorvane::event_kind::controller, queue(ControllerQueue), 0x55});
    expect_zero(call(osControllerInit_tivra, rdram, ctx, {queue(ControllerQueue), pattern, statuses}));
    expect_zero(call(osControllerStartRead_tivra, rdram, ctx, {queue(ControllerQueue)}));
    receive(rdram, ctx, ControllerQueue);
    call(osControllerGetReadData_tivra, rdram, ctx, {pads});
    // The first halfword of the pad data; `get_input` in the test gives 0x9000 for controller 0.
    out.buttons = sorvane::load_half(rdram, pads);

    // The save.
    for (uint32_t i = 0; i < 16; i++) {
        sorvane::store_byte(rdram, eeprom_source + i, eeprom_byte(i));
    }
    expect_zero(call(osEepromLongWrite_tivra, rdram, ctx, {queue(ControllerQueue), eeprom_block, eeprom_source, 16}));

    // Set before the exit request. The wait on NeverQueue, where nothing is ever sent, keeps this
    // thread from returning while the runtime shuts down.
    out.finished = true;
    tivra::request_exit();
    receive(rdram, ctx, NeverQueue);
}

// The boot code: the main thread runs at once; it starts the rest.
TIVRA_FUNC void entry_routine(uint8_t* rdram, tivra_context* ctx) {
    // Gives `call` a stack for arguments beyond four before any native runs.
    ctx->r29 = static_cast<gpr>(static_cast<int32_t>(boot_stack));
    call(osCreateThread_tivra, rdram, ctx, {main_thread, 3, main_function, 0, main_stack, 10});
    call(osStartThread_tivra, rdram, ctx, {main_thread});
}

// Binds the two thread entry addresses to native functions, so starting a thread at them runs this
// code.
void boot_hook(uint8_t*, tivra_context*) {
    tivra::overlays::add_loaded_function(main_function, main_thread_entry);
    tivra::overlays::add_loaded_function(idle_function, idle_thread_entry);
}

// Counts each audio task and reports it finished; the test expects one.
uint32_t audio_microcode(uint8_t*, uint32_t) {
    report().audio_tasks++;
    return tivra::rsp::exit_reason_done;
}

} // namespace

GameReport& report() {
    static GameReport instance;
    return instance;
}

tivra::GameEntry game_entry(uint64_t image_digest) {
    tivra::GameEntry game{};
    game.image_digest = image_digest;
    game.header_name = header_name;
    game.display_name = "Tessark stand-in";
    game.game_id = game_id;
    game.mod_game_id = "standin";
    game.save_type = tivra::SaveType::Eeprom4K;
    game.entry_address = static_cast<int32_t>(entry_address);
    game.entry_routine = entry_routine;
    game.boot_hook = boot_hook;
    return game;
}

// Graphics tasks get no microcode function.
tivra::rsp::MicrocodeFunction microcode_for(const sorvane::OSTask* task) {
    return task->type == sorvane::task_type_audio ? audio_microcode : nullptr;
}

} // namespace stand_in
