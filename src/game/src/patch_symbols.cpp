/*
 * Builds the table that binds each fixed patch-call address to the function that runs there. Most
 * records name a native from the game, OS, cartridge or save natives. Seven take their function
 * from the PatchSymbolTargets that the caller fills in, because those functions live in generated
 * code or the mod UI. The table is built fresh on each call and returned by value.
 */
#include "tivra/patch_symbols.hpp"

#include "tivra/cartridge.hpp"
#include "tivra/game_natives.hpp"
#include "tivra/os_natives.hpp"
#include "tivra/saves.hpp"

namespace tivra {

// Records are in ascending address order, four bytes apart, and addresses that are not listed,
// such as 0x8F000038 to 0x8F00005C, get no record here. One function may serve two addresses, as
// tivra_load_overlays_native does at 0x8F000008 and 0x8F000020.
std::array<overlays::ManualPatchSymbol, manual_patch_symbol_count + 1>
make_manual_patch_symbols(const PatchSymbolTargets& targets) {
    // The array holds exactly manual_patch_symbol_count records plus the terminator. Adding a
    // record without raising the count fails to compile, and removing one leaves an
    // empty-initialized record after the terminator. Target pointers are copied as passed, so a
    // null target yields a record with a null native.
    return {{
        {0x8F000000, tivra_print_native},
        {0x8F000004, tivra_request_exit_native},
        {0x8F000008, tivra_load_overlays_native},
        {0x8F00000C, os_noop_802D6740},
        {0x8F000010, os_noop_802DB730},
        {0x8F000014, os_noop_802D4EA0},
        {0x8F000018, os_noop_802D6710},
        {0x8F00001C, targets.game_802DB7B0},
        {0x8F000020, tivra_load_overlays_native},
        {0x8F000024, osSendMesg_tivra},
        {0x8F000028, osGetCount_tivra},
        {0x8F00002C, osCreateMesgQueue_tivra},
        {0x8F000030, osRecvMesg_tivra},
        {0x8F000034, osSetStatusBits_tivra},
        {0x8F000060, tivra_error},
        {0x8F000064, targets.game_802DDD40},
        {0x8F000068, divide_s64_tivra},
        {0x8F00006C, divide_u64_tivra},
        {0x8F000070, remainder_u64_tivra},
        {0x8F000074, targets.game_802DDD6C},
        {0x8F000078, osVirtualToPhysical_tivra},
        {0x8F00007C, osPiDmaStart_tivra},
        {0x8F000080, tivra_abort},
        {0x8F000084, tivra_get_target_aspect_ratio},
        {0x8F000088, tivra_add_display_list_message_native},
        {0x8F000090, tivra_get_bgm_volume},
        {0x8F000094, targets.game_802D6320},
        {0x8F000098, targets.game_802D68F0},
        {0x8F00009C, tivra_get_right_analog_inputs},
        {0x8F0000A0, tivra_get_analog_cam_enabled},
        {0x8F0000A4, tivra_get_analog_inverted_axes},
        {0x8F0000A8, tivra_set_right_analog_suppressed_native},
        {0x8F0000AC, osControllerGetReadData_tivra},
        {0x8F0000B0, targets.game_802E2340},
        {0x8F0000C4, tivra_get_analog_camera_sensitivity_native},
        {0x8F0000C8, targets.mod_ui_callback_pump},
        {0x8F0000D4, tivra_set_two_player_mode_native},
        {0x8F0000D8, tivra_set_four_player_mode_native},
        {0x8F0000DC, osRumbleInit_tivra},
        {0x8F0001E0, osRumbleStop_tivra},
        {0x8F0001E4, osRumbleStart_tivra},
        {0x8F0001E8, osSetEventMesg_tivra},
        {0x8F0001EC, osControllerStartQuery_tivra},
        {0x8F0001F0, osControllerGetQuery_tivra},
        {0x8F0001F4, tivra_native_stub_d},
        {0x8F000200, tivra_get_sfx_volume},
        {0x8F00020C, os_noop_802D4560},
        {0x8F000210, osGetStatusBits_tivra},
        {0x8F000214, tivra_rom_read_native},
        {0x8F000218, osCreateThread_tivra},
        {0x8F00021C, osStartThread_tivra},
        {0x8F000220, osSetThreadPriority_tivra},
        {0x8F000224, osGetAudioBufferLength_tivra},
        {0x8F000228, osQueueAudioBuffer_tivra},
        {0x8F00022C, tivra_idle_step_native},
        {0x8F000230, osGetNextFramebuffer_tivra},
        {0x8F000234, osGetCurrentFramebuffer_tivra},
        {0x8F000238, osSetNextFramebuffer_tivra},
        {0x8F00023C, osGetTime_tivra},
        {0x8F000240, os_return_one_80204550},
        {0x8F000244, os_return_one_8020480C},
        {0x8F000248, osEepromLongWrite_tivra},
        {0x8F00024C, osEepromLongRead_tivra},
        {0x8F000250, osEepromWrite_tivra},
        {0x8F000254, osEepromRead_tivra},
        {0x8F000258, tivra_rumble_start_native},
        {0x8F00025C, tivra_rumble_stop_native},
        {0, nullptr},
    }};
}

} // namespace tivra
