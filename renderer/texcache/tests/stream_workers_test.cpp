/*
 * Tests the stream workers that read pack images on worker threads and return them as device
 * textures. Each test writes files into a temporary folder that is made per process in SetUp and
 * removed in TearDown, so `write` is only valid between the two. Requests are queued, `waitForAll`
 * joins the work, and `takeResults` hands over only the files that decoded. A last test checks
 * which DXGI format numbers map to a renderer format.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "image_fixture.h"
#include "lumira/texcache/stream_workers.h"
#include "vulkan_test_fixture.h"

namespace Lumira {
namespace {

namespace fs = std::filesystem;

class StreamWorkersTest : public velt::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing or deleting each other's files.
        root = fs::temp_directory_path() / ("lumira_stream_" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override {
        fs::remove_all(root);
        VulkanTest::TearDown();
    }
    void write(const std::string &name, const std::vector<uint8_t> &bytes) {
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete on disk before any worker opens it.
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path root;
};

// Each texel's four bytes come only from its index and the seed, with wrap modulo 256. For
// example, with seed 2, texel 1 is {5, 5, 2, 254}.
std::vector<uint8_t> texelsOf(uint32_t width, uint32_t height, uint8_t seed) {
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < width * height; i++) {
        texels.insert(texels.end(), {uint8_t(i * 3 + seed), uint8_t(i * 5), uint8_t(seed), uint8_t(255 - i)});
    }
    return texels;
}

std::vector<uint32_t> words(const std::vector<uint8_t> &bytes) {
    std::vector<uint32_t> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

TEST_F(StreamWorkersTest, ImagesFromFilesArriveAsUploadedTextures) {
    const std::vector<uint8_t> pngTexels = texelsOf(4, 4, 1);
    write("a.png", test::makePng(4, 4, 6, pngTexels));
    // Two mip levels of 32-bit RGBA: 8 x 8 then 4 x 4.
    const std::vector<uint8_t> mip0 = texelsOf(8, 8, 2), mip1 = texelsOf(4, 4, 3);
    std::vector<uint8_t> ddsData = mip0;
    ddsData.insert(ddsData.end(), mip1.begin(), mip1.end());
    write("b.dds", test::makeDds(8, 8, 2, "", ddsData));
    // Five bytes that are neither PNG nor DDS. Together with the absent file, this is one of two
    // requests that count as loads but yield no result.
    write("c.bin", {1, 2, 3, 4, 5});

    auto files = std::make_shared<FileSystemDirectory>(root);
    StreamWorkers workers(device.get(), 2);
    for (const char *name : {"a.png", "b.dds", "c.bin", "missing.png"}) {
        // The index 3 has no meaning to the workers and must come back unchanged as
        // `fileSystemIndex`.
        workers.request({files, 3, name, false});
    }
    workers.waitForAll();
    EXPECT_EQ(workers.loadCount(), 4u);
    std::vector<StreamResult> results = workers.takeResults();
    ASSERT_EQ(results.size(), 2u);
    // With two threads, results arrive in any order, so they are sorted by path before being
    // checked.
    std::sort(results.begin(), results.end(),
              [](const StreamResult &a, const StreamResult &b) { return a.relativePath < b.relativePath; });
    EXPECT_EQ(results[0].relativePath, "a.png");
    EXPECT_EQ(results[0].fileSystemIndex, 3u);
    EXPECT_EQ(readTexture(*results[0].texture->texture, 4, 4), words(pngTexels));
    EXPECT_EQ(results[1].texture->mipLevels, 2u);
    // The last argument selects the mip level: level 0 is 8x8 and level 1 is 4x4, in the order
    // they were packed into the DDS data.
    EXPECT_EQ(readTexture(*results[1].texture->texture, 8, 8, 0), words(mip0));
    EXPECT_EQ(readTexture(*results[1].texture->texture, 4, 4, 1), words(mip1));
    // `takeResults` drains the queue, so a second call finds nothing.
    EXPECT_TRUE(workers.takeResults().empty());
}

// The sRGB variant of RGBA8 and an unknown number both yield no format, while BC7 and RGBA8 unorm
// map one to one.
TEST(ReplacementFormats, OnlyFormatsTheRendererCanSample) {
    EXPECT_EQ(renderFormatOfDxgi(uint32_t(DxgiFormat::BC7Unorm)), velt::RenderFormat::BC7_UNORM);
    EXPECT_EQ(renderFormatOfDxgi(uint32_t(DxgiFormat::R8G8B8A8Unorm)), velt::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_FALSE(renderFormatOfDxgi(uint32_t(DxgiFormat::R8G8B8A8UnormSrgb)));
    EXPECT_FALSE(renderFormatOfDxgi(12345));
}

} // namespace
} // namespace Lumira
