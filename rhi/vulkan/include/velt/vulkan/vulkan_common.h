// Shared helpers of the Vulkan back end: the loader header, failure reports and the
// per-thread scratch arrays that keep recording and creation free of allocations.
#pragma once

#include <volk.h>

#include <cstdio>
#include <vector>

namespace velt {

// Prints "<call> failed with error code 0x<result>." on standard error.
inline void printVulkanFailure(const char *call, VkResult result) {
    std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, uint32_t(result));
}

// A growable array that lives for the calling thread, emptied (not freed) on every use.
template <typename T, typename Tag>
std::vector<T> &threadScratch() {
    thread_local std::vector<T> scratch;
    scratch.clear();
    return scratch;
}

} // namespace velt
