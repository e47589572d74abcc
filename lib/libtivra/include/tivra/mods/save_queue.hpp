// Messages to the mods configuration save thread and the queue that carries them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace tivra::mods {

struct ModConfigQueueSaveMod {
    std::string mod_id; // write this mod's option file
};
struct ModConfigQueueSave {};         // write "mods.json"
struct ModConfigQueueEnd {};          // write what is pending, then end the thread
struct ModConfigSetLatestGamemode {}; // write "mods.json" with the latest game mode
struct ModConfigQueueFlush {          // write what is pending now, then answer
    std::shared_ptr<std::promise<void>> written;
};

using ModConfigQueue =
    std::variant<ModConfigQueueSaveMod, ModConfigQueueSave, ModConfigQueueEnd, ModConfigSetLatestGamemode,
                 ModConfigQueueFlush>;

// Posting never blocks on the reader; the reader waits for the next message.
class SaveQueue {
public:
    void post(ModConfigQueue message);
    ModConfigQueue wait();
    // Nothing when no message arrived within the timeout.
    std::optional<ModConfigQueue> wait_for(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<ModConfigQueue> messages_;
};

} // namespace tivra::mods
