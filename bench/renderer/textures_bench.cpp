// Texture packs: indexing a pack of 10,000 replacements from a warm disk cache (folder and
// ".vud" archive), and decode throughput of PNG and DDS replacement images.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "lumira/textures/replacement_image.h"
#include "lumira/textures/replacement_packs.h"
#include "zip_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Lumira;

// The indexing check below compares the resolved path count against this number.
constexpr uint32_t PackEntries = 10000;

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    // Parent folders are created because the pack paths nest, as in "named/2/t250.png".
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An RGBA gradient PNG.
std::vector<uint8_t> gradientPng(uint32_t size) {
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < size; y++) {
        for (uint32_t x = 0; x < size; x++) {
            // The x and y bytes wrap past 255; the third byte is their XOR and alpha is opaque.
            texels.insert(texels.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
        }
    }
    return test::makePng(size, size, 6, texels);
}

struct BenchPack {
    fs::path root;
    fs::path archive;

    BenchPack() {
        // The process id keeps concurrent runs in separate folders.
        root = fs::temp_directory_path() / ("lumira-pack-bench-" + std::to_string(getpid()));
        // Every entry, in both the folder and the archive, holds this same 4 x 4 image.
        const std::vector<uint8_t> png = gradientPng(4);
        std::string json = R"({"configuration": {"configurationVersion": 3, "hashVersion": 5}, "textures": [)";
        std::vector<zip::test::WriterEntry> entries;
        // Half the entries name their file, half are found by the hash in the file name.
        for (uint32_t i = 0; i < PackEntries; i++) {
            // The multiplier is odd, so multiplying by it is one-to-one modulo 2^64, and i + 1
            // from 1 to 10,000 gives 10,000 distinct values.
            const std::string hash = stringFromHash(0x9E3779B97F4A7C15ull * (i + 1));
            const bool named = i % 2 == 0;
            // Files are grouped 100 per folder by i / 100. For example, i = 250 is even and
            // becomes "named/2/t250.png", while i = 251 becomes "auto/2/<hash>.png".
            const std::string path = named ? "named/" + std::to_string(i / 100) + "/t" + std::to_string(i) + ".png"
                                           : "auto/" + std::to_string(i / 100) + "/" + hash + ".png";
            // Named entries list their path without the ".png" (size - 4 drops it), giving
            // "named/2/t250". Auto entries list an empty path and rely on the hash.
            json += std::string(i == 0 ? "" : ",") + R"({"path": ")" +
                    (named ? path.substr(0, path.size() - 4) : std::string()) + R"(", "hashes": {"lumira": ")" + hash +
                    R"("}})";
            writeFile(root / "folder" / path, png);
            entries.push_back({path, png, 0});
        }
        json += "]}";
        writeFile(root / "folder" / "lumira.json", std::vector<uint8_t>(json.begin(), json.end()));
        entries.push_back({"lumira.json", std::vector<uint8_t>(json.begin(), json.end()), 8});
        archive = root / "pack.vud";
        // The archive holds the same files and index as the folder, so the two index benchmarks
        // compare only the container.
        writeFile(archive, zip::test::write_zip(entries));
    }
    ~BenchPack() { fs::remove_all(root); }
};

const BenchPack& benchPack() {
    // The pack is built on first use, shared by both index benchmarks, and removed by its
    // destructor at process exit. Later runs therefore read files the OS has already cached.
    static const BenchPack pack;
    return pack;
}

void indexPack(benchmark::State& state, const ReplacementDirectory& directory) {
    for (auto _ : state) {
        ReplacementPacks packs;
        // Each iteration indexes from scratch with a new ReplacementPacks. An incomplete index
        // aborts the run.
        if (!packs.load({directory}) || packs.packs()[0].resolvedPaths.size() != PackEntries) {
            state.SkipWithError("pack did not index every entry");
            return;
        }
        benchmark::DoNotOptimize(packs);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * PackEntries);
}

void BM_IndexFolderPack10k(benchmark::State& state) { indexPack(state, {benchPack().root / "folder", ""}); }
void BM_IndexArchivePack10k(benchmark::State& state) { indexPack(state, {benchPack().archive, ""}); }

void BM_DecodePng(benchmark::State& state) {
    const std::vector<uint8_t> png = gradientPng(uint32_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodePng(png));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Bytes counted are the decoded RGBA8 output, size squared times 4, not the PNG's compressed
    // size.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(0) * 4);
}

void BM_DecodeDdsBc1WithMips(benchmark::State& state) {
    const auto size = uint32_t(state.range(0));
    // Each level halves both sides, clamped at 1, and total sums the BC1 bytes of every level so
    // the DDS payload is exactly the size of its mip chain.
    const uint32_t mips = fullMipCount(size, size);
    uint64_t total = 0;
    for (uint32_t i = 0; i < mips; i++) {
        total += mipByteSize(uint32_t(DxgiFormat::BC1Unorm), std::max(1u, size >> i), std::max(1u, size >> i));
    }
    const std::vector<uint8_t> dds = test::makeDds(size, size, mips, "DXT1", std::vector<uint8_t>(total, 0x5A));
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeDds(dds));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Unlike the PNG case, bytes here are the compressed input size.
    state.SetBytesProcessed(int64_t(state.iterations() * total));
}

} // namespace

BENCHMARK(BM_IndexFolderPack10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexArchivePack10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeDdsBc1WithMips)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);
