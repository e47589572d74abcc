// The debugger panel: tree, choosing elements, visibility and teardown with its context.

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Shuts the debugger down before the engine fixture's own teardown, so each test ends with the
// panel gone even if an assertion stopped it part way.
class DebuggerTest : public EngineTest {
protected:
    void TearDown() override
    {
        Debugger::Shutdown();
        EngineTest::TearDown();
    }
    // The panel lives as a document in the context, found by this name.
    ElementDocument* Panel() { return context->GetDocument("rmlite-debugger"); }
};

TEST_F(DebuggerTest, ShowsTheTreeAndThePropertiesOfTheChosenElement)
{
    ElementDocument* doc = Load("body { display: block; width: 100%; height: 100%; } div { display: block; height: 50px; width: 200px; }",
        R"(<div id="first" class="a b"/><div id="second" style="color: #ff0000;"/>)");
    // Initialise refuses a null context and refuses a second start while it is running.
    EXPECT_FALSE(Debugger::Initialise(nullptr));
    ASSERT_TRUE(Debugger::Initialise(context));
    EXPECT_FALSE(Debugger::Initialise(context));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_FALSE(Debugger::IsVisible());
    Debugger::SetVisible(true);
    EXPECT_TRUE(Debugger::IsVisible());
    const String tree = Panel()->GetInnerRML();
    // The tree lists each element's opening tag as escaped markup.
    EXPECT_NE(tree.find("&lt;div id=&quot;first&quot; class=&quot;a b&quot;&gt;"), String::npos) << tree;

    // A press on the page chooses what is under it.
    context->Update();
    // The point (10, 60) lies in the second 50px-tall div, so the panel then lists that div's
    // local color.
    context->ProcessMouseMove(10, 60, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_NE(Panel()->GetInnerRML().find("color (local): rgba(255,0,0,255)"), String::npos) << Panel()->GetInnerRML();

    // Choosing an entry in the panel rebuilds the panel under the press.
    context->Update();
    // The data-node 1 entry stands for the first div, as the check on chosen below confirms.
    Element* entry = Panel()->QuerySelector("[data-node=\"1\"]");
    ASSERT_NE(entry, nullptr);
    const Vector2f at = entry->GetAbsoluteOffset(BoxArea::Border) + Vector2f{2, 2};
    context->ProcessMouseMove(int(at.x), int(at.y), 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    const String chosen = Panel()->QuerySelector(".chosen")->GetInnerRML();
    EXPECT_NE(chosen.find("first"), String::npos) << chosen;

    // Removing the chosen element drops it from the panel at the next refresh.
    Element* first = doc->GetElementById("first");
    // Destroying the chosen element must not leave the panel pointing at it; showing the panel
    // again rebuilds it without a tag line.
    ElementPtr removed = first->GetParentNode()->RemoveChild(first);
    removed.reset();
    Debugger::SetVisible(true);
    EXPECT_EQ(Panel()->GetInnerRML().find("tag:"), String::npos);
    Debugger::SetVisible(false);
    EXPECT_FALSE(Debugger::IsVisible());
}

TEST_F(DebuggerTest, EndsWithItsContextAndCanStartAgain)
{
    ASSERT_TRUE(Debugger::Initialise(context));
    Debugger::SetVisible(true);
    // Removing the debugger's context also ends the debugger, so it can be initialised on a new
    // context; Shutdown then allows yet another start.
    ASSERT_TRUE(RemoveContext("main"));
    EXPECT_FALSE(Debugger::IsVisible());
    Debugger::SetVisible(true);
    context = CreateContext("second", {400, 300});
    EXPECT_TRUE(Debugger::Initialise(context));
    Debugger::Shutdown();
    EXPECT_TRUE(Debugger::Initialise(context));
}

} // namespace
