#include "lumira/frame/threads.h"

#include <algorithm>

#include "platform/platform.h"

namespace Lumira {

int32_t toSystemThreadPriority(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle: return -15;
    case ThreadPriority::Lowest: return -2;
    case ThreadPriority::Low: return -1;
    case ThreadPriority::High: return 1;
    case ThreadPriority::Highest: return 2;
    default: return 0;
    }
}

void setCurrentThreadName(std::string_view name) {
    platform::set_current_thread_name(name);
}

void setCurrentThreadPriority(ThreadPriority priority) {
    // The platform layer maps the -2..2 range; the idle class is its lowest step.
    platform::set_current_thread_priority(std::max(toSystemThreadPriority(priority), -2));
}

} // namespace Lumira
