// Reads arbitrary bytes as each kind of preset library. A read either fails and leaves the
// library as it was, or succeeds and then writes a document that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lumira/inspector/preset_library.h"

namespace {

template <typename Library>
void readAndRewrite(std::string_view text) {
    Library library;
    library.presetMap.emplace("kept", typename decltype(library.presetMap)::mapped_type{});
    const std::string before = library.writeDocument();
    if (!library.readDocument(text)) {
        if (library.writeDocument() != before) {
            std::abort();
        }
        return;
    }
    const std::string written = library.writeDocument();
    Library reread;
    if (!reread.readDocument(written) || reread.writeDocument() != written) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    readAndRewrite<Lumira::PresetDrawCallLibrary>(text);
    readAndRewrite<Lumira::PresetMaterialLibrary>(text);
    readAndRewrite<Lumira::PresetLightsLibrary>(text);
    readAndRewrite<Lumira::PresetSceneLibrary>(text);
    return 0;
}
