// The fatal traps of translated code. They end the program through the normal exit
// (exit handlers run) with status 1, after printing to the standard output.
#include "tivra.h"

#include <cstdio>
#include <cstdlib>

extern "C" void switch_error(const char* func, uint32_t vram, uint32_t jtbl) {
    std::printf("Switch-case out of bounds in %s at 0x%08X for jump table at 0x%08X\n", func, vram, jtbl);
    std::exit(1);
}

extern "C" void do_break(uint32_t vram) {
    std::printf("Encountered break at original vram 0x%08X\n", vram);
    std::exit(1);
}
