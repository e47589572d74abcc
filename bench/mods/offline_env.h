/* The environment a mod's C text is compiled in for a native library: the contract header's
 * forms, with the runtime entry points as the library's own pointer variables (filled by the
 * loader) in place of the runtime's functions of the same names. */
#ifndef BENCH_MODS_OFFLINE_ENV_H
#define BENCH_MODS_OFFLINE_ENV_H

#define get_function contract_header_get_function
#define cop0_status_read contract_header_cop0_status_read
#define cop0_status_write contract_header_cop0_status_write
#define switch_error contract_header_switch_error
#define do_break contract_header_do_break
#define section_addresses contract_header_section_addresses
#include "tivra.h"
#undef get_function
#undef cop0_status_read
#undef cop0_status_write
#undef switch_error
#undef do_break
#undef section_addresses

#define EXPORTED __attribute__((visibility("default")))

extern EXPORTED tivra_func_t* (*get_function)(int32_t vram);
extern EXPORTED int64_t (*cop0_status_read)(tivra_context* ctx);
extern EXPORTED void (*cop0_status_write)(tivra_context* ctx, gpr value);
extern EXPORTED void (*switch_error)(const char* func, uint32_t vram, uint32_t jtbl);
extern EXPORTED void (*do_break)(uint32_t vram);
extern EXPORTED void (*tivra_trigger_event)(uint8_t* rdram, tivra_context* ctx, uint32_t event_index);
extern EXPORTED uint32_t section_addresses[];
extern EXPORTED uint32_t base_event_index;

#define TRACE_ENTRY()
#define RELOC_HI16(section, offset) ((section_addresses[section] + (uint32_t)(offset) + 0x8000u) >> 16)
#define RELOC_LO16(section, offset) ((section_addresses[section] + (uint32_t)(offset)) & 0xFFFFu)

#endif
