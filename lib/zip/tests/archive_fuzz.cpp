// libFuzzer target: any byte string opened as an archive and every entry read.
#include "zip/archive.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto archive = zip::Archive::open_memory({data, size});
    if (archive) {
        for (const zip::Entry& entry : archive->entries()) {
            (void)archive->read(entry, 1 << 20);
            (void)zip::resolve_entry_path("/root", entry.name);
        }
    }
    return 0;
}
