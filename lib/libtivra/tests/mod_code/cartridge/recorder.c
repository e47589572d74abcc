/* The native library of cart_c: counts the calls that mod code makes of it, where the
 * test reads them. */
#include "tivra.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT int32_t tivra_api_version = 1;
EXPORT int32_t recorded_frames;

EXPORT void record_frame(uint8_t* rdram, tivra_context* ctx) {
    (void)rdram;
    (void)ctx;
    __atomic_add_fetch(&recorded_frames, 1, __ATOMIC_RELAXED);
}
