// Replacement throughput: images per second that the stream threads read from a pack folder,
// decode and upload on the Vulkan device, for PNG and BC1 DDS files.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "lumira/texcache/stream_workers.h"
#include "velt/vulkan.h"

namespace {

namespace fs = std::filesystem;
using namespace Lumira;

// This is both the number of requests per timed batch and the number of results each batch must
// return.
constexpr uint32_t ImagesPerBatch = 64;

// A folder of ImagesPerBatch images of one kind and size, written once per process.
struct ImageFolder {
    fs::path root;
    std::shared_ptr<const FileSystem> files;

    ImageFolder(bool dds, uint32_t size) {
        // The name carries the process id, the image kind and the size, e.g.
        // "lumira-replacement-bench-4321-dds-256", so separate processes and argument sets never
        // share a folder.
        root = fs::temp_directory_path() /
               ("lumira-replacement-bench-" + std::to_string(getpid()) + (dds ? "-dds-" : "-png-") + std::to_string(size));
        fs::create_directories(root);
        std::vector<uint8_t> bytes;
        if (dds) {
            // BC1 stores 8 bytes per 4 x 4 block. At size 256 that is 64 * 64 * 8 = 32,768 bytes.
            // Every registered size is a multiple of 4, so no partial block is lost.
            std::vector<uint8_t> blocks((size / 4) * (size / 4) * 8);
            for (size_t i = 0; i < blocks.size(); i++) {
                blocks[i] = uint8_t(i * 31 + 7);
            }
            bytes = test::makeDds(size, size, 1, "DXT1", blocks);
        } else {
            std::vector<uint8_t> texels;
            for (uint32_t y = 0; y < size; y++) {
                for (uint32_t x = 0; x < size; x++) {
                    // Four bytes per texel. The x and y bytes wrap past 255 on 1024-pixel images.
                    texels.insert(texels.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
                }
            }
            bytes = test::makePng(size, size, 6, texels);
        }
        // The same bytes are written under 64 names, so each request reads a separate file but all
        // images cost the same to decode.
        for (uint32_t i = 0; i < ImagesPerBatch; i++) {
            std::ofstream(root / name(dds, i), std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        }
        files = std::make_shared<FileSystemDirectory>(root);
    }
    // The folder is removed when this object leaves scope at the end of each benchmark run.
    ~ImageFolder() { fs::remove_all(root); }

    static std::string name(bool dds, uint32_t i) { return "i" + std::to_string(i) + (dds ? ".dds" : ".png"); }
};

// Arguments: DDS (1) or PNG (0), image size, stream threads.
void streamReplacements(benchmark::State &state) {
    const bool dds = state.range(0) != 0;
    const auto size = uint32_t(state.range(1));
    auto renderInterface = velt::createVulkanInterface();
    auto device = renderInterface ? renderInterface->createDevice("") : nullptr;
    if (device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const ImageFolder folder(dds, size);
    // The third argument sets the number of stream threads.
    StreamWorkers workers(device.get(), uint32_t(state.range(2)));
    for (auto _ : state) {
        for (uint32_t i = 0; i < ImagesPerBatch; i++) {
            workers.request({folder.files, 0, ImageFolder::name(dds, i), false});
        }
        // Waiting first means takeResults sees the whole batch. Draining the results also leaves
        // the workers empty for the next iteration.
        workers.waitForAll();
        // A short count means some image failed, and the run stops instead of reporting a rate.
        if (workers.takeResults().size() != ImagesPerBatch) {
            state.SkipWithError("an image did not load");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * ImagesPerBatch);
}

BENCHMARK(streamReplacements)
    ->ArgNames({"dds", "size", "threads"})
    ->Args({0, 64, 1})
    ->Args({0, 256, 1})
    ->Args({0, 256, 2})
    ->Args({1, 256, 1})
    ->Args({1, 1024, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
