// Hand-written functions in the translated form, standing in for generated game code:
// one or more examples of each construct that translated code uses, at console addresses
// of their own, with the section tables the build would generate for them.
#pragma once

#include "tivra.h"

// Status register and floating-point control word.
TIVRA_FUNC void func_boot_80222700(uint8_t* rdram, tivra_context* ctx); // disable interrupts
TIVRA_FUNC void func_boot_80222720(uint8_t* rdram, tivra_context* ctx); // restore interrupts
TIVRA_FUNC void func_boot_80220F60(uint8_t* rdram, tivra_context* ctx); // status from a0
TIVRA_FUNC void func_boot_80220F70(uint8_t* rdram, tivra_context* ctx); // status into v0
TIVRA_FUNC void func_boot_80220F80(uint8_t* rdram, tivra_context* ctx); // exchange control word
TIVRA_FUNC void func_boot_802226A0(uint8_t* rdram, tivra_context* ctx); // decrement under disabled interrupts

// Memory and control flow.
TIVRA_FUNC void func_boot_80221030(uint8_t* rdram, tivra_context* ctx); // jump to unlisted constant
TIVRA_FUNC void func_boot_80222290(uint8_t* rdram, tivra_context* ctx); // unlink from a list
TIVRA_FUNC void func_boot_8024C404(uint8_t* rdram, tivra_context* ctx); // leaf without a frame
TIVRA_FUNC void func_boot_8024B7AC(uint8_t* rdram, tivra_context* ctx); // 19-entry jump table
TIVRA_FUNC void func_boot_8024B188(uint8_t* rdram, tivra_context* ctx); // table without default
TIVRA_FUNC void func_main_802E0480(uint8_t* rdram, tivra_context* ctx); // indirect calls in a loop
TIVRA_FUNC void func_main_802E0500(uint8_t* rdram, tivra_context* ctx); // callee: v0 = a0 + 1
TIVRA_FUNC void func_main_802E0520(uint8_t* rdram, tivra_context* ctx); // callee: v0 = a0 * 2
TIVRA_FUNC void func_main_802D7A00(uint8_t* rdram, tivra_context* ctx); // variable-length number (unlisted)
TIVRA_FUNC void func_main_802D7954(uint8_t* rdram, tivra_context* ctx); // calls it directly
TIVRA_FUNC void empty_native(uint8_t* rdram, tivra_context* ctx);       // in place of a game routine

// Floating point and arithmetic.
TIVRA_FUNC void func_boot_8024A348(uint8_t* rdram, tivra_context* ctx); // rounding-mode idiom
TIVRA_FUNC void func_main_802E13F0(uint8_t* rdram, tivra_context* ctx); // shift, convert, multiply
TIVRA_FUNC void func_main_802E1418(uint8_t* rdram, tivra_context* ctx); // odd-register moves, compare
TIVRA_FUNC void func_main_802917B0(uint8_t* rdram, tivra_context* ctx); // divide with break checks

// Patch code: replaces game function 0x80222800 and lives in the patch image.
TIVRA_FUNC void patch_80801000(uint8_t* rdram, tivra_context* ctx);

// Enters the stand-in game's sections (boot and main) and its patch section with the
// runtime.
void register_stand_in_sections();
