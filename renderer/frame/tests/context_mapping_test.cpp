/*
 * Checks the free functions that turn front-end graphics options into a Lumira UserConfiguration,
 * and the helpers that pick an MSAA level, a resolution scale, device workarounds, refresh rates
 * and a window origin. Each test builds its own configuration and calls one function on plain
 * inputs, so the tests share no state and need no device or window. Tables of cases carry the
 * inputs and expected outputs, and the failure messages print the inputs so a failing row can be
 * found.
 */
#include <gtest/gtest.h>

#include <bit>

#include "lumira/frame/lumira_context.h"

namespace tivraui::renderer {
namespace {

using Lumira::UserConfiguration;
using sorvane::renderer::GraphicsConfig;

// The expected multiplier is the resolution option's base times the downsample factor: option 1
// with downsample 4 gives 2 × 4 = 8, and option 0 with downsample 3 gives 1 × 3 = 3.
TEST(ContextMappingTest, ResolutionAndDownsamplingFromTheSettings) {
    struct Case {
        int32_t res, ds;
        UserConfiguration::Resolution resolution;
        double multiplier;
        int32_t downsample;
    };
    const Case cases[] = {
        {0, 0, UserConfiguration::Resolution::Manual, 1.0, 1},
        {1, 0, UserConfiguration::Resolution::Manual, 2.0, 1},
        {1, 4, UserConfiguration::Resolution::Manual, 8.0, 4},
        {0, 3, UserConfiguration::Resolution::Manual, 3.0, 3},
        // Window scale keeps the earlier multiplier.
        {2, 4, UserConfiguration::Resolution::WindowIntegerScale, 2.0, 1},
    };
    for (const Case &c : cases) {
        // A fresh configuration per case, so no case sees a field set by an earlier one.
        UserConfiguration config;
        GraphicsConfig graphics;
        graphics.res_option = c.res;
        graphics.ds_option = c.ds;
        set_application_config(config, graphics);
        EXPECT_EQ(config.resolution, c.resolution) << c.res << " " << c.ds;
        EXPECT_EQ(config.resolutionMultiplier, c.multiplier) << c.res << " " << c.ds;
        EXPECT_EQ(config.downsampleMultiplier, c.downsample) << c.res << " " << c.ds;
        EXPECT_EQ(config.displayBuffering, 1);
    }
}

TEST(ContextMappingTest, AspectAndColourFormatOptions) {
    UserConfiguration config;
    GraphicsConfig graphics;
    graphics.hr_option = 1;
    set_application_config(config, graphics);
    EXPECT_EQ(config.extAspectRatio, UserConfiguration::AspectRatio::Manual);
    // The target is compared bit for bit through bit_cast, so the stored double must match
    // exactly, not within a tolerance.
    EXPECT_EQ(std::bit_cast<uint64_t>(config.extAspectTarget), 0x3FFC71C71C71C71Cull);

    graphics.hr_option = 2;
    // The configuration is reused from the previous call, so the same target after Expand shows
    // that this option sets it again rather than leaving it alone.
    set_application_config(config, graphics);
    EXPECT_EQ(config.extAspectRatio, UserConfiguration::AspectRatio::Expand);
    EXPECT_EQ(std::bit_cast<uint64_t>(config.extAspectTarget), 0x3FFC71C71C71C71Cull);

    const std::pair<int32_t, UserConfiguration::InternalColorFormat> formats[] = {
        {0, UserConfiguration::InternalColorFormat::Automatic},
        {1, UserConfiguration::InternalColorFormat::High},
        {2, UserConfiguration::InternalColorFormat::Standard}};
    // One configuration is reused across options, so each call must overwrite the format set by
    // the one before.
    for (const auto &[option, format] : formats) {
        graphics.hpfb_option = option;
        set_application_config(config, graphics);
        EXPECT_EQ(config.internalColorFormat, format);
    }
}

// Options 0 to 3 map in order, and an unknown number such as 17 falls back to Automatic; the
// runtime numbering gives Vulkan 2 and Automatic 0.
TEST(ContextMappingTest, GraphicsApiNumbering) {
    EXPECT_EQ(graphics_api_from_option(0), UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(graphics_api_from_option(1), UserConfiguration::GraphicsAPI::D3D12);
    EXPECT_EQ(graphics_api_from_option(2), UserConfiguration::GraphicsAPI::Vulkan);
    EXPECT_EQ(graphics_api_from_option(3), UserConfiguration::GraphicsAPI::Metal);
    EXPECT_EQ(graphics_api_from_option(17), UserConfiguration::GraphicsAPI::Automatic);
    EXPECT_EQ(to_runtime_graphics_api(UserConfiguration::GraphicsAPI::Vulkan), 2u);
    EXPECT_EQ(to_runtime_graphics_api(UserConfiguration::GraphicsAPI::Automatic), 0u);
}

// The level counts the doubled sample counts present in a row from 1: 1|2|4 gives 2, while 1|8
// gives 0 because 2 is missing.
TEST(ContextMappingTest, MsaaLevelFromSampleCounts) {
    EXPECT_EQ(msaa_level_from_sample_counts(0x1), 0);
    EXPECT_EQ(msaa_level_from_sample_counts(0x1 | 0x2), 1);
    EXPECT_EQ(msaa_level_from_sample_counts(0x1 | 0x2 | 0x4), 2);
    EXPECT_EQ(msaa_level_from_sample_counts(0x1 | 0x2 | 0x4 | 0x8), 3);
    EXPECT_EQ(msaa_level_from_sample_counts(0x1 | 0x8), 0);
}

// Window integer scale rounds the height over 240 lines up, with at least 1: 241 gives 2, 720
// gives 3, and 1080 / 240 = 4.5 gives 5.
TEST(ContextMappingTest, ResolutionScaleOverTwoHundredFortyLines) {
    UserConfiguration config;
    config.resolution = UserConfiguration::Resolution::WindowIntegerScale;
    const std::pair<uint32_t, float> heights[] = {{0, 1.0f}, {240, 1.0f}, {241, 2.0f}, {720, 3.0f}, {1080, 5.0f}};
    for (const auto &[height, scale] : heights) {
        EXPECT_EQ(resolution_scale(config, height), scale) << height;
    }
    config.resolution = UserConfiguration::Resolution::Manual;
    config.resolutionMultiplier = 4.0;
    EXPECT_EQ(resolution_scale(config, 1080), 4.0f);
    config.resolution = UserConfiguration::Resolution::Original;
    EXPECT_EQ(resolution_scale(config, 1080), 1.0f);
}

TEST(DeviceWorkaroundTest, VendorAndDriverRows) {
    // Packs four 16-bit driver version parts, most significant first, into one 64-bit number.
    auto version = [](uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return (a << 48) | (b << 32) | (c << 16) | d; };
    struct Case {
        uint32_t vendor;
        const char *name;
        uint64_t driver;
        UserConfiguration::GraphicsAPI api;
        bool vulkan, noResolve;
    };
    using API = UserConfiguration::GraphicsAPI;
    // Rows one step apart (6589 and 6590, 2115 and 2116) pin the driver threshold where a
    // workaround switches. For the rows that differ only in API, choosing D3D12 outright removes
    // the Vulkan fallback that Automatic gets.
    const Case cases[] = {
        {0x10DE, "GPU", version(32, 0, 15, 6589), API::Automatic, false, false},
        {0x10DE, "GPU", version(32, 0, 15, 6590), API::Automatic, false, true},
        {0x10DE, "GPU", 0x1E0000000E1D5Aull, API::Automatic, true, false},
        {0x10DE, "GPU", 0x1E0000000E1D5Aull, API::D3D12, false, false},
        {0x8086, "GPU", version(31, 0, 101, 2115), API::D3D12, true, false},
        {0x8086, "GPU", version(31, 0, 101, 2116), API::D3D12, false, false},
        {0x1002, "AMD Radeon RX 9070", version(33, 0, 0, 0), API::Automatic, true, false},
        {0x1002, "AMD Radeon RX 9070", version(33, 0, 0, 0), API::D3D12, false, false},
        {0x1002, "AMD Radeon RX 9070", version(32, 0, 31041, 1004), API::D3D12, true, false},
        {0x1002, "AMD Radeon RX 580", version(24, 20, 11016, 4), API::D3D12, true, false},
        {0x1234, "GPU", 0, API::Automatic, false, false},
    };
    for (const Case &c : cases) {
        velt::RenderDeviceDescription description;
        description.vendor = c.vendor;
        description.name = c.name;
        description.driverVersion = c.driver;
        UserConfiguration config;
        config.graphicsAPI = c.api;
        const Lumira::DeviceWorkarounds result = Lumira::findDeviceWorkarounds(description, config, false);
        EXPECT_EQ(result.fallBackToVulkan, c.vulkan) << std::hex << c.vendor << " " << c.name << " " << c.driver;
        EXPECT_EQ(result.disableHardwareResolve, c.noResolve) << std::hex << c.vendor << " " << c.driver;
    }

    velt::RenderDeviceDescription rx7;
    rx7.vendor = 0x1002;
    rx7.name = "AMD Radeon(TM) RX 7900";
    rx7.driverVersion = version(32, 0, 0, 0);
    // The same device and driver fall back only when the third argument is true.
    EXPECT_TRUE(Lumira::findDeviceWorkarounds(rx7, UserConfiguration(), true).fallBackToVulkan);
    EXPECT_FALSE(Lumira::findDeviceWorkarounds(rx7, UserConfiguration(), false).fallBackToVulkan);
}

} // namespace
} // namespace tivraui::renderer

namespace Lumira {
namespace {

TEST(ApplicationWindowTest, RefreshRatesOfDisplayModes) {
    // Rates one below 60 or 120 round up to them, 144 stays as it is, and the true flag turns 30
    // into 60.
    EXPECT_EQ(normalizeRefreshRate(59, false), 60u);
    EXPECT_EQ(normalizeRefreshRate(119, false), 120u);
    EXPECT_EQ(normalizeRefreshRate(30, true), 60u);
    EXPECT_EQ(normalizeRefreshRate(144, false), 144u);
}

TEST(ApplicationWindowTest, DefaultClientAreaIsCentred) {
    int x = 0, y = 0;
    // Each origin is half the room left around the client area: 43 and 24 on a 1366x768 screen.
    centredOrigin(1366, 768, ApplicationWindow::DefaultWidth, ApplicationWindow::DefaultHeight, x, y);
    EXPECT_EQ(x, 43);
    EXPECT_EQ(y, 24);
}

} // namespace
} // namespace Lumira
