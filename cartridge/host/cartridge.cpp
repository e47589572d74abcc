/*
 * Serves the fields of cartridge_program() (sections, overlay ids, entry point, images, function
 * symbols and microcode hashes) through small lookup functions. Name lookups are linear strcmp
 * scans over that program's tables. A missing hash or image throws std::logic_error, while a
 * missing function name yields 0. register_sections registers the base sections on every call but
 * registers the native patch symbols only on the first call in the process.
 */
#include "tivra_cartridge/cartridge.hpp"

#include "cartridge_program.hpp"

#include <rsp/aspMain.hpp>

#include <cstring>
#include <stdexcept>

namespace tivra::cartridge {

namespace {

const ProgramHash& hash_named(const char* name) {
    for (const ProgramHash& hash : cartridge_program().hashes) {
        if (std::strcmp(hash.name, name) == 0) {
            return hash;
        }
    }
    throw std::logic_error(std::string("the cartridge has no hash named ") + name);
}

const ProgramImage& image(Mode mode) {
    // Mode::Game selects the image named cartridge, and every other mode selects
    // cartridge_compute.
    const char* name = mode == Mode::Game ? "cartridge" : "cartridge_compute";
    for (const ProgramImage& candidate : cartridge_program().images) {
        if (std::strcmp(candidate.name, name) == 0) {
            return candidate;
        }
    }
    throw std::logic_error(std::string("the cartridge has no image named ") + name);
}

MicrocodeSegment segment(const char* name) {
    const ProgramHash& hash = hash_named(name);
    // Copies the address, size and hash of the named entry. hash_named throws if the name is
    // absent.
    return {hash.address, hash.size, hash.hash};
}

} // namespace

overlays::SectionTableData section_table() { return cartridge_program().sections; }

overlays::OverlayIdTable overlay_ids() { return cartridge_program().overlay_ids; }

void register_sections() {
    overlays::register_base_sections(section_table(), overlay_ids());
    // Once per process: a second registration of the same addresses is a fault.
    static const bool natives_registered = [] {
        overlays::register_manual_patch_symbols(cartridge_program().natives.data());
        return true;
    }();
    (void)natives_registered;
}

// The cast through int32_t sign-extends, so 0x80000400 becomes 0xFFFFFFFF80000400.
int64_t entry_address() { return static_cast<int32_t>(cartridge_program().entry_address); }

tivra_func_t* entry_routine() { return cartridge_program().entry_routine; }

const char* header_name() { return cartridge_program().header_name; }

std::filesystem::path image_path(Mode mode) { return image(mode).path; }

uint64_t image_digest(Mode mode) { return image(mode).digest; }

uint32_t function_address(const char* name) {
    for (const ProgramSymbol& symbol : cartridge_program().functions) {
        if (std::strcmp(symbol.name, name) == 0) {
            return symbol.address;
        }
    }
    // An unknown name returns 0 rather than throwing.
    return 0;
}

rsp::MicrocodeFunction microcode_for(const sorvane::OSTask* task) {
    // Only audio tasks get aspMain; every other task type gets nullptr.
    return task->type == sorvane::task_type_audio ? aspMain : nullptr;
}

MicrocodeSegment graphics_microcode_text() { return segment("graphics_microcode_text"); }

MicrocodeSegment graphics_microcode_data() { return segment("graphics_microcode_data"); }

} // namespace tivra::cartridge
