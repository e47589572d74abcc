// Save memory without its thread: sizes, file names from mod code, the file's exact bytes
// with its ".bak" companion, short files, failures, and the EEPROM natives.
#include "tivra_test/runtime_fixture.hpp"
#include "sorvane/guest_memory.hpp"
#include "tivra/context.hpp"
#include "tivra/saves.hpp"
#include "tivra_test/death_output.hpp"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using tivra::SaveType;

// The guest address from which data is copied into save memory.
constexpr uint32_t source = 0x80100000u;

class SaveMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(rdram(), nullptr);
        // Eeprom4K gives a 512-byte buffer; an empty subfolder places the file at
        // saves/tk.n64.us.bin, and loading when no file exists leaves the buffer all zeros.
        tivra::set_save_type(SaveType::Eeprom4K);
        ASSERT_TRUE(tivra::set_save_file_name("", "tk.n64.us"));
        tivra::load_save_file();
        tivra::reset_context(ctx);
    }

    fs::path save_path() const { return folder.path() / "saves" / "tk.n64.us.bin"; }

    // Copies the whole save into guest memory at 0x80200000, then reads it back byte by byte.
    std::vector<uint8_t> buffer() {
        std::vector<uint8_t> bytes(tivra::get_save_size(tivra::get_save_type()));
        tivra::save_read(rdram(), 0x80200000u, 0, static_cast<uint32_t>(bytes.size()));
        for (uint32_t i = 0; i < bytes.size(); i++) {
            bytes[i] = sorvane::load_byte(rdram(), 0x80200000u + i);
        }
        return bytes;
    }

    void eeprom_call(tivra_func_t* native, uint32_t block, uint32_t address, uint32_t length) {
        ctx.r5 = block;
        // The address is sign-extended to the register width, as a 32-bit guest value would be.
        ctx.r6 = static_cast<gpr>(static_cast<int32_t>(address));
        ctx.r7 = length;
        native(rdram(), &ctx);
        // r2 must be 0 after every call.
        EXPECT_EQ(ctx.r2, 0u);
    }

    uint8_t* rdram() const { return memory.rdram(); }

    tivra_test::ConfigFolder folder;
    tivra_test::EmulatedMemory memory;
    tivra_context ctx{};
};

TEST(SaveSizes, FollowTheSaveType) {
    EXPECT_EQ(tivra::get_save_size(SaveType::NoSave), 0u);
    EXPECT_EQ(tivra::get_save_size(SaveType::Eeprom4K), 512u);
    EXPECT_EQ(tivra::get_save_size(SaveType::Eeprom16K), 2048u);
    EXPECT_EQ(tivra::get_save_size(SaveType::StaticRam), 32768u);
    EXPECT_EQ(tivra::get_save_size(SaveType::FlashMemory), 131072u);
    EXPECT_EQ(tivra::get_save_size(SaveType::AllKinds), 131072u);
    // A value past the defined types gives size 0.
    EXPECT_EQ(tivra::get_save_size(static_cast<SaveType>(6)), 0u);
}

TEST_F(SaveMemory, NamesFromModCodeStayInTheSavesFolder) {
    ASSERT_TRUE(tivra::set_save_file_name("my_mod", "slot 1"));
    EXPECT_EQ(tivra::get_save_file_path(), folder.path() / "saves" / "my_mod" / "slot 1.bin");
    // The rejected names include empty ones, "." and "..", both kinds of separator and absolute
    // paths; both set and change refuse them and keep the previous path.
    for (const auto& [subfolder, name] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"..", "x"}, {"a/b", "x"}, {"a\\b", "x"}, {"/abs", "x"}, {"m", "../x"}, {"m", "/etc/x"},
             {"m", "a/b"}, {"m", ""}, {".", "x"}}) {
        EXPECT_FALSE(tivra::set_save_file_name(subfolder, name)) << subfolder << " " << name;
        EXPECT_FALSE(tivra::change_save_file(subfolder, name)) << subfolder << " " << name;
    }
    EXPECT_EQ(tivra::get_save_file_path(), folder.path() / "saves" / "my_mod" / "slot 1.bin");
}

TEST_F(SaveMemory, FileHoldsTheBufferExactlyAndKeepsTheLastAsBackup) {
    EXPECT_TRUE(fs::is_directory(folder.path() / "saves"));
    EXPECT_FALSE(fs::exists(save_path()));
    sorvane::store_word(rdram(), source, 0x01020304u);
    // The word's bytes reach the file in the order 01 02 03 04.
    tivra::save_write(rdram(), source, 0, 4);
    ASSERT_TRUE(tivra::write_save_file());
    std::vector<uint8_t> first(512, 0);
    first[0] = 1, first[1] = 2, first[2] = 3, first[3] = 4;
    EXPECT_EQ(tivra_test::file_bytes(save_path()), first);

    // save_clear takes an offset, a count and a fill value: bytes 0 and 1 become 0xEE.
    tivra::save_clear(0, 2, 0xEE);
    ASSERT_TRUE(tivra::write_save_file());
    // The previous file becomes the .bak copy, and no ".temp" file is left behind.
    EXPECT_EQ(tivra_test::file_bytes(fs::path(save_path()) += ".bak"), first);
    EXPECT_EQ(tivra_test::file_bytes(save_path())[0], 0xEE);
    EXPECT_FALSE(fs::exists(fs::path(save_path()) += ".temp"));
}

TEST_F(SaveMemory, ShortFilesAndBackupsFillTheBuffer) {
    tivra::save_clear(0, 512, 0x55);
    // A 3-byte file replaces the whole buffer: the rest becomes 0, not the 0x55 written by
    // save_clear.
    tivra_test::write_bytes(save_path(), {9, 8, 7});
    tivra::load_save_file();
    std::vector<uint8_t> expected(512, 0);
    expected[0] = 9, expected[1] = 8, expected[2] = 7;
    EXPECT_EQ(buffer(), expected);

    // With only the backup present, the backup is loaded.
    fs::rename(save_path(), fs::path(save_path()) += ".bak");
    tivra::save_clear(0, 512, 0x55);
    tivra::load_save_file();
    EXPECT_EQ(buffer(), expected);

    fs::remove(fs::path(save_path()) += ".bak");
    // With neither file present, the buffer becomes all zeros.
    tivra::load_save_file();
    EXPECT_EQ(buffer(), std::vector<uint8_t>(512, 0));
}

TEST_F(SaveMemory, AFailedWriteIsReportedAndKeepsThePreviousFile) {
    tivra::save_clear(0, 4, 7);
    ASSERT_TRUE(tivra::write_save_file());
    // Every later write fails: the save folder's place is taken by a file.
    fs::rename(folder.path() / "saves", folder.path() / "moved");
    tivra_test::write_bytes(folder.path() / "saves", {});
    tivra::save_clear(0, 4, 9);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(tivra::write_save_file());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to write to the save file."), std::string::npos);
    // The file written earlier, now in the moved folder, still holds 7.
    EXPECT_EQ(tivra_test::file_bytes(folder.path() / "moved" / "tk.n64.us.bin")[0], 7);
}

TEST_F(SaveMemory, EepromNativesAddressEightByteBlocks) {
    for (uint32_t i = 0; i < 16; i++) {
        sorvane::store_byte(rdram(), source + i, static_cast<uint8_t>(0xA0 + i));
    }
    // Block 3 starts at byte 3 * 8 = 24, so 16 bytes cover 24 to 39, and bytes 23 and 40 stay 0.
    eeprom_call(osEepromLongWrite_tivra, 3, source, 16);
    // The block comes from the low byte, 0x13F & 0xFF = 63, which is byte 504; the length register
    // is 0, yet byte 504 still takes the source's first byte.
    eeprom_call(osEepromWrite_tivra, 0x100 + 63, source, 0); // low byte of a1: the last block
    const std::vector<uint8_t> bytes = buffer();
    EXPECT_EQ(bytes[23], 0);
    EXPECT_EQ(bytes[24], 0xA0);
    EXPECT_EQ(bytes[39], 0xAF);
    EXPECT_EQ(bytes[40], 0);
    EXPECT_EQ(bytes[504], 0xA0);

    // Ranges past the buffer stop at its end.
    eeprom_call(osEepromLongWrite_tivra, 63, source, 0xFFFFFFF0u);
    // Block 200 starts at byte 1600, past the buffer, so nothing is read; block 1 covers bytes 8
    // to 15, which are still 0.
    eeprom_call(osEepromLongRead_tivra, 200, 0x80300000u, 64);
    eeprom_call(osEepromRead_tivra, 1, 0x80300000u, 0);
    EXPECT_EQ(sorvane::load_byte(rdram(), 0x80300000u), 0);
    // The destination ends at 0x9FFFFFFF, so that byte takes buffer byte 25 (0xA1).
    eeprom_call(osEepromLongRead_tivra, 3, 0x9FFFFFFEu, 0x100);
    EXPECT_EQ(sorvane::load_byte(rdram(), 0x9FFFFFFFu), 0xA1);
    // Only 8 source bytes lie below the end of the guest range, so buffer byte 8 stays 0.
    eeprom_call(osEepromLongWrite_tivra, 0, 0x9FFFFFF8u, 0x100);
    EXPECT_EQ(buffer()[8], 0);

    struct Case {
        SaveType type;
        int64_t kind;
    };
    // Eeprom4K reports 1, Eeprom16K and AllKinds report 2, and the other types report 0.
    for (const Case c : {Case{SaveType::Eeprom4K, 1}, Case{SaveType::Eeprom16K, 2}, Case{SaveType::AllKinds, 2},
                         Case{SaveType::StaticRam, 0}, Case{SaveType::NoSave, 0}}) {
        tivra::set_save_type(c.type);
        osEepromQueryType_tivra(rdram(), &ctx);
        EXPECT_EQ(static_cast<int64_t>(ctx.r2), c.kind);
    }
}

TEST_F(SaveMemory, SwitchingBeforeTheSaveThreadStartsDoesNotWait) {
    // Before the save thread runs, a switch returns at once and creates the subfolder.
    ASSERT_TRUE(tivra::change_save_file("some_mod", "first"));
    EXPECT_TRUE(fs::is_directory(folder.path() / "saves" / "some_mod"));
    EXPECT_EQ(tivra::get_save_file_path(), folder.path() / "saves" / "some_mod" / "first.bin");
}

using SaveMemoryDeathTest = SaveMemory;

TEST_F(SaveMemoryDeathTest, EepromNeedsAnEepromSaveType) {
    tivra::set_save_type(SaveType::StaticRam);
    // Any EEPROM call with a non-EEPROM save type ends the process with code 1.
    EXPECT_EXIT(
        {
            tivra_test::capture_stderr_only();
            eeprom_call(osEepromRead_tivra, 0, source, 0);
        },
        ::testing::ExitedWithCode(1), "Attempted to use EEPROM saving with other save type");
}

} // namespace
