/*
 * Keeps the game's save data in one in-memory buffer sized by the save type, and mirrors it to a
 * file under the config folder's "saves" directory. The game-side calls that change data
 * (save_write, save_write_ptr, save_clear) update the buffer under a mutex and then signal a
 * semaphore. A background thread started by init_saves counts those signals, waits for a quiet gap
 * or a cap on changes, and writes the whole buffer. change_save_file asks that thread, through a
 * handshake on switch_mutex, to flush the changes owed to the old file before the path changes and
 * the new file is loaded. After exit is requested, the thread writes any last pending changes,
 * clears thread_active, and is then joined by join_save_thread.
 */
#include "tivra/saves.hpp"

#include "pi/guest_range.hpp"
#include "platform/safe_file.h"
#include "sorvane/error.hpp"
#include "sorvane/guest_memory.hpp"
#include "sorvane/semaphore.hpp"
#include "tivra/game_status.hpp"
#include "tivra/running_game.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tivra {

namespace fs = std::filesystem;

namespace {

struct SaveState {
    std::mutex mutex; // the buffer's bytes and the path
    std::vector<uint8_t> buffer;
    fs::path path;
    // One unit is signalled per buffer change. The thread consumes the units to decide when to
    // write, so the count matters, not the values.
    moodycamel::LightweightSemaphore write_signal{0, 10000};

    // The switch handshake. `thread_active` is true from the save thread's start to its end,
    // so a switch never waits for a thread that will not answer.
    std::mutex switch_mutex;
    std::condition_variable switch_answered;
    bool thread_active = false;
    bool switch_requested = false;
    // Grows by one per answered request, so a waiter can tell that its request was answered even
    // if switch_requested was set and cleared again in the meantime.
    uint64_t switches_answered = 0;

    std::thread thread;
};

// A function-local static, built on first use; C++ makes that construction thread-safe.
SaveState& state() {
    static SaveState instance;
    return instance;
}

// The part of [offset, offset + length) that lies inside a buffer of `size` bytes.
uint32_t clamp_length(size_t size, uint32_t offset, uint32_t length) {
    // Example: size 512, offset 500, length 20 gives 12; offset 512 or more gives 0, so callers
    // copy nothing past the end.
    if (offset >= size) {
        return 0;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(length, size - offset));
}

// Takes every unit of the write signal that is there without waiting; true when any was.
bool take_pending_changes() {
    bool pending = false;
    // Draining every unit lets any number of changes lead to a single file write.
    while (state().write_signal.tryWait()) {
        pending = true;
    }
    return pending;
}

// Changes signalled before a switch request belong to the old file: they are written
// before the request is answered, even when they arrived after the last cycle ended.
void answer_switch_requests() {
    SaveState& saves = state();
    {
        std::lock_guard lock(saves.switch_mutex);
        // Returns before touching the semaphore, so an ordinary cycle never steals units the next
        // wait loop should count.
        if (!saves.switch_requested) {
            return;
        }
    }
    if (take_pending_changes()) {
        write_save_file();
    }
    std::lock_guard lock(saves.switch_mutex);
    saves.switch_requested = false;
    saves.switches_answered++;
    saves.switch_answered.notify_all();
}

void save_thread_body() {
    SaveState& saves = state();
    while (!exit_requested.load()) {
        uint32_t taken = 0;
        // Each wait gives false when no signal comes within save_quiet_microseconds. A write
        // therefore happens after a quiet gap, or after save_max_changes_per_write changes when
        // changes keep arriving faster than that gap.
        while (taken < save_max_changes_per_write && saves.write_signal.wait(save_quiet_microseconds)) {
            taken++;
        }
        if (taken > 0) {
            write_save_file();
        }
        // Checked once per cycle, so a switch waits at most one quiet period plus one write.
        answer_switch_requests();
    }
    // The game's last changes before the quit request are still written.
    if (take_pending_changes()) {
        write_save_file();
    }
    // Clearing thread_active and notifying releases any change_save_file waiter, whose predicate
    // also accepts an inactive thread.
    std::lock_guard lock(saves.switch_mutex);
    saves.thread_active = false;
    saves.switch_requested = false;
    saves.switch_answered.notify_all();
}

} // namespace

// Sizes are in bytes. An unknown type gives 0, which load_save_file turns into an empty buffer, so
// every access clamps to nothing.
uint32_t get_save_size(SaveType type) {
    switch (type) {
    case SaveType::Eeprom4K:
        return 512;
    case SaveType::Eeprom16K:
        return 2048;
    case SaveType::StaticRam:
        return 32768;
    case SaveType::FlashMemory:
    case SaveType::AllKinds:
        return 131072;
    default:
        return 0;
    }
}

// The result has the form config/saves[/subfolder]/name.bin. When the name is rejected, the stored
// path is left unchanged.
bool set_save_file_name(const std::string& subfolder, const std::string& name) {
    // Names come from mod code: they may only name an entry inside the "saves" folder.
    if (name.empty() || !platform::is_plain_file_name(name + ".bin") ||
        (!subfolder.empty() && !platform::is_plain_file_name(subfolder))) {
        return false;
    }
    fs::path path = get_config_path() / "saves";
    if (!subfolder.empty()) {
        path /= fs::path(subfolder);
    }
    path /= fs::path(name + ".bin");
    std::lock_guard lock(state().mutex);
    state().path = std::move(path);
    return true;
}

fs::path get_save_file_path() {
    std::lock_guard lock(state().mutex);
    return state().path;
}

void init_saves(uint8_t*) {
    const GameEntry* game = running_game();
    // Without a running game the empty id is rejected, and the path keeps its earlier value.
    set_save_file_name("", game != nullptr ? game->game_id : std::string());
    load_save_file();
    // thread_active is set under switch_mutex before the thread exists, so any change_save_file
    // from here on waits for an answer.
    std::lock_guard lock(state().switch_mutex);
    state().thread_active = true;
    state().thread = std::thread(save_thread_body);
}

void load_save_file() {
    const fs::path path = get_save_file_path();
    fs::create_directories(path.parent_path());
    std::string content;
    // The callback keeps the content it is handed and accepts it by returning true. If nothing is
    // read, content stays empty.
    platform::read_file_with_backup(path, [&](std::string_view read, const fs::path&) {
        content.assign(read);
        return true;
    });
    std::lock_guard lock(state().mutex);
    std::vector<uint8_t>& buffer = state().buffer;
    // A longer file is cut to the save size and a shorter one is padded with zeros. Example: 300
    // bytes read for a 512-byte Eeprom4K save gives 300 copied bytes and 212 zeros.
    buffer.resize(get_save_size(get_save_type()));
    const size_t copied = std::min(content.size(), buffer.size());
    std::copy_n(content.begin(), copied, buffer.begin());
    std::fill(buffer.begin() + static_cast<ptrdiff_t>(copied), buffer.end(), 0);
}

// The buffer is copied under the mutex and written outside it, so game calls never wait on disk
// I/O.
bool write_save_file() {
    std::string content;
    fs::path path;
    {
        std::lock_guard lock(state().mutex);
        content.assign(state().buffer.begin(), state().buffer.end());
        path = state().path;
    }
    if (!platform::write_file_with_backup(path, content)) {
        sorvane::report_error("Failed to write to the save file. Check your file permissions and whether the save "
                              "folder has been moved to Dropbox or similar, as this can cause issues.");
        return false;
    }
    return true;
}

void save_write(uint8_t* rdram, uint32_t source, uint32_t offset, uint32_t length) {
    {
        std::lock_guard lock(state().mutex);
        // The count is bounded both by writable_length for the guest source and by the buffer's
        // end.
        const uint32_t count = clamp_length(state().buffer.size(), offset, writable_length(source, length));
        for (uint32_t i = 0; i < count; i++) {
            state().buffer[offset + i] = sorvane::load_byte(rdram, source + i);
        }
    }
    // Signalled after the lock is released, so the woken thread does not block on the mutex this
    // call still holds.
    state().write_signal.signal();
}

// Reads leave the buffer unchanged, so they signal nothing.
void save_read(uint8_t* rdram, uint32_t destination, uint32_t offset, uint32_t length) {
    std::lock_guard lock(state().mutex);
    const uint32_t count = clamp_length(state().buffer.size(), offset, writable_length(destination, length));
    for (uint32_t i = 0; i < count; i++) {
        sorvane::store_byte(rdram, destination + i, state().buffer[offset + i]);
    }
}

void save_write_ptr(const void* source, uint32_t offset, uint32_t length) {
    {
        std::lock_guard lock(state().mutex);
        const uint32_t count = clamp_length(state().buffer.size(), offset, length);
        std::copy_n(static_cast<const uint8_t*>(source), count, state().buffer.begin() + offset);
    }
    state().write_signal.signal();
}

void save_clear(uint32_t offset, uint32_t length, uint8_t value) {
    {
        std::lock_guard lock(state().mutex);
        const uint32_t count = clamp_length(state().buffer.size(), offset, length);
        std::fill_n(state().buffer.begin() + offset, count, value);
    }
    state().write_signal.signal();
}

// Snapshots switches_answered and waits until it changes or the thread ends. With no active
// thread, the switch happens at once. A rejected name returns false after the flush, with the old
// path and buffer kept.
bool change_save_file(const std::string& subfolder, const std::string& name) {
    {
        std::unique_lock lock(state().switch_mutex);
        if (state().thread_active) {
            state().switch_requested = true;
            const uint64_t answered = state().switches_answered;
            state().switch_answered.wait(
                lock, [&] { return state().switches_answered != answered || !state().thread_active; });
        }
    }
    if (!set_save_file_name(subfolder, name)) {
        return false;
    }
    load_save_file();
    return true;
}

// Does nothing when the thread was never started or was already joined.
void join_save_thread() {
    if (state().thread.joinable()) {
        state().thread.join();
    }
}

} // namespace tivra
