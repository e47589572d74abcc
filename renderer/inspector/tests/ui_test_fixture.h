// A temporary folder and a UI context of its own, 320x240 with its font atlas built, for
// tests that drive the inspector's panels without a window or a GPU.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <imgui.h>

namespace Lumira {

class UiTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("lumira_ui_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        ImGui::CreateContext();
        ImGuiIO &io = ImGui::GetIO();
        io.DisplaySize = ImVec2(320, 240);
        io.IniFilename = nullptr;
        unsigned char *pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override {
        ImGui::DestroyContext();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
};

} // namespace Lumira
