#include "platform/platform.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
// Linux keeps 15 bytes of a thread name plus the terminator.
constexpr std::size_t max_thread_name = 15;

std::string cut_name(std::string_view name) {
    if (name.size() <= max_thread_name) {
        return std::string(name);
    }
    std::size_t end = max_thread_name;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(name.substr(0, end));
}
} // namespace

void set_current_thread_name(std::string_view name) {
    pthread_setname_np(pthread_self(), cut_name(name).c_str());
}

std::string current_thread_name() {
    char buffer[max_thread_name + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) != 0) {
        return {};
    }
    return buffer;
}

bool set_current_thread_priority(int level) {
    if (level < -2) {
        level = -2;
    } else if (level > 2) {
        level = 2;
    }
    // On Linux a nice value applies to one thread when given its thread id.
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, thread, -5 * level) == 0;
}

} // namespace platform
