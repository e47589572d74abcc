/*
 * Brings up the UI engine for each test with recording message boxes, the test's system and render
 * interfaces and one 1280x720 library context, then tears it all down in roughly reverse order.
 * TearDown fails the test if a context was still open. A failing ASSERT in SetUp stops the set-up
 * at that step.
 */
#include "ui_test_support.h"

#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "tivraui/ui_library.h"

namespace tivraui_test {

void UITest::SetUp()
{
    tivraui::programconfig::set_program_name("Tessark");
    tivraui::programconfig::set_program_id("tessark");
    tivraui::set_message_boxes(std::make_unique<RecordingMessageBoxes>(&message_boxes));
    Rml::SetSystemInterface(&system);
    Rml::SetRenderInterface(&renderer);
    ASSERT_TRUE(Rml::Initialise());
    ASSERT_TRUE(Rml::LoadFontFace(kFont)) << "install fonts-lato";
    library = Rml::CreateContext("main", {1280, 720});
    // Every tivraui call in a test reaches the engine through this context, and TearDown clears it
    // again before Shutdown.
    tivraui::set_library_context(library);
}

void UITest::TearDown()
{
    if (tivraui::try_close_current_context() != tivraui::kNullContext)
        ADD_FAILURE() << "a test left a context open";
    tivraui::destroy_all_contexts();
    tivraui::set_library_context(nullptr);
    Rml::Shutdown();
    Rml::SetSystemInterface(nullptr);
    Rml::SetRenderInterface(nullptr);
    tivraui::set_message_boxes(nullptr);
}

tivraui::ContextId UITest::open_new_context()
{
    const tivraui::ContextId id = tivraui::create_context();
    id.get_document()->Show();
    id.open();
    return id;
}

void UITest::update() { library->Update(); }

} // namespace tivraui_test
