// Files dropped on the window: SDL's drop events through its real event queue and the
// program's event pump, the installation into a temporary mods folder, and the prompts of
// the UI drawn by the renderer in a window (on a virtual display, lavapipe).
#include "tivraui/drop_files.h"

#include "rmlite/ElementDocument.h"
#include "tivra/config_path.hpp"
#include "tivra/mod_facade.hpp"
#include "tivra_test/runtime_fixture.hpp"
#include "tivra_test/temporary_folder.hpp"
#include "tivraui/event.h"
#include "tivraui/program_config.h"
#include "tivraui/prompt.h"
#include "tivraui/ui_library.h"
#include "tivraui/ui_state.h"
#include "tivrainput/event_pump.h"
#include "ui_window.h"
#include "zip_writer.hpp"

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using zip::test::bytes_of;
using zip::test::write_zip;

std::vector<uint8_t> mod_archive(const std::string& id, const std::string& version) {
    const nlohmann::json json = {{"game_id", "tk"},    {"id", id},          {"display_name", "Mod " + id},
                                 {"version", version}, {"authors", {"T"}}, {"minimum_tivra_version", "0.0.0"}};
    return write_zip({{"mod.json", bytes_of(json.dump())}});
}

class DropFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.valid());
        tivraui::init_prompt();
        tivra::register_config_path(fs::path(config.path()));
        fs::create_directories(tivra::mods::get_mods_directory());
        tivraui::set_mods_page_hooks({[this] { ++pages_shown; }, [this](bool rescan) { rescans += rescan; }});
        tivraui::set_drop_files_handler(tivraui::install_dropped_files);
    }

    void TearDown() override {
        tivraui::set_drop_files_handler({});
        tivraui::set_mods_page_hooks({});
    }

    void frames(int count) { ui.frames(count); }

    // One drag-and-drop operation as SDL reports it, drained from its queue by the event pump.
    void drop(const std::vector<fs::path>& paths) {
        SDL_Event event{};
        event.type = SDL_DROPBEGIN;
        SDL_PushEvent(&event);
        for (const fs::path& path : paths) {
            event = SDL_Event{};
            event.type = SDL_DROPFILE;
            event.drop.file = SDL_strdup(path.c_str());
            SDL_PushEvent(&event);
        }
        event = SDL_Event{};
        event.type = SDL_DROPCOMPLETE;
        SDL_PushEvent(&event);
        tivrainput::handle_events();
    }

    fs::path file(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = drops.path() / name;
        tivra_test::write_bytes(path, bytes);
        return path;
    }

    static std::string prompt_text() {
        std::lock_guard lock(tivraui::get_ui_mutex());
        return tivraui::get_prompt_button(0)->get_library_element()->GetOwnerDocument()->GetInnerRML();
    }

    tivra_test::TemporaryFolder config{"drop-config"};
    tivra_test::TemporaryFolder drops{"drop-files"};
    int pages_shown = 0;
    int rescans = 0;
    tivraui_test::UIWindow ui;
};

TEST_F(DropFiles, ANewModIsInstalledAtOnceAndAReplacementIsAsked) {
    drop({file("first.nrm", mod_archive("first", "1.0.0"))});
    const fs::path installed = tivra::mods::get_mods_directory() / "first.nrm";
    EXPECT_EQ(tivra_test::file_bytes(installed), tivra_test::file_bytes(drops.path() / "first.nrm"));
    EXPECT_FALSE(tivraui::is_prompt_open());
    EXPECT_EQ(pages_shown, 1);
    EXPECT_EQ(rescans, 1);

    // The same file name again: the registry does not know the installed mod, so it is "?".
    const fs::path newer = file("first.nrm", mod_archive("first", "2.0.0"));
    drop({newer});
    ASSERT_TRUE(tivraui::is_prompt_open());
    frames(2); // the prompt's texts are set on the present thread
    EXPECT_NE(prompt_text().find("Overwrite Mods?"), std::string::npos);
    EXPECT_NE(prompt_text().find("? (0.0.0) -"), std::string::npos);
    EXPECT_NE(prompt_text().find("Mod first (2.0.0)"), std::string::npos);
    EXPECT_NE(tivra_test::file_bytes(installed), tivra_test::file_bytes(newer)) << "nothing replaced before the answer";
    tivraui::get_prompt_button(0)->process_event(tivraui::Event::click(1, 1));
    frames(1);
    EXPECT_FALSE(tivraui::is_prompt_open());
    EXPECT_EQ(tivra_test::file_bytes(installed), tivra_test::file_bytes(newer));
    EXPECT_EQ(rescans, 2);
}

TEST_F(DropFiles, AHostileArchiveIsRefusedWithItsMessagesAndNothingIsWritten) {
    const fs::path hostile = file("hostile.zip", write_zip({{"../escape.nrm", mod_archive("escape", "1.0.0")},
                                                            {"good.nrm", mod_archive("good", "1.0.0")}}));
    drop({hostile});
    ASSERT_TRUE(tivraui::is_prompt_open());
    frames(2); // the prompt's texts are set on the present thread
    EXPECT_NE(prompt_text().find("Error Installing Mods"), std::string::npos);
    EXPECT_NE(prompt_text().find("Refusing ../escape.nrm in hostile.zip: it would not be a file in the mods folder."),
              std::string::npos);
    // Not even the good mod of the same drop is installed.
    EXPECT_TRUE(fs::is_empty(tivra::mods::get_mods_directory()));
    EXPECT_FALSE(fs::exists(config.path() / "escape.nrm"));
    EXPECT_EQ(rescans, 0);
}

} // namespace
