// Native replacements of the console's OS calls and of its compiler's 64-bit run-time
// support, in the shape of translated functions. The game's function tables, the manual
// patch symbols and translated code reach them by these names.
#pragma once

#include <tivra.h>

// 64-bit arithmetic: x = a0:a1, y = a2:a3; 64-bit results in v0:v1, floats in f0.
TIVRA_FUNC void divide_u64_tivra(uint8_t* rdram, tivra_context* ctx);
// Declared with TIVRA_FUNC like translated code, so each entry takes the emulated memory and the
// register context and returns void; operands and results pass only through ctx.
TIVRA_FUNC void divide_s64_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void remainder_u64_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void multiply_64_tivra(uint8_t* rdram, tivra_context* ctx);
// By the note above, the conversions whose result is floating point leave it in f0, not in v0:v1.
TIVRA_FUNC void u64_to_double_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void u64_to_float_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void s64_to_float_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void shift_right_u64_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void shift_left_64_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void float_to_s64_tivra(uint8_t* rdram, tivra_context* ctx);

// Threads.
TIVRA_FUNC void osCreateThread_tivra(uint8_t* rdram, tivra_context* ctx);
// The groups below stand in for the console OS calls named without the _tivra suffix, so the
// game's function tables can point at these natives directly.
TIVRA_FUNC void osStartThread_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osStopThread_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osDestroyThread_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetThreadPriority_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osGetThreadPriority_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osGetThreadId_tivra(uint8_t* rdram, tivra_context* ctx);

// Message queues and events.
TIVRA_FUNC void osCreateMesgQueue_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSendMesg_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osJamMesg_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osRecvMesg_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetEventMesg_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetViEvent_tivra(uint8_t* rdram, tivra_context* ctx);

// Clock and timers.
TIVRA_FUNC void osGetCount_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetCount_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osGetTime_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetTime_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetTimer_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osStopTimer_tivra(uint8_t* rdram, tivra_context* ctx);

// Video interface.
TIVRA_FUNC void osSetVideoMode_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetVideoSpecialFeatures_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetVideoBlack_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetVideoRepeatLine_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetNextFramebuffer_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osGetCurrentFramebuffer_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osGetNextFramebuffer_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osViSetXScale_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osViSetYScale_tivra(uint8_t* rdram, tivra_context* ctx);
// Yields until the VI thread's tick number changes.
TIVRA_FUNC void video_tick_wait_tivra(uint8_t* rdram, tivra_context* ctx);

// Audio interface.
TIVRA_FUNC void osSetAudioFrequency_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osQueueAudioBuffer_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osGetAudioBufferLength_tivra(uint8_t* rdram, tivra_context* ctx);

// Controllers and rumble.
TIVRA_FUNC void osControllerInit_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osControllerSetChannels_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osControllerStartQuery_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osControllerGetQuery_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osControllerStartRead_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osControllerGetReadData_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osRumbleInit_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osRumbleStart_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osRumbleStop_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osRumbleAccess_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void controller_call_stub_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void input_call_stub_tivra(uint8_t* rdram, tivra_context* ctx);

// RSP tasks, display-processor status and address translation.
TIVRA_FUNC void osSpTaskStart_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osGetStatusBits_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osSetStatusBits_tivra(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void osVirtualToPhysical_tivra(uint8_t* rdram, tivra_context* ctx);
// Unlike its neighbours it has no _tivra suffix, so anything that refers to it must use this exact
// spelling.
TIVRA_FUNC void tivra_add_display_list_message_native(uint8_t* rdram, tivra_context* ctx);

// Routines served with a fixed result, named after their console address.
namespace tivra {
// The hexadecimal tail of each name is the console address of the routine it serves; if the manual
// patch symbols list one address twice, register_manual_patch_symbols reports it and ends the
// program.
TIVRA_FUNC void os_noop_802D4560(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802D4EA0(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802D6740(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802DB730(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802D6710(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802D7660(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802DC330(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802DC350(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802DAE1C(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802DAFC0(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802DA610(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802E2660(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_noop_802D4020(uint8_t* rdram, tivra_context* ctx);
// The return_zero and return_one groups are served the same way as the no-ops and differ only in
// the fixed result they leave.
TIVRA_FUNC void os_return_zero_802DB9B0(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_zero_802DAC80(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_one_80202730(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_one_80203510(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_one_80203CC0(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_one_802053F0(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_one_80204550(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_one_8020480C(uint8_t* rdram, tivra_context* ctx);
TIVRA_FUNC void os_return_one_clearing_tivra(uint8_t* rdram, tivra_context* ctx);
} // namespace tivra
