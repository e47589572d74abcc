// A native for mods under its exported name.
#pragma once

#include "tivra.h"

#include <span>

namespace tivraui::api {

struct NativeExport {
    const char* name;
    void (*native)(uint8_t* rdram, tivra_context* ctx);
};

void register_exports(std::span<const NativeExport> exports);
// The style setters, in the order mods know them.
std::span<const NativeExport> style_exports();

} // namespace tivraui::api
