/*
 * Carries UI events from the UI library to guest callbacks. install_ui_callback_queue makes
 * enqueue the sink, so each event and its callback are copied into one mutex-guarded FIFO, and
 * run_ui_callbacks later drains it on the calling thread. For each record, event_to_guest writes a
 * 16-byte record at the guest stack pointer. The guest function is then called inside the
 * callback's context, with the element slot, the record address and the userdata in r4 to r6.
 */
#include "tivraui/ui_callbacks.h"

#include "tivra/start.hpp"

#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace tivraui {

namespace {

struct QueuedCallback {
    ResourceId element;
    Event event;
    UICallback callback;
};

// Producers hold the lock only to append, the game thread only to take one record: neither
// waits for the other's work.
struct CallbackQueue {
    std::mutex mutex;
    std::deque<QueuedCallback> records;
};

CallbackQueue& queue() {
    static CallbackQueue instance;
    return instance;
}

void enqueue(ResourceId element, const Event& event, const UICallback& callback) {
    std::lock_guard lock(queue().mutex);
    queue().records.push_back({element, event, callback});
}

// Pops one record per call and releases the lock before returning. A callback that enqueues more
// work therefore neither deadlocks nor is missed, because the drain loop picks it up in the same
// run.
std::optional<QueuedCallback> dequeue() {
    std::lock_guard lock(queue().mutex);
    if (queue().records.empty()) {
        return std::nullopt;
    }
    QueuedCallback record = std::move(queue().records.front());
    queue().records.pop_front();
    return record;
}

constexpr uint32_t rdram_base = 0x80000000u;
constexpr uint32_t record_size = 16;

void store_word(uint8_t* rdram, uint32_t address, uint32_t value) {
    std::memcpy(rdram + (address - rdram_base), &value, sizeof(value));
}

uint32_t float_bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Widens a 32-bit guest value the way a 64-bit register holds it: 0x80001000 becomes
// 0xFFFFFFFF80001000.
gpr sign_extended(uint32_t value) { return static_cast<gpr>(int64_t{static_cast<int32_t>(value)}); }

} // namespace

void install_ui_callback_queue() { set_ui_callback_sink(enqueue); }

bool event_to_guest(const Event& event, uint8_t* rdram, uint32_t address) {
    switch (event.type) {
    case EventType::Click:
    case EventType::Focus:
    case EventType::Hover:
    case EventType::Enable:
    case EventType::Drag:
    case EventType::Update:
    case EventType::MenuAction: break;
    default: return false;
    }
    // The end is computed in 64 bits so an address near 0xFFFFFFFF cannot wrap past the check. All
    // 16 bytes must lie within the writable part of RDRAM.
    if (address < rdram_base || uint64_t{address} + record_size > uint64_t{rdram_base} + tivra::rdram_writable_size) {
        return false;
    }
    store_word(rdram, address, static_cast<uint32_t>(event.type));
    // Words 1 and 2 are zeroed first so event kinds without coordinates leave no stale data. Word
    // 3 is written only for drags.
    store_word(rdram, address + 4, 0);
    store_word(rdram, address + 8, 0);
    if (const auto* click = std::get_if<EventClick>(&event.data)) {
        store_word(rdram, address + 4, float_bits(click->x));
        store_word(rdram, address + 8, float_bits(click->y));
    } else if (const auto* drag = std::get_if<EventDrag>(&event.data)) {
        store_word(rdram, address + 4, float_bits(drag->x));
        store_word(rdram, address + 8, float_bits(drag->y));
        store_word(rdram, address + 12, static_cast<uint32_t>(drag->phase));
    } else if (const auto* focus = std::get_if<EventFocus>(&event.data)) {
        store_word(rdram, address + 4, focus->active ? 1 : 0);
    } else if (const auto* hover = std::get_if<EventHover>(&event.data)) {
        store_word(rdram, address + 4, hover->active ? 1 : 0);
    } else if (const auto* enable = std::get_if<EventEnable>(&event.data)) {
        store_word(rdram, address + 4, enable->active ? 1 : 0);
    } else if (const auto* action = std::get_if<EventMenuAction>(&event.data)) {
        store_word(rdram, address + 4, static_cast<uint32_t>(action->action));
    }
    return true;
}

void run_ui_callbacks(uint8_t* rdram, tivra_context* ctx) {
    // The record lives at the entry stack pointer, and sp is lowered 16 bytes while callbacks run
    // so each callee's frame starts below it. sp is restored once the queue is empty.
    const gpr entry_sp = ctx->r29;
    const auto record_address = static_cast<uint32_t>(entry_sp);
    ctx->r29 = entry_sp - 16;
    while (std::optional<QueuedCallback> record = dequeue()) {
        if (!event_to_guest(record->event, rdram, record_address)) {
            continue;
        }
        record->callback.context.open();
        ctx->r4 = sign_extended(record->element.slot_id);
        ctx->r5 = sign_extended(record_address);
        ctx->r6 = sign_extended(record->callback.userdata);
        get_function(static_cast<int32_t>(record->callback.callback))(rdram, ctx);
        record->callback.context.close();
    }
    ctx->r29 = entry_sp;
}

} // namespace tivraui
