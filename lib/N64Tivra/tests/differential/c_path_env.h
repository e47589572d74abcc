/* What the C text of the differential fixtures compiles against: the contract, and the
 * relocation macros over the link addresses of the fixture sections. */
#ifndef C_PATH_ENV_H
#define C_PATH_ENV_H

#include <tivra.h>

/* The C text defines its own table of section addresses under this name. */
#define section_addresses fixture_section_addresses

#define RELOC_HI16(index, offset) ((((uint32_t)section_addresses[index] + (offset)) + 0x8000u) >> 16 & 0xFFFFu)
#define RELOC_LO16(index, offset) (((uint32_t)section_addresses[index] + (offset)) & 0xFFFFu)

/* The C text passes the unaligned loads (rdram, initial value, base, offset); the
 * contract's helpers take (rdram, offset, base, initial value). */
#define do_lwl(rdram, value, base, offset) do_lwl(rdram, offset, base, value)
#define do_lwr(rdram, value, base, offset) do_lwr(rdram, offset, base, value)
#define do_ldl(rdram, value, base, offset) do_ldl(rdram, offset, base, value)
#define do_ldr(rdram, value, base, offset) do_ldr(rdram, offset, base, value)

/* Integer and precision conversions of the C text, where the contract has none yet. */
#ifndef CVT_S_W
#define CVT_S_W(val) ((float)(int32_t)(val))
#define CVT_D_W(val) ((double)(int32_t)(val))
#define CVT_S_L(val) ((float)(int64_t)(val))
#define CVT_D_L(val) ((double)(int64_t)(val))
#define CVT_D_S(val) ((double)(val))
#define CVT_S_D(val) ((float)(val))
#endif

#endif
