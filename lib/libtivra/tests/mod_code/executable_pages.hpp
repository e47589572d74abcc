// Counts the process's anonymous executable mappings: where generated code lives.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace mod_code_test {

inline size_t executable_pages() {
    std::ifstream maps("/proc/self/maps");
    size_t pages = 0;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        unsigned long offset = 0;
        char device[16] = {};
        // Starts nonzero so a line whose inode field fails to parse is not counted as anonymous.
        unsigned long inode = 1;
        char path[256] = {};
        const int fields = std::sscanf(line.c_str(), "%lx-%lx %4s %lx %15s %lu %255s", &start, &end, perms, &offset,
                                       device, &inode, path);
        // Six fields means no path was read, an anonymous mapping; with r-xp its size counts in
        // 4096-byte pages, e.g. 0x7f0000000000-0x7f0000002000 gives 2.
        if (fields == 6 && std::string(perms) == "r-xp" && inode == 0) {
            pages += (end - start) / 4096;
        }
    }
    return pages;
}

} // namespace mod_code_test
