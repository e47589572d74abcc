/*
 * Reads the arguments that mods pass to UI natives out of emulated console memory and turns handle
 * ids into elements. A range outside the writable memory, or a handle that names no element, ends
 * the process through mod_fatal. Each reader checks its range before loading.
 */
#include "guest_args.h"

#include "tivraui/document.h"
#include "tivraui/element.h"
#include "tivraui/program_config.h"

#include "sorvane/error.hpp"
#include "sorvane/guest_memory.hpp"
#include "tivra/start.hpp"

namespace tivraui::api {

void mod_fatal(const char* message, const char* file, const char* function) {
    message_box((std::string("Fatal error in mod - ") + message).c_str());
    sorvane::fatal_exit(file, 0, function, 1);
}

bool in_guest_memory(uint32_t address, uint64_t size) {
    // The offset and size are summed in 64 bits, so a huge size cannot wrap back into range. An
    // address below the base fails before the subtraction runs.
    return address >= sorvane::guest_base &&
           uint64_t{address - sorvane::guest_base} + size <= uint64_t{tivra::rdram_writable_size};
}

void check_guest_range(uint32_t address, uint64_t size, const char* function) {
    if (!in_guest_memory(address, size)) {
        mod_fatal("attempted to access memory outside the console's memory", "tivraui/src/api/guest_args", function);
    }
}

uint32_t read_guest_word(const uint8_t* rdram, uint32_t address, const char* function) {
    check_guest_range(address, 4, function);
    return sorvane::load_word(rdram, address);
}

std::string read_guest_string(const uint8_t* rdram, uint32_t address, const char* function) {
    check_guest_range(address, 1, function);
    // Each byte is range-checked before it is read, so a string with no NUL inside writable memory
    // is fatal. A NUL at the address gives an empty string.
    uint32_t length = 0;
    while (true) {
        check_guest_range(address + length, 1, function);
        if (sorvane::load_byte(rdram, address + length) == 0) {
            break;
        }
        length++;
    }
    std::string text;
    text.reserve(length);
    for (uint32_t i = 0; i < length; i++) {
        text.push_back(static_cast<char>(sorvane::load_byte(rdram, address + i)));
    }
    return text;
}

Color read_guest_color(const uint8_t* rdram, uint32_t address, const char* function) {
    // Four consecutive bytes, taken as r, g, b, a in that order.
    check_guest_range(address, 4, function);
    return {sorvane::load_byte(rdram, address), sorvane::load_byte(rdram, address + 1),
            sorvane::load_byte(rdram, address + 2), sorvane::load_byte(rdram, address + 3)};
}

uint32_t stack_arg(const uint8_t* rdram, const tivra_context* ctx, uint32_t offset, const char* function) {
    // r29 holds the guest stack pointer. The offset is added before the range check.
    return read_guest_word(rdram, static_cast<uint32_t>(ctx->r29) + offset, function);
}

Style* resolve_resource(uint32_t id) {
    if (id == kNullResource.slot_id) {
        return nullptr;
    }
    // Root resolves against the context open on this thread, whereas resolve_parent uses the
    // context it is given.
    if (id == kRootResource.slot_id) {
        return get_current_context().get_root_element();
    }
    return get_resource(ResourceId{id});
}

Element* resolve_parent(uint32_t context, uint32_t id, const char* function) {
    if (id == kNullResource.slot_id) {
        return nullptr;
    }
    if (id == kRootResource.slot_id) {
        return ContextId{context}.get_root_element();
    }
    return require_element(get_resource(ResourceId{id}), "attempted to create an element under a non-element parent",
                           function);
}

// mod_fatal does not return, so only an element reaches the cast.
Element* require_element(Style* resource, const char* message, const char* function) {
    if (resource == nullptr || !resource->is_element()) {
        mod_fatal(message, "tivraui/src/api/ui_api", function);
    }
    return static_cast<Element*>(resource);
}

} // namespace tivraui::api
