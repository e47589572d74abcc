// The fuzz targets over their seed corpus and deterministic mutations of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "../fuzz/fuzz_targets.h"

namespace {

// Loads every file under the corpus directory for kind as raw bytes. The directory comes from the
// RMLITE_FUZZ_CORPUS macro, and file order follows directory_iterator, which the standard leaves
// unspecified.
std::vector<std::string> seeds(const char* kind)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(RMLITE_FUZZ_CORPUS) / kind)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out.push_back(ss.str());
    }
    return out;
}

// Byte flips, insertions of syntax characters, deletions and truncations.
std::string mutate(std::string s, std::mt19937& rng)
{
    // sizeof counts the terminating null, hence the minus one when indexing.
    static const char syntax[] = "<>/=\"'&;#{}():,.*[]!- \n";
    // One to eight edits; the loop stops early once the string is empty, so no index is taken
    // modulo zero.
    const int edits = 1 + int(rng() % 8);
    for (int i = 0; i < edits && !s.empty(); ++i) {
        const size_t at = rng() % s.size();
        switch (rng() % 4) {
        case 0: s[at] = char(rng() % 256); break;
        case 1: s.insert(at, 1, syntax[rng() % (sizeof syntax - 1)]); break;
        // erase clamps the count at the end of the string, so up to 16 bytes may go near the end.
        case 2: s.erase(at, 1 + rng() % 16); break;
        default: s.resize(at); break;
        }
    }
    return s;
}

void run(void (*target)(const uint8_t*, size_t), const char* kind)
{
    // Fixed seed, so every run makes the same mutations; the generator runs on across seeds, so
    // one seed's mutants depend on the corpus order before it.
    std::mt19937 rng(12345);
    const auto corpus = seeds(kind);
    // An empty corpus fails instead of passing with nothing run.
    ASSERT_FALSE(corpus.empty());
    for (const std::string& seed : corpus) {
        target(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        // Each seed runs once unchanged, then as 150 mutants.
        for (int i = 0; i < 150; ++i) {
            const std::string m = mutate(seed, rng);
            target(reinterpret_cast<const uint8_t*>(m.data()), m.size());
        }
    }
}

} // namespace

TEST(FuzzSeeds, RmlParserSurvivesMutations) { run(rmlite_fuzz::run_rml, "rml"); }
TEST(FuzzSeeds, RcssParserSurvivesMutations) { run(rmlite_fuzz::run_rcss, "rcss"); }
