// Form controls driven by synthetic input: text and password fields, checkboxes and radios.

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Each input gets a fixed 200 by 20 px box, and tab-index: auto makes it a Tab stop, which the
// navigation test needs for focus to move from #a to #b.
const char* kFieldStyle = R"(
    body { display: block; width: 100%; height: 100%; }
    input { display: inline-block; width: 200px; height: 20px; tab-index: auto; }
)";

// Records the "value" parameter of every event it receives, or "?" when the event has none, so a
// test can compare the whole sequence of change events at once.
class ChangeLog : public EventListener {
public:
    void ProcessEvent(Event& event) override { values.push_back(event.GetParameter<String>("value", "?")); }
    std::vector<String> values;
};

class InputTest : public EngineTest {
protected:
    // Replaces doc with a fresh document holding one input whose extra attributes are spliced into
    // the tag. It then listens for change events and focuses the field so later text and key input
    // reach it. Returns null when the element is not an ElementFormControlInput, so callers check
    // the result before use.
    ElementFormControlInput* Field(const std::string& attributes = "")
    {
        doc = Load(kFieldStyle, "<input id=\"f\" " + attributes + "/>");
        auto* field = dynamic_cast<ElementFormControlInput*>(doc->GetElementById("f"));
        if (field) {
            field->AddEventListener("change", &changes);
            field->Focus();
        }
        return field;
    }
    // Sends one key-down per pair, in order; the int is the modifier mask, 0 for none.
    void Keys(std::initializer_list<std::pair<Input::KeyIdentifier, int>> keys)
    {
        for (auto [key, mods] : keys)
            context->ProcessKeyDown(key, mods);
    }
    // Asks only for the selected text; passing null for the start and end indices leaves them
    // unrequested.
    String Selected(ElementFormControlInput* field)
    {
        String text;
        field->GetSelection(nullptr, nullptr, &text);
        return text;
    }
    // Set by Field or by a test's own Load; tests that close it also run context->Update
    // afterwards.
    ElementDocument* doc = nullptr;
    // Filled through the listener that Field attaches; tests that load without Field attach it to
    // their own elements.
    ChangeLog changes;
};

TEST_F(InputTest, EditingSequencesChangeTextCaretAndSendChangeOnEveryEdit)
{
    ElementFormControlInput* field = Field();
    ASSERT_NE(field, nullptr);
    // A false return is expected here because the focused field takes the text rather than letting
    // it pass on.
    EXPECT_FALSE(context->ProcessTextInput("hello"));
    EXPECT_FALSE(context->ProcessTextInput(' '));
    // The string, char and Character overloads each count as one edit, so these three calls
    // produce the first three change events: "hello", "hello " and "hello w".
    context->ProcessTextInput(Character(U'w'));
    EXPECT_EQ(field->GetValue(), "hello w");
    // The value attribute is expected to follow every edit, not only GetValue.
    EXPECT_EQ(field->GetAttribute<String>("value", ""), "hello w");

    // One row of the script: its keys are pressed first, then its text is typed if non-empty, and
    // only then are the value and selection checked.
    struct Step {
        std::vector<std::pair<Input::KeyIdentifier, int>> keys;
        const char* text;
        const char* expected_value;
        const char* expected_selection;
    };
    // Traced from "hello w" with the caret at the end: Left then "o" gives "hello ow"; Home and
    // Delete drop the h; End and Backspace drop the w; two Shift+Left select " o", which typing
    // "!" replaces to give "ello!"; Ctrl+Backspace removes that whole word; Ctrl+Shift+Left over
    // "one two" selects "two"; Ctrl+A and Ctrl+X cut everything, and two Ctrl+V paste it back
    // twice.
    const Step steps[] = {
        {{{Input::KI_LEFT, 0}}, "o", "hello ow", ""},
        {{{Input::KI_HOME, 0}, {Input::KI_DELETE, 0}}, "", "ello ow", ""},
        {{{Input::KI_END, 0}, {Input::KI_BACK, 0}}, "", "ello o", ""},
        {{{Input::KI_LEFT, Input::KM_SHIFT}, {Input::KI_LEFT, Input::KM_SHIFT}}, "", "ello o", " o"},
        {{}, "!", "ello!", ""},
        {{{Input::KI_BACK, Input::KM_CTRL}}, "", "", ""},
        {{}, "one two", "one two", ""},
        {{{Input::KI_LEFT, Input::KM_CTRL | Input::KM_SHIFT}}, "", "one two", "two"},
        {{{Input::KI_A, Input::KM_CTRL}, {Input::KI_X, Input::KM_CTRL}}, "", "", ""},
        {{{Input::KI_V, Input::KM_CTRL}, {Input::KI_V, Input::KM_CTRL}}, "", "one twoone two", ""},
    };
    for (const Step& s : steps) {
        // Tags any failure with the expected value, which tells the steps apart.
        SCOPED_TRACE(s.expected_value);
        for (auto [key, mods] : s.keys)
            context->ProcessKeyDown(key, mods);
        // Rows with empty text send no textinput at all, so they cannot add a change event.
        if (*s.text)
            context->ProcessTextInput(String(s.text));
        EXPECT_EQ(field->GetValue(), s.expected_value);
        EXPECT_EQ(Selected(field), s.expected_selection);
    }
    // One change per edit, none for caret moves or selection.
    EXPECT_EQ(changes.values, (std::vector<String>{"hello", "hello ", "hello w", "hello ow", "ello ow", "ello o", "ello!",
                                  "", "one two", "", "one two", "one twoone two"}));
}

TEST_F(InputTest, KeysTheFieldUsesDoNotNavigateButOthersDo)
{
    doc = Load(kFieldStyle, R"(<input id="a" value="abc"/><input id="b"/>)");
    Element* a = doc->GetElementById("a");
    ASSERT_TRUE(a->Focus());
    // Left and Space are editing keys for the focused field, so both are expected to be consumed
    // (false) and focus stays on #a.
    EXPECT_FALSE(context->ProcessKeyDown(Input::KI_LEFT, 0));
    EXPECT_FALSE(context->ProcessKeyDown(Input::KI_SPACE, 0));
    EXPECT_EQ(context->GetFocusElement(), a);
    // Tab is not consumed by the field; the context handles it and moves focus to the next Tab
    // stop, #b.
    EXPECT_TRUE(context->ProcessKeyDown(Input::KI_TAB, 0));
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("b"));
}

TEST_F(InputTest, MaxlengthPasswordAndDisabledFields)
{
    // A password type, a four-character limit and a six-character initial value together check
    // that the limit also trims the value given in markup.
    ElementFormControlInput* field = Field(R"(type="password" maxlength="4" value="secret")");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), "secr");
    // With the field full, typed text is dropped rather than replacing earlier characters.
    context->ProcessTextInput("xyz");
    EXPECT_EQ(field->GetValue(), "secr");
    // A password is not copied out, but can be pasted into.
    system.SetClipboardText("keep");
    // Ctrl+A leaves the whole value selected; Ctrl+C must not replace the clipboard text set just
    // before.
    Keys({{Input::KI_A, Input::KM_CTRL}, {Input::KI_C, Input::KM_CTRL}});
    String clipboard;
    system.GetClipboardText(clipboard);
    EXPECT_EQ(clipboard, "keep");
    // The selection from Ctrl+A is still active, so this replaces "secr"; the newline is expected
    // to arrive as a space and é to count as one character, within the limit of four.
    context->ProcessTextInput("é\n");
    EXPECT_EQ(field->GetValue(), "é ");

    // Disabling the focused field sets :disabled and is expected to hand focus back to the
    // document.
    field->SetDisabled(true);
    EXPECT_TRUE(field->IsPseudoClassSet("disabled"));
    EXPECT_EQ(context->GetFocusElement(), doc);
    EXPECT_FALSE(field->Focus());
    // A textinput event dispatched straight at the element, bypassing the context, still leaves a
    // disabled field unchanged.
    field->DispatchEvent("textinput", {{"text", Variant("z")}});
    EXPECT_EQ(field->GetValue(), "é ");
    // Closes the document and runs an update so the close is processed within the test, before the
    // fixture tears down.
    doc->Close();
    context->Update();
}

TEST_F(InputTest, PressPlacesTheCaretAndTheFieldDrawsTextAndCaret)
{
    ElementFormControlInput* field = Field(R"(value="mmmm" style="color: #ff0000; font-size: 16px;")");
    ASSERT_NE(field, nullptr);
    // Lays the field out so the content offset read next is current.
    context->Update();
    const Vector2f content = field->GetAbsoluteOffset(BoxArea::Content);
    // One pixel inside the content edge is before the first glyph, so the press is expected to put
    // the caret at index 0.
    context->ProcessMouseMove(int(content.x + 1), int(content.y + 10), 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    int start = -1;
    field->GetSelection(&start, nullptr, nullptr);
    EXPECT_EQ(start, 0);
    // 190 px in lies past the end of "mmmm" at 16 px; a Shift press there extends the selection
    // from the caret to the end of the text.
    context->ProcessMouseMove(int(content.x + 190), int(content.y + 10), 0);
    context->ProcessMouseButtonDown(0, Input::KM_SHIFT);
    String selected;
    field->GetSelection(nullptr, nullptr, &selected);
    EXPECT_EQ(selected, "mmmm");
    context->ProcessMouseButtonUp(0, 0);

    // Dragging from the start over the field selects as far as the cursor.
    context->ProcessMouseMove(int(content.x + 1), int(content.y + 10), 0);
    // A plain press followed by a move with the button still down is a drag; releasing keeps the
    // range from the press point to the cursor.
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(int(content.x + 190), int(content.y + 10), 0);
    context->ProcessMouseButtonUp(0, 0);
    field->GetSelection(nullptr, nullptr, &selected);
    EXPECT_EQ(selected, "mmmm");

    // Collapses the selection to a caret after the first m, so no text is selected when the frame
    // is drawn.
    field->SetSelectionRange(1, 1);
    context->Update();
    // Clearing first keeps pixels from any earlier render out of the counts.
    renderer.Clear();
    context->Render();
    // Red glyph pixels inside the field, nothing drawn past the text's end apart from nothing at all.
    int red = 0;
    // Counts pixels whose red channel is above one half in the first 60 by 20 px of content, where
    // the glyphs and the caret lie.
    for (int y = int(content.y); y < int(content.y) + 20; ++y)
        for (int x = int(content.x); x < int(content.x) + 60; ++x)
            red += renderer.At(x, y).r > 0.5f;
    EXPECT_GT(red, 20);
    int beyond = 0;
    // From 80 to 200 px any pixel with non-zero alpha counts, so this also checks that the field
    // draws no background there.
    for (int y = int(content.y); y < int(content.y) + 20; ++y)
        for (int x = int(content.x) + 80; x < int(content.x) + 200; ++x)
            beyond += renderer.At(x, y).a > 0.f;
    EXPECT_EQ(beyond, 0);
    doc->Close();
    context->Update();
}

TEST_F(InputTest, CheckboxesToggleAndRadiosExcludeTheirGroup)
{
    doc = Load(kFieldStyle, R"(<input id="c" type="checkbox" value="yes"/>)"
                            R"(<input id="r1" type="radio" name="g" checked=""/><input id="r2" type="radio" name="g"/>)");
    Element* c = doc->GetElementById("c");
    c->AddEventListener("change", &changes);
    // Each click toggles: the first sets :checked, the second removes the checked attribute again.
    c->Click();
    EXPECT_TRUE(c->IsPseudoClassSet("checked"));
    c->Click();
    EXPECT_FALSE(c->HasAttribute("checked"));
    // A checkbox sends its value attribute with every change, unchecking included, so both entries
    // are "yes".
    EXPECT_EQ(changes.values, (std::vector<String>{"yes", "yes"}));
    Element* r1 = doc->GetElementById("r1");
    Element* r2 = doc->GetElementById("r2");
    // The checked attribute in markup sets the pseudo-class on load.
    EXPECT_TRUE(r1->IsPseudoClassSet("checked"));
    // r1 and r2 share name="g", so checking r2 is expected to clear r1's checked attribute.
    r2->Click();
    EXPECT_TRUE(r2->HasAttribute("checked"));
    EXPECT_FALSE(r1->HasAttribute("checked"));
    doc->Close();
    context->Update();
}

} // namespace

namespace {

// The select is relatively positioned so its absolute selectbox hangs 20 px below its top edge;
// with 20 px options, option i spans from 20 + 20i to 40 + 20i below the select, which the click
// coordinates in the mouse test rely on. The open box overlaps #after, whose tab-index lets Tab
// reach it.
const char* kSelectStyle = R"(
    body { display: block; width: 100%; height: 100%; }
    select { display: block; position: relative; width: 120px; height: 20px; tab-index: auto; }
    selectvalue { display: block; height: 20px; }
    selectbox { position: absolute; top: 20px; left: 0; width: 120px; }
    option { display: block; height: 20px; }
    #after { display: block; height: 20px; tab-index: auto; }
)";
// Four options: "mid" at index 1 starts selected and "x" at index 2 is disabled, so keyboard steps
// from "mid" must pass over it. #after follows directly below the select.
const char* kSelectBody = R"(<select id="s"><option value="lo">Low</option><option value="mid" selected="">Medium</option>)"
                          R"(<option value="x" disabled="">Unavailable</option><option value="hi">High</option></select>)"
                          R"(<div id="after"/>)";

class SelectTest : public EngineTest {
protected:
    // A fatal assertion here stops SetUp, and the test body is then skipped.
    void SetUp() override
    {
        EngineTest::SetUp();
        doc = Load(kSelectStyle, kSelectBody);
        select = dynamic_cast<ElementFormControlSelect*>(doc->GetElementById("s"));
        ASSERT_NE(select, nullptr);
        select->AddEventListener("change", &changes);
    }
    // Closes the document and lets an update process the close before the base fixture's own
    // teardown.
    void TearDown() override
    {
        doc->Close();
        context->Update();
        EngineTest::TearDown();
    }
    // Updates before the mouse events so they meet the current layout, and after them so the
    // click's effects are applied before the test reads them.
    void ClickAt(float x, float y)
    {
        context->Update();
        context->ProcessMouseMove(int(x), int(y), 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        context->Update();
    }
    // GetNumChildren is expected to report 0 (checked in the first test), so this reads
    // GetChild(0), the element whose inner RML is compared with the chosen option's label.
    String Shown() { return select->GetChild(select->GetNumChildren())->GetInnerRML(); }
    ElementDocument* doc = nullptr;
    ElementFormControlSelect* select = nullptr;
    ChangeLog changes;
};

TEST_F(SelectTest, ValueComesFromTheChosenOptionAndFollowsTheInterface)
{
    // Options are counted by GetNumOptions, not as children.
    EXPECT_EQ(select->GetNumChildren(), 0);
    EXPECT_EQ(select->GetNumOptions(), 4);
    // The selected attribute on "mid" makes index 1 the initial choice.
    EXPECT_EQ(select->GetSelection(), 1);
    EXPECT_EQ(select->GetValue(), "mid");
    EXPECT_EQ(Shown(), "Medium");
    EXPECT_TRUE(select->GetOption(1)->IsPseudoClassSet("checked"));

    select->SetValue("hi");
    EXPECT_EQ(select->GetSelection(), 3);
    EXPECT_EQ(Shown(), "High");
    // A value that no option has leaves no selection: index -1 and an empty value.
    select->SetValue("none");
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_EQ(select->GetValue(), "");
    // An index past the end is expected to land on the last option, "hi".
    select->SetSelection(99);
    EXPECT_EQ(select->GetValue(), "hi");
    // Inserting at index 0 returns that index and shifts the chosen "hi" from 3 to 4.
    EXPECT_EQ(select->Add("<b>Top</b>", "top", 0), 0);
    EXPECT_EQ(select->GetSelection(), 4);
    // Removing the chosen option at 4 leaves index 3 chosen, which after the insert is "x"; the
    // expected value is "x" even though that option is disabled.
    select->Remove(4);
    EXPECT_EQ(select->GetSelection(), 3);
    EXPECT_EQ(select->GetValue(), "x");
    // With no options left, both the value and its attribute are empty.
    select->RemoveAll();
    EXPECT_EQ(select->GetValue(), "");
    EXPECT_EQ(select->GetAttribute<String>("value", "?"), "");
    EXPECT_TRUE(changes.values.empty()); // changes from code send no event
}

TEST_F(SelectTest, MouseOpensTheBoxAndPicksAnOption)
{
    const Vector2f origin = select->GetAbsoluteOffset(BoxArea::Border);
    // While closed the box takes no hits: 30 px below the select's top is #after.
    EXPECT_EQ(context->GetElementAtPoint({origin.x + 10, origin.y + 30}), doc->GetElementById("after"));
    // A click inside the select opens the box, and the select carries :checked while it is open.
    ClickAt(origin.x + 10, origin.y + 10);
    ASSERT_TRUE(select->IsSelectBoxVisible());
    EXPECT_TRUE(select->IsPseudoClassSet("checked"));
    // The open box lies over the next element; the disabled option does not pick.
    ClickAt(origin.x + 10, origin.y + 20 + 2 * 20 + 10);
    EXPECT_TRUE(select->IsSelectBoxVisible());
    ClickAt(origin.x + 10, origin.y + 20 + 3 * 20 + 10);
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(select->GetValue(), "hi");
    EXPECT_EQ(select->GetAttribute<String>("value", ""), "hi");
    EXPECT_EQ(Shown(), "High");
    // Only the user's pick sends change, once, with the new value.
    EXPECT_EQ(changes.values, std::vector<String>{"hi"});
}

TEST_F(SelectTest, KeyboardOpensStepsOverDisabledOptionsAndPicks)
{
    ASSERT_TRUE(select->Focus(true));
    // Return is consumed (false) by the focused select and opens its box.
    EXPECT_FALSE(context->ProcessKeyDown(Input::KI_RETURN, 0));
    ASSERT_TRUE(select->IsSelectBoxVisible());
    // Down from "mid" passes over the disabled "x" to "hi", and the value changes at once, before
    // the box closes.
    context->ProcessKeyDown(Input::KI_DOWN, 0);
    EXPECT_EQ(select->GetValue(), "hi");
    // At the last option Down stays put.
    context->ProcessKeyDown(Input::KI_DOWN, 0);
    EXPECT_EQ(select->GetValue(), "hi");
    // Return closes the box and commits the value, which sends the only change event so far.
    context->ProcessKeyDown(Input::KI_RETURN, 0);
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(changes.values, std::vector<String>{"hi"});

    // Space reopens the box; Up twice goes from "hi" past "x" to "mid", then to "lo".
    context->ProcessKeyDown(Input::KI_SPACE, 0);
    context->ProcessKeyDown(Input::KI_UP, 0);
    context->ProcessKeyDown(Input::KI_UP, 0);
    EXPECT_EQ(select->GetValue(), "lo");
    // Escape restores the value held when the box opened and sends no change, so the log still has
    // one entry.
    context->ProcessKeyDown(Input::KI_ESCAPE, 0);
    EXPECT_EQ(select->GetValue(), "hi");
    EXPECT_EQ(changes.values.size(), 1u);

    // Closed, the select leaves navigation keys alone.
    EXPECT_TRUE(context->ProcessKeyDown(Input::KI_TAB, 0));
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("after"));

    // A disabled select is expected not to open even when asked from code.
    select->SetDisabled(true);
    select->ShowSelectBox();
    EXPECT_FALSE(select->IsSelectBoxVisible());
}

} // namespace
