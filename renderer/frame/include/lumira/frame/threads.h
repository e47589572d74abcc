// Names and priorities of the renderer's threads.
#pragma once

#include <cstdint>
#include <string_view>

namespace Lumira {

enum class ThreadPriority : int32_t { Idle, Lowest, Low, Normal, High, Highest };

// The relative system priority of a renderer priority; unknown values are normal.
int32_t toSystemThreadPriority(ThreadPriority priority);

void setCurrentThreadName(std::string_view name);
void setCurrentThreadPriority(ThreadPriority priority);

} // namespace Lumira
