// What every UI native for mods shares: its arguments and results in the register context,
// guest strings and colours read with checked addresses, handle resolution and fatal misuse.
#pragma once

#include "tivraui/context.h"
#include "tivraui/theme.h"

#include "tivra.h"

#include <bit>
#include <cstdint>
#include <string>

namespace tivraui::api {

inline uint32_t a0(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r4); }
inline uint32_t a1(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r5); }
inline uint32_t a2(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r6); }
inline uint32_t a3(const tivra_context* ctx) { return static_cast<uint32_t>(ctx->r7); }
inline float as_float(uint32_t bits) { return std::bit_cast<float>(bits); }

inline void return_u32(tivra_context* ctx, uint32_t value) {
    ctx->r2 = static_cast<gpr>(int64_t{static_cast<int32_t>(value)});
}
inline void return_f32(tivra_context* ctx, float value) { ctx->f0.fl = value; }

// Shows "Fatal error in mod - <what>" and ends the process with status 1.
[[noreturn]] void mod_fatal(const char* message, const char* file, const char* function);

// True when [address, address + size) lies in the emulated memory that mods may address.
bool in_guest_memory(uint32_t address, uint64_t size);
// Ends the program when the range does not lie in the emulated memory.
void check_guest_range(uint32_t address, uint64_t size, const char* function);

uint32_t read_guest_word(const uint8_t* rdram, uint32_t address, const char* function);
// The NUL-terminated string at the address; fatal when it runs out of the emulated memory.
std::string read_guest_string(const uint8_t* rdram, uint32_t address, const char* function);
Color read_guest_color(const uint8_t* rdram, uint32_t address, const char* function);

// The fifth, sixth, seventh argument words: sp + 16, + 20, + 24.
uint32_t stack_arg(const uint8_t* rdram, const tivra_context* ctx, uint32_t offset, const char* function);

// A handle of the open context: null for none, the root element for root, else its resource.
Style* resolve_resource(uint32_t id);
// The parent of a new element in the context `context`: null for none, the context's root for
// root, else an element of the open context (a plain style as parent is fatal).
Element* resolve_parent(uint32_t context, uint32_t id, const char* function);
// The resource as an element; fatal with `message` for nothing or a plain style.
Element* require_element(Style* resource, const char* message, const char* function);

} // namespace tivraui::api
