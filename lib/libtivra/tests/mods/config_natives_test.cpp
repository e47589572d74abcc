/*
 * Tests the configuration natives that mods call from guest code. The fixture maps 512 MiB as
 * emulated memory, starts the guest heap in it and registers the exports. It then opens one folder
 * mod, m1, in the shared registry, with seven typed options, a version and a dependency on m2.
 * Each call places a string argument in guest memory, points a0 at it, invokes the export by name
 * for mod 0, and reads the answer from v0, f0 or guest memory.
 */
#include "tivra/mods/config_natives.hpp"

#include "tivra/heap.hpp"
#include "tivra/mod_facade.hpp"
#include "tivra/mod_registry.hpp"
#include "tivra/overlays.hpp"
#include "tivra/saves.hpp"

#include "registry_fixture.hpp"

#include <sys/mman.h>

#include <cstring>

using namespace tivra::mods;
using namespace tivra::mods::testing;

namespace {

constexpr uint32_t memory_size = 0x20000000; // the 512 MiB read-write area
constexpr uint32_t string_address = 0x80010000;
constexpr uint32_t heap_start = 0x81000000;

class ConfigNativesTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // MAP_NORESERVE lets the 512 MiB be mapped without committing it; only the pages that are
        // touched get backed.
        void* memory = mmap(nullptr, memory_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(memory, MAP_FAILED);
        rdram = static_cast<uint8_t*>(memory);
        tivra::init_heap(rdram, heap_start);
        register_config_exports();

        const nlohmann::json options = {
            {{"id", "num"}, {"name", "N"}, {"type", "Number"}, {"default", 2.9}},
            {{"id", "neg"}, {"name", "N"}, {"type", "Number"}, {"default", -2.9}},
            {{"id", "huge"}, {"name", "N"}, {"type", "Number"}, {"default", 1e12}},
            {{"id", "flag"}, {"name", "F"}, {"type", "Bool"}, {"default", true}},
            {{"id", "mode"}, {"name", "M"}, {"type", "Enum"}, {"options", {"a", "b", "c", "d"}}, {"default", "d"}},
            {{"id", "s15"}, {"name", "S"}, {"type", "String"}, {"default", "abcdefghijklmno"}},
            {{"id", "s16"}, {"name", "S"}, {"type", "String"}, {"default", "abcdefghijklmnop"}},
        };
        write_folder_mod("m1", manifest_for("m1", {{"config_schema", {{"options", options}}}, {"version", "3.4.5"},
                                                   {"dependencies", {"m2"}}}));
        // The natives answer through the process-wide registry.
        std::lock_guard lock(registry_mutex());
        tivra::mods::registry().register_game("tk");
        std::string param;
        ASSERT_EQ(tivra::mods::registry().open_mod_from_path(mods_folder / "m1", param, {}, true), ModOpenError::Good)
            << param;
        // ctx is reset after the mod opens, so each test starts with zeroed registers.
        ctx = tivra_context{};
    }

    void TearDown() override {
        munmap(rdram, memory_size);
        {
            std::lock_guard lock(registry_mutex());
            tivra::mods::registry().close_mods();
        }
        RegistryTest::TearDown();
    }

    void put_string(uint32_t address, const std::string& text) {
        for (size_t i = 0; i <= text.size(); i++) {
            // Guest bytes sit at their address minus 0x80000000 with the low two bits flipped,
            // matching the word layout the natives read; for example, 0x80010000 is host byte 3.
            // The terminating zero is written too.
            rdram[(address + i - 0x80000000) ^ 3] = i < text.size() ? uint8_t(text[i]) : 0;
        }
    }

    std::string get_string(uint32_t address) {
        std::string text;
        for (char c; (c = char(rdram[(address++ - 0x80000000) ^ 3])) != '\0';) {
            text.push_back(c);
        }
        return text;
    }

    // Calls a mod-aware native for mod 0 with a0 pointing at the given text.
    void call(const std::string& name, const std::string& a0_text = {}) {
        put_string(string_address, a0_text);
        // The address is sign-extended to 64 bits, as a MIPS register holds it.
        ctx.r4 = gpr(int64_t(int32_t(string_address)));
        tivra::overlays::get_mod_aware_export(name)(rdram, &ctx, 0);
    }

    void call_base(const std::string& name) {
        reinterpret_cast<tivra_func_t*>(tivra::overlays::get_base_export(name))(rdram, &ctx);
    }

    int32_t v0() const { return int32_t(ctx.r2); }

    uint32_t heap_allocated() { return tivra::heap_diagnostics(rdram).allocated; }

    uint8_t* rdram = nullptr;
    tivra_context ctx{};
};

} // namespace

TEST_F(ConfigNativesTest, AllTenAreRegistered) {
    // Seven natives take the calling mod's index and three take none, ten in all.
    for (const char* name : {"tivra_get_config_u32", "tivra_get_config_double", "tivra_get_config_string",
                             "tivra_get_mod_version", "tivra_change_save_file", "tivra_get_mod_file_path",
                             "tivra_is_dependency_met"}) {
        EXPECT_NE(tivra::overlays::get_mod_aware_export(name), nullptr) << name;
    }
    for (const char* name : {"tivra_free_config_string", "tivra_get_save_file_path", "tivra_get_mod_folder_path"}) {
        EXPECT_NE(tivra::overlays::get_base_export(name), nullptr) << name;
    }
}

TEST_F(ConfigNativesTest, NumbersAndFlags) {
    struct Case {
        const char* option;
        int32_t as_u32;
        double as_double;
    };
    // Numbers truncate toward zero (2.9 gives 2 and -2.9 gives -2), and one outside the 32-bit
    // range gives INT32_MIN. True gives 1, enum value d gives its index 3, and a string or unknown
    // option gives 0.
    const std::vector<Case> cases = {
        {"num", 2, 2.9},      {"neg", -2, -2.9}, {"huge", INT32_MIN, 1e12}, {"flag", 1, 1.0},
        {"mode", 3, 3.0},     {"s15", 0, 0.0},   {"missing", 0, 0.0},
    };
    for (const Case& c : cases) {
        // v0 is preset, so a native that left it unwritten would fail the check.
        ctx.r2 = 0x1234;
        call("tivra_get_config_u32", c.option);
        EXPECT_EQ(v0(), c.as_u32) << c.option;
        EXPECT_EQ(ctx.r2, gpr(int64_t(c.as_u32))) << c.option; // sign-extended
        call("tivra_get_config_double", c.option);
        EXPECT_EQ(ctx.f0.d, c.as_double) << c.option;
    }
}

TEST_F(ConfigNativesTest, StringsAreCopiedIntoTheGuestHeap) {
    call("tivra_get_config_string", "s15");
    const uint32_t first = uint32_t(v0());
    ASSERT_GE(first, heap_start);
    EXPECT_EQ(get_string(first), "abcdefghijklmno");
    const uint32_t after_first = heap_allocated();
    // Fifteen characters plus the terminator need 16 bytes; the sixteen-character string needs 17.
    EXPECT_GE(after_first, 16u);
    call("tivra_get_config_string", "s16");
    EXPECT_EQ(get_string(uint32_t(v0())), "abcdefghijklmnop");
    const uint32_t after_second = heap_allocated();
    EXPECT_GE(after_second - after_first, 17u);

    // A non-string option returns 0 and allocates nothing.
    call("tivra_get_config_string", "num");
    EXPECT_EQ(v0(), 0);
    EXPECT_EQ(heap_allocated(), after_second);

    ctx.r4 = gpr(int64_t(int32_t(first)));
    call_base("tivra_free_config_string");
    // Freeing the first string leaves only the second one's allocation.
    EXPECT_EQ(heap_allocated(), after_second - after_first);
    EXPECT_TRUE(tivra::heap_invariants_hold(rdram));

    // Restarting the heap at the end of the mapped range leaves no space, so the copy fails and
    // returns 0; its error message is captured to keep the log quiet.
    tivra::init_heap(rdram, 0xA0000000); // no room left
    ::testing::internal::CaptureStderr();
    call("tivra_get_config_string", "s15");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(v0(), 0);
}

TEST_F(ConfigNativesTest, GuestAddressesOutsideMemoryAreNotTouched) {
    // A string argument outside the emulated memory reads as "" and names no option.
    ctx.r4 = 0x10;
    tivra::overlays::get_mod_aware_export("tivra_get_config_u32")(rdram, &ctx, 0);
    EXPECT_EQ(v0(), 0);

    ctx.r4 = gpr(int64_t(int32_t(0x80000100)));
    // a1 points past the end and a2 at a word whose last two bytes would fall outside, so only the
    // major number at a0 is written.
    ctx.r5 = gpr(int64_t(int32_t(0xA0000000)));
    ctx.r6 = gpr(int64_t(int32_t(0x9FFFFFFE)));
    tivra::overlays::get_mod_aware_export("tivra_get_mod_version")(rdram, &ctx, 0);
    uint32_t major = 0;
    std::memcpy(&major, rdram + 0x100, 4);
    EXPECT_EQ(major, 3u);
    EXPECT_EQ(rdram[memory_size - 2], 0); // the word that would cross the end is not written
}

TEST_F(ConfigNativesTest, VersionPathsAndDependencies) {
    ctx.r4 = gpr(int64_t(int32_t(0x80000100)));
    ctx.r5 = gpr(int64_t(int32_t(0x80000104)));
    ctx.r6 = gpr(int64_t(int32_t(0x80000108)));
    // Version 3.4.5 is written as three words through a0, a1 and a2.
    tivra::overlays::get_mod_aware_export("tivra_get_mod_version")(rdram, &ctx, 0);
    uint32_t words[3];
    std::memcpy(words, rdram + 0x100, sizeof(words));
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[1], 4u);
    EXPECT_EQ(words[2], 5u);

    // The save file name tk under an empty folder name gives saves/tk.bin under the test root.
    ASSERT_TRUE(tivra::set_save_file_name("", "tk"));
    call_base("tivra_get_save_file_path");
    EXPECT_EQ(get_string(uint32_t(v0())), (root / "saves" / "tk.bin").string());
    call_base("tivra_get_mod_folder_path");
    EXPECT_EQ(get_string(uint32_t(v0())), mods_folder.string());
    call("tivra_get_mod_file_path");
    EXPECT_EQ(get_string(uint32_t(v0())), (mods_folder / "m1").string());

    // m2 is declared in the manifest but never opened, so it reads as not loaded; an undeclared id
    // reads as not declared.
    call("tivra_is_dependency_met", "m2");
    EXPECT_EQ(v0(), int32_t(DependencyStatus::NotLoaded));
    call("tivra_is_dependency_met", "other");
    EXPECT_EQ(v0(), int32_t(DependencyStatus::NotDeclared));
}

TEST_F(ConfigNativesTest, SaveFileNamesStayInsideTheModsSaveFolder) {
    const std::filesystem::path chosen = root / "saves" / "m1" / "second.bin";
    // A plain name is placed in the mod's own save folder, saves/m1.
    call("tivra_change_save_file", "second");
    EXPECT_EQ(tivra::get_save_file_path(), chosen);
    ::testing::internal::CaptureStderr();
    // Empty, parent-directory, slash and backslash names are rejected and leave the earlier path
    // in place; the rejections log the message checked below.
    for (const char* bad : {"", "..", "../other/x", "a/b", "a\\b"}) {
        call("tivra_change_save_file", bad);
        EXPECT_EQ(tivra::get_save_file_path(), chosen) << bad;
    }
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("invalid save file name"), std::string::npos);
}
