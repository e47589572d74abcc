/*
 * Supplies the runtime with host lookups: the microcode for a console task, a readable name for
 * each console thread, which controllers are present, and a renderer built with the UI's draw
 * hooks. Thread names come from fields read out of the raw thread record at offsets the runtime
 * defines.
 */
#include "tivra/program/host_callbacks.hpp"
#include "tivra/program/program.hpp"
#include "tivra/program/ui_shell.hpp"

#include "lumira/frame/lumira_context.h"
#include "rsp/aspMain.hpp"
#include "sorvane/threads.hpp"
#include "tivrainput/player_assignment.h"

#include <cstdio>
#include <cstring>

namespace tivra::program {

namespace {

// How the renderer shows frames: paced to the display.
constexpr int32_t presentation_mode = 2;

int32_t record_field(const void* record, uint32_t offset) {
    int32_t value;
    // memcpy reads the field at any byte offset without the record needing int32_t alignment.
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(value));
    return value;
}

} // namespace

tivra::rsp::MicrocodeFunction get_rsp_microcode(const sorvane::OSTask* task) {
    // Only audio tasks have microcode here; any other type is reported and gets null.
    if (task->type == sorvane::task_type_audio) {
        return aspMain;
    }
    std::fprintf(stderr, "Unknown task: %u\n", task->type);
    return nullptr;
}

std::string name_game_thread(const void* thread_record) {
    static constexpr const char* named[] = {nullptr, "THREAD1", "DEFRAG", "THREAD3", "AUDIO",
                                            "SCHED",  "MAIN",    "CONT",   "RUMBLE"};
    const int32_t id = record_field(thread_record, sorvane::thread_field::id);
    std::string name = "[Game] ";
    if (id == 0) {
        const int32_t priority = record_field(thread_record, sorvane::thread_field::priority);
        // Thread id 0 is told apart by priority: 80 and 150 name the two managers, and anything
        // else reads "0".
        return name + (priority == 80 ? "VIMGR" : priority == 150 ? "PIMGR" : "0");
    }
    // The cast sends negative ids past 8, so id -1 becomes "[Game] -1" instead of indexing the
    // table.
    if (static_cast<uint32_t>(id) <= 8) {
        return name + named[id];
    }
    return name + std::to_string(id);
}

uint64_t get_controller_device_info(int controller) {
    // In single-player mode only controller 0 reports present (1); otherwise each controller's
    // player slot decides.
    if (tivrainput::is_single_player_mode()) {
        return controller == 0 ? 1 : 0;
    }
    return tivrainput::is_player_index_valid(static_cast<uint32_t>(controller), false) ? 1 : 0;
}

std::unique_ptr<sorvane::renderer::RendererContext> make_render_context(uint8_t* rdram,
                                                                        sorvane::renderer::WindowHandle window,
                                                                        bool developer_mode) {
    const ui_shell::Shell& shell = ui_shell::shell();
    // Without UI hooks the renderer gets default-constructed hooks.
    return tivraui::renderer::create_render_context(rdram, window, presentation_mode, developer_mode,
                                                    shell.render_hooks != nullptr ? shell.render_hooks()
                                                                                  : Lumira::UIRenderHooks{});
}

} // namespace tivra::program
