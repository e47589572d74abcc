// Any "lumira.json" either throws a JSON exception or reads into a database whose written
// form reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <nlohmann/json.hpp>

#include "lumira/textures/replacement_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Lumira::ReplacementDatabase database;
    try {
        database = Lumira::ReplacementDatabase::fromJsonText(text);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    std::string written;
    try {
        written = database.toJsonText();
    } catch (const nlohmann::json::exception&) {
        return 0; // texts that are not UTF-8 cannot be written
    }
    if (Lumira::ReplacementDatabase::fromJsonText(written).toJsonText() != written) {
        std::abort();
    }
    for (const Lumira::ReplacementTexture& texture : database.textures) {
        database.resolveOperation(texture.path, texture.operation);
        database.resolveShift(texture.path, texture.shift);
    }
    return 0;
}
