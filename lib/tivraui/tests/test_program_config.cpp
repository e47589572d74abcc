// Program name and id, the user-data folder with its portable mode, asset paths, dialogs and the message box.
#include <cstdlib>
#include <fstream>

#include "tivraui/program_config.h"
#include "ui_test_support.h"

using namespace tivraui;

namespace {

// A FileDialogs whose results are whatever the test stores in single and multiple, so the dialog
// functions can be driven with no window; an empty optional or an empty vector is what the
// callbacks below receive as a cancel.
class FakeDialogs : public FileDialogs {
public:
    std::optional<std::filesystem::path> open_file() override { return single; }
    std::vector<std::filesystem::path> open_files() override { return multiple; }
    std::optional<std::filesystem::path> single;
    std::vector<std::filesystem::path> multiple;
};

// Each test runs with a fresh working folder under the temp directory, named by the process id, so
// the portable marker files it creates land there and are removed in TearDown; the id is set first
// because the app folder path ends with it.
class ProgramConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() / ("tivraui-config-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        programconfig::set_program_id("tessark");
    }
    void TearDown() override
    {
        // The old working folder is restored before remove_all so the process is not left inside
        // the folder being deleted.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path previous, folder;
};

} // namespace

// The order the checks follow: an absolute XDG_DATA_HOME joined with the program id, else HOME
// plus .local/share and the id, and a portable.txt in the working folder overrides both.
TEST_F(ProgramConfigTest, PortableFileOrFolderKeepsDataInTheWorkingFolder)
{
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(get_app_folder_path(), std::filesystem::path("/data/home/tessark"));
    ::setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(get_app_folder_path(), std::filesystem::path(std::getenv("HOME")) / ".local/share/tessark")
        << "a relative XDG_DATA_HOME is ignored";
    // A folder named portable.txt counts as the marker just as a plain file does; each is tried in
    // turn.
    std::filesystem::create_directory("portable.txt");
    EXPECT_EQ(get_app_folder_path(), folder);
    std::filesystem::remove("portable.txt");
    std::ofstream("portable.txt").close();
    EXPECT_EQ(get_app_folder_path(), folder);
    // The asset path is the relative assets folder joined with the name, not put under the app
    // folder even in portable mode.
    EXPECT_EQ(get_asset_path("tivra.rcss"), std::filesystem::path("assets/tivra.rcss"));
}

// An empty name counts as unset, so the getter throws until a non-empty name is given; the test
// ends with a name set.
TEST(ProgramNameTest, GettersThrowUntilSet)
{
    programconfig::set_program_name("");
    EXPECT_THROW(programconfig::get_program_name(), std::runtime_error);
    programconfig::set_program_name("Tessark");
    EXPECT_EQ(programconfig::get_program_name(), "Tessark");
}

// The callbacks run before each open call returns, which is why calls is 4 right after the last
// one; fake stays usable only while the dialogs object it points to is installed.
TEST(DialogTest, CallbacksGetTheChoiceOrACancel)
{
    auto dialogs = std::make_unique<FakeDialogs>();
    FakeDialogs* fake = dialogs.get();
    set_file_dialogs(std::move(dialogs));
    int calls = 0;
    open_file_dialog([&](bool ok, const std::filesystem::path& path) {
        ++calls;
        EXPECT_FALSE(ok);
        EXPECT_TRUE(path.empty());
    });
    fake->single = "/roms/game.z64";
    open_file_dialog([&](bool ok, const std::filesystem::path& path) {
        ++calls;
        EXPECT_TRUE(ok);
        EXPECT_EQ(path, "/roms/game.z64");
    });
    open_file_dialog_multiple([&](bool ok, const std::vector<std::filesystem::path>& paths) {
        ++calls;
        EXPECT_FALSE(ok);
        EXPECT_TRUE(paths.empty());
    });
    fake->multiple = {"/mods/a.vud", "/mods/b.vud"};
    open_file_dialog_multiple([&](bool ok, const std::vector<std::filesystem::path>& paths) {
        ++calls;
        EXPECT_TRUE(ok);
        EXPECT_EQ(paths, fake->multiple);
    });
    EXPECT_EQ(calls, 4);
    // Clearing the slot frees the fake, so fake must not be used after this line.
    set_file_dialogs(nullptr);
}

// message_box both writes the text to stdout with an [ERROR] prefix and newline, and hands the
// bare text to the installed message boxes.
TEST(MessageBoxTest, ShowsTheMessageAndPrintsIt)
{
    std::vector<std::string> shown;
    set_message_boxes(std::make_unique<tivraui_test::RecordingMessageBoxes>(&shown));
    programconfig::set_program_name("Tessark");
    testing::internal::CaptureStdout();
    message_box("Bad image");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] Bad image\n");
    EXPECT_EQ(shown, std::vector<std::string>{"Bad image"});
    set_message_boxes(nullptr);
}
