// A temporary folder for one fuzzing process: made on first use, removed with its content
// when the process ends normally (libFuzzer exits through exit() when its time is up).
#pragma once

#include "tivra_test/temporary_folder.hpp"

#include <cstddef>
#include <cstdint>
#include <fstream>

namespace tivra_test {

// In memory where the system offers it: rewriting a file on every run would otherwise wait
// on the disk, as file systems flush a truncated file's new content when it is closed.
inline const std::filesystem::path& fuzz_folder() {
    static const TemporaryFolder folder("tivra-fuzz", std::filesystem::is_directory("/dev/shm")
                                                          ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path());
    return folder.path();
}

// Replaces the file's content with the fuzzer's bytes.
inline void write_fuzz_input(const std::filesystem::path& path, const uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace tivra_test
