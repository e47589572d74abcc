/* The tables and variables a native mod library exports besides its functions. */
#include "offline_env.h"

/* Each of these names is exported from the library. None of them is given a value here except
   tivra_api_version, so the pointers and counters start out null or zero. */
EXPORTED int32_t tivra_api_version = 1;
EXPORTED tivra_func_t* imported_funcs[1];
EXPORTED tivra_func_t* reference_symbol_funcs[1];
EXPORTED uint32_t base_event_index;
/* These pointer variables carry names that offline_env.h renames away while it includes tivra.h,
   so the mod's calls go through whatever address is later stored in them. */
EXPORTED tivra_func_t* (*get_function)(int32_t vram);
EXPORTED int64_t (*cop0_status_read)(tivra_context* ctx);
EXPORTED void (*cop0_status_write)(tivra_context* ctx, gpr value);
EXPORTED void (*switch_error)(const char* func, uint32_t vram, uint32_t jtbl);
EXPORTED void (*do_break)(uint32_t vram);
EXPORTED void (*tivra_trigger_event)(uint8_t* rdram, tivra_context* ctx, uint32_t event_index);
EXPORTED int32_t* reference_section_addresses;
/* The RELOC_HI16 and RELOC_LO16 macros index this array by section number and add an offset to the
   entry to form the halves of an address. */
EXPORTED uint32_t section_addresses[8];
