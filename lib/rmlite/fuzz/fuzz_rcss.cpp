/*
 * libFuzzer entry point: passes each input to run_rcss and always returns 0.
 */
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rmlite_fuzz::run_rcss(data, size);
    return 0;
}
