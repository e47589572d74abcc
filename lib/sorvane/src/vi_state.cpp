// The game's video state, event registrations and display-list messages, and the work of one
// VI tick on them.
#include "event_state.hpp"

#include "sorvane/guest_memory.hpp"
#include "sorvane/message_queue.hpp"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace sorvane {

namespace {

// The console's 320 x 240 NTSC 16-bit mode, shown before the game starts.
constexpr uint32_t builtin_video_mode[20] = {
    0x02000000, 0x311E, 0x140, 0x03E52239, 0x20D, 0xC15, 0x0C150C15, 0x006C02EC, 0x200, 0,
    0x280, 0x400, 0x002501FF, 0x000E0204, 2, 0x280, 0x400, 0x002501FF, 0x000E0204, 2,
};
// Same value as word 1, the control word, of builtin_video_mode.
constexpr uint32_t builtin_control = 0x311E;

// Words of a video-mode record; field record 0 starts at word 10.
namespace mode_word {
// Only field record 0, words 10 to 14, is read here; words 15 to 19 of a record are never used.
constexpr uint32_t control = 1, width = 2, burst = 3, v_sync = 4, h_sync = 5, leap = 6, h_start = 7,
                   x_scale = 8, field_origin = 10, field_y_scale = 11, field_v_start = 12, field_v_burst = 13,
                   field_v_intr = 14;
}

// A queue of 0 means no registration, and send_event and run_vi_tick then post nothing.
struct EventMessage {
    uint32_t queue = 0;
    uint32_t message = 0;
};

// Guards pending_state, current_state, vi_count and the four event slots; the display-list
// messages have their own mutex.
std::mutex vi_mutex;
ViState current_state;
// Game calls write here. run_vi_tick latches it and copies it into current_state, but only at
// ticks where it has a mode.
ViState pending_state;
// Counts down once per tick after the game starts; starting at 1 makes the first such tick send
// the VI message.
int32_t vi_count = 1;
EventMessage sp_task_event, controller_event, audio_event, gfx_done_event;

// VI thread only.
ViRegisters latched_registers{};
// Graphics thread only; the renderer reads it through the pointers it keeps.
ViRegisters published_registers{};

std::atomic<uint64_t> vi_tick_number{0};

struct DisplayListMessage {
    uint32_t queue;
    uint32_t message;
    uint32_t display_list;
    uint32_t phase;
};
std::mutex display_list_mutex;
std::vector<DisplayListMessage> display_list_messages;

EventMessage* event_slot(uint32_t kind) {
    switch (kind) {
    case event_kind::sp_task: return &sp_task_event;
    case event_kind::controller: return &controller_event;
    case event_kind::audio: return &audio_event;
    case event_kind::gfx_done: return &gfx_done_event;
    default: return nullptr;
    }
}

// Copies the slot under vi_mutex, then enqueues with the lock already released.
void send_event(const EventMessage& event, MessageClass message_class) {
    EventMessage copy;
    {
        std::lock_guard lock(vi_mutex);
        copy = event;
    }
    if (copy.queue != 0) {
        enqueue_external_message(copy.queue, copy.message, false, message_class);
    }
}

void set_flag(uint32_t flag, bool on) {
    std::lock_guard lock(vi_mutex);
    pending_state.flags = on ? (pending_state.flags | flag) : (pending_state.flags & ~flag);
}

} // namespace

// mode must not be null. Repeat-line drops the field origin offset and zeroes y_scale, and black
// zeroes h_start. For example, the built-in mode on framebuffer 0x80700000 gives origin 0x00700000
// + 0x280.
void latch_vi_registers(const ViState& state, ViRegisters& registers) {
    const uint32_t* mode = state.mode;
    const bool black = (state.flags & vi_flag_black) != 0;
    const bool repeat_line = (state.flags & vi_flag_repeat_line) != 0;
    registers[vi_register::status] = state.control;
    registers[vi_register::origin] =
        virtual_to_physical(state.framebuffer) + (repeat_line ? 0 : mode[mode_word::field_origin]);
    registers[vi_register::width] = mode[mode_word::width];
    registers[vi_register::burst] = mode[mode_word::burst];
    registers[vi_register::v_sync] = mode[mode_word::v_sync];
    registers[vi_register::h_sync] = mode[mode_word::h_sync];
    registers[vi_register::leap] = mode[mode_word::leap];
    registers[vi_register::x_scale] = mode[mode_word::x_scale];
    registers[vi_register::h_start] = black ? 0 : mode[mode_word::h_start];
    registers[vi_register::v_start] = mode[mode_word::field_v_start];
    registers[vi_register::v_burst] = mode[mode_word::field_v_burst];
    registers[vi_register::interrupt] = mode[mode_word::field_v_intr];
    registers[vi_register::y_scale] = repeat_line ? 0 : mode[mode_word::field_y_scale];
}

// Before the game starts, each tick alternates between the two dummy framebuffers and forces the
// built-in mode, so pending_state always has a mode to latch.
void run_vi_tick(bool game_started, bool& second_dummy_framebuffer) {
    if (!game_started) {
        const uint32_t framebuffer = second_dummy_framebuffer ? dummy_framebuffer_1 : dummy_framebuffer_0;
        second_dummy_framebuffer = !second_dummy_framebuffer;
        {
            std::lock_guard lock(vi_mutex);
            pending_state.mode = builtin_video_mode;
            pending_state.control = builtin_control;
            pending_state.framebuffer = framebuffer;
        }
        post_gfx_action(DummyWorkloadAction{framebuffer});
    }
    // The registers latched at the previous tick.
    post_gfx_action(ScreenUpdateAction{latched_registers});

    // The screen update was already posted with the previous latch, so what is shown lags the
    // state latched here by one tick.
    std::lock_guard lock(vi_mutex);
    // With no mode yet, nothing is latched and current_state keeps its old value, so the VI event
    // settings made so far do not take effect either.
    if (pending_state.mode != nullptr) {
        latch_vi_registers(pending_state, latched_registers);
        current_state = pending_state;
    }
    if (game_started) {
        // An interval of 0 sends once more, then the count never returns to 0.
        if (--vi_count == 0) {
            if (current_state.vi_queue != 0) {
                enqueue_external_message(current_state.vi_queue, current_state.vi_message, false, MessageClass::Vi);
            }
            vi_count = current_state.tick_interval;
        }
        // The audio event goes out on every tick after the start, independent of vi_count.
        if (audio_event.queue != 0) {
            enqueue_external_message(audio_event.queue, audio_event.message, false, MessageClass::Audio);
        }
    }
}

const ViRegisters& latched_vi_registers() {
    return latched_registers;
}

void publish_vi_registers(const ViRegisters& registers) {
    published_registers = registers;
}

void set_vi_tick_number(uint64_t tick) {
    vi_tick_number.store(tick);
}

uint64_t get_vi_tick_number() {
    return vi_tick_number.load();
}

// Always points at the same array; its contents change with each publish_vi_registers.
const uint32_t* get_vi_register_block() {
    return published_registers.data();
}

// A kind that event_slot does not know is ignored, and a queue of 0 clears the registration.
void set_event_message(uint32_t kind, uint32_t queue, uint32_t message) {
    std::lock_guard lock(vi_mutex);
    if (EventMessage* slot = event_slot(kind)) {
        *slot = EventMessage{queue, message};
    }
}

// Stored in pending_state, so the tick uses it only after a latch copies it into current_state.
void set_vi_event(uint32_t queue, uint32_t message, int32_t tick_interval) {
    std::lock_guard lock(vi_mutex);
    pending_state.vi_queue = queue;
    pending_state.vi_message = message;
    pending_state.tick_interval = tick_interval;
}

void set_next_framebuffer(uint32_t framebuffer) {
    std::lock_guard lock(vi_mutex);
    pending_state.framebuffer = framebuffer;
}

// Keeps a pointer into game memory rather than a copy, so later writes to the record show in later
// latches; only the control word is copied now.
void set_video_mode(uint8_t* rdram, uint32_t mode) {
    const auto* record = reinterpret_cast<const uint32_t*>(host_address(rdram, mode));
    std::lock_guard lock(vi_mutex);
    pending_state.mode = record;
    pending_state.control = record[mode_word::control];
}

// Bit pairs are applied in the order written, so when both bits of a pair are set the clear wins:
// request 0x03 leaves 0x08 cleared. 0x40 clears 0x300 and sets 0x10000. 0x80 is applied after it,
// clears 0x10000 and takes the 0x300 bits back from the mode record's control word.
void set_video_special_features(uint32_t request) {
    std::lock_guard lock(vi_mutex);
    uint32_t& control = pending_state.control;
    if (request & 0x01) control |= 0x08;
    if (request & 0x02) control &= ~0x08u;
    if (request & 0x04) control |= 0x04;
    if (request & 0x08) control &= ~0x04u;
    if (request & 0x10) control |= 0x10;
    if (request & 0x20) control &= ~0x10u;
    if (request & 0x40) {
        control = (control & ~0x10300u) | 0x10000u;
    }
    if (request & 0x80) {
        control &= ~0x10000u;
        if (pending_state.mode != nullptr) {
            control |= pending_state.mode[mode_word::control] & 0x300u;
        }
    }
}

void set_video_black(bool black) {
    set_flag(vi_flag_black, black);
}

void set_video_repeat_line(bool repeat_line) {
    set_flag(vi_flag_repeat_line, repeat_line);
}

uint32_t get_next_framebuffer() {
    std::lock_guard lock(vi_mutex);
    return pending_state.framebuffer;
}

// The framebuffer as of the last latch, while get_next_framebuffer returns the one still pending.
uint32_t get_current_framebuffer() {
    std::lock_guard lock(vi_mutex);
    return current_state.framebuffer;
}

void set_video_scale(float) {}

void send_sp_task_event() {
    send_event(sp_task_event, MessageClass::SpTask);
}

void send_gfx_done_event() {
    send_event(gfx_done_event, MessageClass::GfxDone);
}

void send_controller_event() {
    send_event(controller_event, MessageClass::Controller);
}

void add_display_list_message(uint32_t queue, uint32_t message, uint32_t display_list, uint32_t phase) {
    std::lock_guard lock(display_list_mutex);
    display_list_messages.push_back(DisplayListMessage{queue, message, display_list, phase});
}

// Sends every entry for this display list and phase, in the order they were added, and removes
// them, so each registration fires once. Entries for other lists or phases stay.
void send_display_list_messages(uint32_t display_list, uint32_t phase) {
    std::lock_guard lock(display_list_mutex);
    std::erase_if(display_list_messages, [&](const DisplayListMessage& entry) {
        if (entry.display_list != display_list || entry.phase != phase) {
            return false;
        }
        enqueue_external_message(entry.queue, entry.message, false, MessageClass::SpTask);
        return true;
    });
}

// Addresses from 0x80000000 to 0xBFFFFFFF lose their top three bits, so both 0x80700000 and
// 0xA0700000 become 0x00700000. Other addresses pass unchanged.
uint32_t virtual_to_physical(uint32_t address) {
    return address >= 0x80000000u && address <= 0xBFFFFFFFu ? address & 0x1FFFFFFFu : address;
}

} // namespace sorvane
