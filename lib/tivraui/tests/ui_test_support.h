// A running UI engine with one library context for the frontend, and a message box that records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "null_interfaces.h"
#include "rmlite/Core.h"
#include "tivraui/context.h"
#include "tivraui/style.h"
#include "tivraui/program_config.h"

namespace tivraui_test {

// The colour a style stores for a property.
inline tivraui::Color colour_of(const tivraui::Style& style, Rml::PropertyId id)
{
    const Rml::Colourb c = style.get_properties().at(id).Get<Rml::Colourb>();
    return {c.red, c.green, c.blue, c.alpha};
}

inline const char* kFont = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";

class RecordingMessageBoxes : public tivraui::MessageBoxes {
public:
    explicit RecordingMessageBoxes(std::vector<std::string>* log) : log_(log) {}
    void show_error(const std::string&, const std::string& message) override { log_->push_back(message); }

private:
    std::vector<std::string>* log_;
};

class UITest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A shown context, opened on this thread.
    tivraui::ContextId open_new_context();
    // Lays out and updates the library context.
    void update();

    rmlite_testing::QuietSystem system;
    rmlite_testing::NullRenderer renderer;
    Rml::Context* library = nullptr;
    std::vector<std::string> message_boxes;
};

} // namespace tivraui_test
