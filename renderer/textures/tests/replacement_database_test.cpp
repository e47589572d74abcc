/*
 * Tests ReplacementDatabase's JSON reading and writing, its hash index and its rules for
 * operations and shifts. The reading cases pin down defaults per configuration version, how
 * mistyped or out-of-range values are treated, and which inputs throw nlohmann::json::exception.
 * The writing cases check that older input is written in the current format and that a written
 * document reads back to the same text. The remaining cases cover hash texts, wildcard matching,
 * and how filters and defaults settle Auto operations and shifts.
 */
#include <gtest/gtest.h>

#include "lumira/textures/replacement_database.h"

namespace Lumira {
namespace {

TEST(ReplacementDatabaseJson, MissingKeysTakeTheirDefaults) {
    struct Case {
        const char* text;
        ReplacementOperation operation;
        ReplacementShift shift;
        uint32_t hashVersion;
    };
    // {} alone takes the current defaults, hash version 5 and a Half shift; once a configuration
    // object exists, missing versions mean the oldest format. A boolean hashVersion leaves the
    // default, and a fractional one is truncated, so 4.9 reads as 4. configurationVersion always
    // reads back as 3.
    const Case cases[] = {
        {R"({})", ReplacementOperation::Stream, ReplacementShift::Half, 5},
        // A configuration without versions is the oldest format: hash version 1, no shift.
        {R"({"configuration": {}})", ReplacementOperation::Stream, ReplacementShift::None, 1},
        {R"({"configuration": {"configurationVersion": 3}})", ReplacementOperation::Stream, ReplacementShift::Half, 1},
        {R"({"configuration": {"configurationVersion": 2, "hashVersion": true, "defaultOperation": "stall"}})",
         ReplacementOperation::Stall, ReplacementShift::None, 1},
        // Enumeration texts are exact; anything else is the first member.
        {R"({"configuration": {"defaultOperation": "Stream", "defaultShift": 1, "hashVersion": 4.9}})",
         ReplacementOperation::Preload, ReplacementShift::None, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ReplacementDatabase database = ReplacementDatabase::fromJsonText(c.text);
        EXPECT_EQ(database.configuration.autoPath, ReplacementAutoPath::Lumira);
        EXPECT_EQ(database.configuration.defaultOperation, c.operation);
        EXPECT_EQ(database.configuration.defaultShift, c.shift);
        EXPECT_EQ(database.configuration.hashVersion, c.hashVersion);
        EXPECT_EQ(database.configuration.configurationVersion, 3u);
        EXPECT_TRUE(database.textures.empty());
    }
}

TEST(ReplacementDatabaseJson, OutOfRangeVersionsClampInsteadOfOverflowing) {
    EXPECT_EQ(ReplacementDatabase::fromJsonText(R"({"configuration": {"hashVersion": 1e300}})").configuration.hashVersion,
              0xFFFFFFFFu);
    EXPECT_EQ(ReplacementDatabase::fromJsonText(R"({"configuration": {"hashVersion": -3.5}})").configuration.hashVersion,
              0u);
}

TEST(ReplacementDatabaseJson, WritesTheCurrentFormatFromOlderInput) {
    // Entry a has only the older lumirav1 key, which fills lumira; entry b has both and keeps
    // lumira. The backslash in the wildcard becomes '/'.
    const ReplacementDatabase database = ReplacementDatabase::fromJsonText(R"({
        "configuration": {"configurationVersion": 2, "hashVersion": 5, "autoPath": "rice"},
        "textures": [
            {"path": "a", "hashes": {"lumirav1": "00000000000000aa"}},
            {"path": "b", "hashes": {"lumirav1": "1", "lumira": "00000000000000bb", "rice": "x#1"},
             "operation": "preload", "shift": "none"}
        ],
        "operationFilters": [{"wildcard": "ui\\*"}],
        "shiftFilters": [{"wildcard": "*.png", "shift": "auto"}],
        "extraFiles": ["notes.txt"],
        "unknown": 1
    })");
    ASSERT_EQ(database.textures.size(), 2u);
    EXPECT_EQ(database.textures[0].hashes.lumira, "00000000000000aa");
    EXPECT_EQ(database.textures[1].hashes.lumira, "00000000000000bb");
    EXPECT_EQ(database.operationFilters[0].wildcard, "ui/*");

    // Keys are sorted, the indent is four spaces and the text ends with a newline. The unknown key
    // is dropped, and a filter without an operation is written as stream. Every texture gets a
    // rice text even when it is empty, and a texture's operation and shift appear only where they
    // were given as other than Auto.
    EXPECT_EQ(database.toJsonText(), R"({
    "configuration": {
        "autoPath": "rice",
        "configurationVersion": 3,
        "defaultOperation": "stream",
        "defaultShift": "none",
        "hashVersion": 5
    },
    "extraFiles": [
        "notes.txt"
    ],
    "operationFilters": [
        {
            "operation": "stream",
            "wildcard": "ui/*"
        }
    ],
    "shiftFilters": [
        {
            "shift": "auto",
            "wildcard": "*.png"
        }
    ],
    "textures": [
        {
            "hashes": {
                "lumira": "00000000000000aa",
                "rice": ""
            },
            "path": "a"
        },
        {
            "hashes": {
                "lumira": "00000000000000bb",
                "rice": "x#1"
            },
            "operation": "preload",
            "path": "b",
            "shift": "none"
        }
    ]
}
)");
}

TEST(ReplacementDatabaseJson, WrittenDocumentRoundTripsByteForByte) {
    ReplacementDatabase database;
    database.configuration.defaultOperation = ReplacementOperation::Stall;
    database.addReplacement({"textures/a", {stringFromHash(0x123456789abcdef0), ""}, ReplacementOperation::Auto,
                             ReplacementShift::Half});
    database.addReplacement({"", {stringFromHash(7), "X#1"}, ReplacementOperation::Stream, ReplacementShift::Auto});
    database.operationFilters.push_back({"*.dds", ReplacementOperation::Preload});
    // The non-ASCII name is valid UTF-8, so writing succeeds and its bytes survive the round trip.
    database.extraFiles = {"credits.txt", "\xc3\xa9t\xc3\xa9.txt"};
    const std::string text = database.toJsonText();
    const ReplacementDatabase reread = ReplacementDatabase::fromJsonText(text);
    EXPECT_EQ(reread.toJsonText(), text);
    EXPECT_EQ(reread.getReplacement(0x123456789abcdef0).path, "textures/a");
}

TEST(ReplacementDatabaseJson, MistypedFieldsThrow) {
    // A top-level array, wrong types inside the document, a comment and truncated text all throw.
    // Unlike the boolean case above, a string hashVersion throws.
    const char* cases[] = {
        R"([])",
        R"({"textures": {}})",
        R"({"textures": [1]})",
        R"({"textures": [{"path": 3}]})",
        R"({"textures": [{"hashes": {"lumira": 3}}]})",
        R"({"configuration": {"hashVersion": "5"}})",
        R"({"extraFiles": [1]})",
        R"({"a": 1 // comment
           })",
        R"({"textures": [)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReplacementDatabase::fromJsonText(text), nlohmann::json::exception);
    }
}

TEST(ReplacementDatabase, HashIndexKeepsOneEntryPerHash) {
    // "abc" and "0xABC" parse to the same hash, so the later entry owns it in the index. The entry
    // with an empty lumira text is not indexed at all.
    ReplacementDatabase database = ReplacementDatabase::fromJsonText(R"({"textures": [
        {"path": "first", "hashes": {"lumira": "abc"}},
        {"path": "none", "hashes": {"lumira": ""}},
        {"path": "second", "hashes": {"lumira": "0xABC"}}
    ]})");
    EXPECT_EQ(database.getReplacement(0xabc).path, "second");
    EXPECT_EQ(database.hashToTextureIndex.size(), 1u);

    // addReplacement appends even for a hash already present and returns the new entry's index;
    // earlier entries stay in place.
    EXPECT_EQ(database.addReplacement({"third", {"abc", ""}}), 2u);
    EXPECT_EQ(database.textures.size(), 3u);
    EXPECT_EQ(database.textures[2].path, "third");
    EXPECT_EQ(database.textures[0].path, "first");

    // Absent hashes give an empty entry, not the pack's defaults.
    const ReplacementTexture absent = database.getReplacement(0xdef);
    EXPECT_TRUE(absent.path.empty() && absent.hashes.lumira.empty());
    EXPECT_EQ(absent.operation, ReplacementOperation::Auto);
    EXPECT_EQ(absent.shift, ReplacementShift::Auto);
}

TEST(ReplacementDatabase, HashTexts) {
    // Leading spaces and 0x are accepted, reading stops at the first non-hex character, and text
    // with no hex digits gives 0.
    EXPECT_EQ(hashFromString("  0x00FF"), 0xffu);
    EXPECT_EQ(hashFromString("12zz"), 0x12u);
    EXPECT_EQ(hashFromString("zz"), 0u);
    // Written as 16 lower-case hex digits, zero-padded.
    EXPECT_EQ(stringFromHash(0xabc), "0000000000000abc");
    EXPECT_EQ(removeKnownExtension("Dir/A.PNG"), "Dir/A");
    // Only a known extension at the very end is removed, whatever its case.
    EXPECT_EQ(removeKnownExtension("a.dds.txt"), "a.dds.txt");
}

TEST(ReplacementDatabase, MatchWildcard) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // Matching is case-sensitive and must cover the whole text. '?' also matches '/', and '*' may
    // match nothing. Matching "abcbc" against "a*bc" needs the star to go past its first possible
    // stopping point.
    const Case cases[] = {
        {"a/b.png", "*.png", true},  {"a/b.png", "a?b.png", true}, {"A.png", "a.png", false},
        {"", "*", true},             {"", "", true},               {"x", "", false},
        {"a*b", "a*", true},         {"ab", "a*b*c", false},       {"abcbc", "a*bc", true},
        {"a.png.dds", "*.png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchWildcard(c.text, c.pattern), c.matches) << c.text << " / " << c.pattern;
    }
}

TEST(ReplacementDatabase, LastMatchingFilterWinsForAutoOnly) {
    ReplacementDatabase database;
    database.configuration.defaultOperation = ReplacementOperation::Stream;
    database.operationFilters = {{"*.png", ReplacementOperation::Stall}, {"ui/*", ReplacementOperation::Preload}};
    database.shiftFilters = {{"ui/*", ReplacementShift::None}};
    // ui/x.png matches both filters, and the later one wins.
    EXPECT_EQ(database.resolveOperation("ui/x.png", ReplacementOperation::Auto), ReplacementOperation::Preload);
    EXPECT_EQ(database.resolveOperation("y.png", ReplacementOperation::Auto), ReplacementOperation::Stall);
    EXPECT_EQ(database.resolveOperation("y.dds", ReplacementOperation::Auto), ReplacementOperation::Stream);
    // An operation other than Auto is kept as given.
    EXPECT_EQ(database.resolveOperation("ui/x.png", ReplacementOperation::Stream), ReplacementOperation::Stream);
    EXPECT_EQ(database.resolveShift("ui/x.png", ReplacementShift::Auto), ReplacementShift::None);
    // No shift filter matches, so the default-constructed database's Half applies.
    EXPECT_EQ(database.resolveShift("x.png", ReplacementShift::Auto), ReplacementShift::Half);

    ResolvedPathMap map{{1, {0, 1, "a.png", ReplacementOperation::Stream, ReplacementOperation::Auto,
                             ReplacementShift::Half, ReplacementShift::Auto}}};
    database.configuration.defaultOperation = ReplacementOperation::Preload;
    database.configuration.defaultShift = ReplacementShift::None;
    // The record's stored Stream is replaced because resolution starts again from its Auto
    // request: *.png gives Stall, and the new None default sets the shift.
    database.resolveOperations(map);
    database.resolveShifts(map);
    EXPECT_EQ(map[1].operation, ReplacementOperation::Stall);
    EXPECT_EQ(map[1].shift, ReplacementShift::None);
}

} // namespace
} // namespace Lumira
