// Events through the tree, input processing, hover, focus, clicks, drags, wheel scrolling and key navigation.

#include <algorithm>

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Records "type phase current target" for each event heard; can stop propagation on a chosen element.
class Recorder : public EventListener {
public:
    // Logs type, phase, current element and target. The phase table is indexed by the phase value;
    // the values seen here are 1 for capture, 2 for target and 4 for bubble, and index 3 holds an
    // empty string. When the current element is stop_at, it stops the rest of the propagation, or
    // with immediate also the listeners still waiting on this element.
    void ProcessEvent(Event& event) override
    {
        static const char* phases[] = {"none", "capture", "target", "", "bubble"};
        Element* current = event.GetCurrentElement();
        Element* target = event.GetTargetElement();
        log.push_back(event.GetType() + " " + phases[int(event.GetPhase())] + " " + name(current) + " " + name(target));
        if (current == stop_at)
            immediate ? event.StopImmediatePropagation() : event.StopPropagation();
    }
    // Called when the listener is taken off an element, whether by removal or destruction, and
    // records which element it was.
    void OnDetach(Element* element) override { detached.push_back(name(element)); }
    // Names an element by its id, or by its tag if it has none, so the logs read as short names.
    static String name(Element* e)
    {
        if (!e)
            return "null";
        if (!e->GetId().empty())
            return e->GetId();
        return e->GetTagName();
    }
    std::vector<String> log;
    std::vector<String> detached;
    Element* stop_at = nullptr;
    bool immediate = false;
};

// Pointer layout: #a covers 0–200 square at the top left, #b sits inside it at 50–150 because of
// its margin, and #side spans 300–400 across and 0–100 down. So (60, 60) hits b, (10, 10) hits
// only a, and (350, 50) hits side.
const char* kBoxes = R"(
    body { display: block; width: 100%; height: 100%; }
    div { display: block; }
    #a { position: absolute; left: 0; top: 0; width: 200px; height: 200px; }
    #b { margin: 50px; width: 100px; height: 100px; }
    #side { position: absolute; left: 300px; top: 0; width: 100px; height: 100px; }
)";
const char* kBoxesBody = R"(<div id="a"><div id="b"/></div><div id="side"/>)";

class EventTest : public EngineTest {
protected:
    // Registers the one shared recorder for each type, in capture or bubble mode; the same
    // recorder may be added in both modes on one element.
    void Listen(Element* e, const std::vector<String>& types, bool capture = false)
    {
        for (const String& t : types)
            e->AddEventListener(t, &recorder, capture);
    }
    Recorder recorder;
};

TEST_F(EventTest, PhasesRunCaptureTargetBubbleAndStopWhereAsked)
{
    ElementDocument* doc = Load(kBoxes, kBoxesBody, "id=\"doc\"");
    Element* a = doc->GetElementById("a");
    Element* b = doc->GetElementById("b");
    // doc, a and b each get a capture and a bubble listener. At the target both fire, which gives
    // two target entries, and doc is the outermost ancestor logged.
    for (Element* e : {static_cast<Element*>(doc), a, b}) {
        Listen(e, {"click"}, true);
        Listen(e, {"click"}, false);
    }
    b->DispatchEvent("click", {});
    EXPECT_EQ(recorder.log, (std::vector<String>{"click capture doc b", "click capture a b", "click target b b",
                                "click target b b", "click bubble a b", "click bubble doc b"}));

    struct Case {
        const char* name;
        Element* stop_at;
        bool immediate;
        std::vector<String> expected;
        bool returned;
    };
    // A stop during capture ends the event before it reaches the target. StopPropagation at the
    // target still runs b's second listener, while StopImmediatePropagation skips it. Each stopped
    // dispatch returns false.
    const Case cases[] = {
        {"stop while capturing", a, false, {"click capture doc b", "click capture a b"}, false},
        {"stop at target finishes its listeners", b, false, {"click capture doc b", "click capture a b", "click target b b", "click target b b"}, false},
        {"immediate stop at target", b, true, {"click capture doc b", "click capture a b", "click target b b"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.log.clear();
        recorder.stop_at = c.stop_at;
        recorder.immediate = c.immediate;
        EXPECT_EQ(b->DispatchEvent("click", {}), c.returned);
        EXPECT_EQ(recorder.log, c.expected);
    }

    // Focus does not bubble and cannot be interrupted.
    recorder.log.clear();
    // The doc capture listener asks to stop, yet b's target listener still runs and the dispatch
    // returns true; the doc bubble listener never hears focus.
    recorder.stop_at = doc;
    Listen(doc, {"focus"}, true);
    Listen(b, {"focus"});
    Listen(doc, {"focus"});
    EXPECT_TRUE(b->DispatchEvent("focus", {}));
    EXPECT_EQ(recorder.log, (std::vector<String>{"focus capture doc b", "focus target b b"}));
}

TEST_F(EventTest, ListenersDetachWhenRemovedOrDestroyedAndMayRemoveThemselves)
{
    ElementDocument* doc = Load(kBoxes, kBoxesBody);
    Element* b = doc->GetElementById("b");
    // Removes itself from the element inside its own callback, so a second dispatch must find only
    // the recorder.
    struct SelfRemover : EventListener {
        Element* element = nullptr;
        int calls = 0;
        void ProcessEvent(Event& event) override
        {
            ++calls;
            event.GetCurrentElement()->RemoveEventListener("custom", this);
        }
    } remover;
    b->AddEventListener("custom", &remover);
    Listen(b, {"custom"});
    // The first dispatch reaches both listeners and the second only the recorder, which gives two
    // log entries and one call to the remover.
    b->DispatchEvent("custom", {{"value", Variant(3)}});
    b->DispatchEvent("custom", {});
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(recorder.log.size(), 2u);

    // Removing b from the tree detaches the recorder still listening on it, and OnDetach names b.
    b->GetParentNode()->RemoveChild(b);
    EXPECT_EQ(recorder.detached, std::vector<String>{"b"});
}

TEST_F(EventTest, HoverChainSendsOverAndOutToEachElementEnteringOrLeaving)
{
    ElementDocument* doc = Load(kBoxes, kBoxesBody, "id=\"doc\"");
    Element* a = doc->GetElementById("a");
    Element* b = doc->GetElementById("b");
    Element* side = doc->GetElementById("side");
    for (Element* e : {a, b, side})
        Listen(e, {"mouseover", "mouseout"});

    // :hover runs from b up to the document. mouseover fires at b and bubbles to a, then fires
    // once more targeted at a itself, since a has newly entered the chain.
    EXPECT_FALSE(context->ProcessMouseMove(60, 60, 0)); // over b: interacting
    EXPECT_EQ(context->GetHoverElement(), b);
    EXPECT_TRUE(a->IsPseudoClassSet("hover") && b->IsPseudoClassSet("hover") && doc->IsPseudoClassSet("hover"));
    EXPECT_EQ(recorder.log, (std::vector<String>{"mouseover target b b", "mouseover bubble a b", "mouseover target a a"}));

    recorder.log.clear();
    // a stays in the chain, so only b gets mouseout (bubbling to a) and a gets no new mouseover.
    context->ProcessMouseMove(10, 10, 0); // leaves b, stays in a
    EXPECT_EQ(recorder.log, (std::vector<String>{"mouseout target b b", "mouseout bubble a b"}));
    EXPECT_FALSE(b->IsPseudoClassSet("hover"));

    recorder.log.clear();
    // Leaving a for side sends a's mouseout before side's mouseover; b had already left.
    context->ProcessMouseMove(350, 50, 0);
    EXPECT_EQ(recorder.log, (std::vector<String>{"mouseout target a a", "mouseover target side side"}));

    recorder.log.clear();
    // Leaving the window clears hover, and the following Update does not bring it back.
    EXPECT_TRUE(context->ProcessMouseLeave());
    EXPECT_EQ(recorder.log, (std::vector<String>{"mouseout target side side"}));
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    context->Update();
    EXPECT_EQ(context->GetHoverElement(), nullptr);
}

TEST_F(EventTest, PointerEventsNoneAndHiddenElementsAreNotHit)
{
    // side with pointer-events none and the hidden b both fall through to what lies behind them:
    // the document and a.
    ElementDocument* doc = Load(std::string(kBoxes) + "#side { pointer-events: none; } #b { visibility: hidden; }", kBoxesBody);
    EXPECT_EQ(context->GetElementAtPoint({350, 50}), doc);
    EXPECT_EQ(context->GetElementAtPoint({60, 60}), doc->GetElementById("a"));
    EXPECT_EQ(context->GetElementAtPoint({790, 590}), doc);
    doc->Hide();
    context->Update();
    // A hidden document is not hit anywhere, and a move over nothing returns true.
    EXPECT_EQ(context->GetElementAtPoint({60, 60}), nullptr);
    EXPECT_TRUE(context->ProcessMouseMove(60, 60, 0));
}

TEST_F(EventTest, PressFocusesNearestFocusableAncestorAndClicksOnRelease)
{
    // side refuses focus and b is disabled, so a press on b focuses a, the nearest ancestor that
    // accepts focus.
    ElementDocument* doc = Load(std::string(kBoxes) + "#side { focus: none; }", kBoxesBody, "id=\"doc\"");
    Element* a = doc->GetElementById("a");
    Element* b = doc->GetElementById("b");
    b->SetAttribute("disabled", "");
    for (Element* e : {static_cast<Element*>(doc), a, b})
        Listen(e, {"focus", "blur", "mousedown", "mouseup", "click"});
    context->ProcessMouseMove(60, 60, 0);
    // Shift is held during the press, yet focus taken by the mouse does not set focus-visible.
    context->ProcessMouseButtonDown(0, Input::KM_SHIFT);
    EXPECT_EQ(context->GetFocusElement(), a);
    // :active marks the pressed element and its ancestors until the release.
    EXPECT_TRUE(a->IsPseudoClassSet("active") && b->IsPseudoClassSet("active"));
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_FALSE(b->IsPseudoClassSet("active"));
    // Focus is sent before mousedown, and click follows mouseup because the press and release
    // landed on the same element.
    EXPECT_EQ(recorder.log, (std::vector<String>{"focus target a a", "mousedown target b b", "mousedown bubble a b",
                                "mousedown bubble doc b", "mouseup target b b", "mouseup bubble a b", "mouseup bubble doc b",
                                "click target b b", "click bubble a b", "click bubble doc b"}));
    EXPECT_FALSE(a->IsPseudoClassSet("focus-visible"));

    // Focus: none refuses, so focus goes back to the document; moving off before release makes no click.
    recorder.log.clear();
    context->ProcessMouseMove(350, 50, 0);
    recorder.log.clear();
    context->ProcessMouseButtonDown(0, 0);
    // side refuses focus, so focus falls back to the document.
    EXPECT_EQ(context->GetFocusElement(), doc);
    // The press was on side but the release comes over b, so b hears mouseup and no element gets a
    // click.
    context->ProcessMouseMove(60, 60, 0);
    recorder.log.clear();
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(recorder.log, (std::vector<String>{"mouseup target b b", "mouseup bubble a b", "mouseup bubble doc b"}));
}

TEST_F(EventTest, ParametersCarryButtonPositionAndModifiers)
{
    ElementDocument* doc = Load(kBoxes, kBoxesBody);
    struct Capture : EventListener {
        Dictionary parameters;
        void ProcessEvent(Event& event) override { parameters = event.GetParameters(); }
    } capture;
    doc->AddEventListener("mousedown", &capture);
    context->ProcessMouseMove(61, 62, 0);
    // Button 1 with ctrl and alt. Modifiers arrive as 0 or 1 ints, and mouse_x and mouse_y carry
    // the last position moved to.
    context->ProcessMouseButtonDown(1, Input::KM_CTRL | Input::KM_ALT);
    EXPECT_EQ(capture.parameters["button"].Get<int>(), 1);
    EXPECT_EQ(capture.parameters["mouse_x"].Get<int>(), 61);
    EXPECT_EQ(capture.parameters["mouse_y"].Get<int>(), 62);
    EXPECT_EQ(capture.parameters["ctrl_key"].Get<int>(), 1);
    EXPECT_EQ(capture.parameters["alt_key"].Get<int>(), 1);
    EXPECT_EQ(capture.parameters["shift_key"].Get<int>(), 0);
    // Other buttons neither focus nor press.
    EXPECT_EQ(context->GetFocusElement(), doc);
    EXPECT_FALSE(doc->GetElementById("b")->IsPseudoClassSet("active"));
    // Listeners must outlive the elements they listen on.
    doc->Close();
    context->Update();
}

TEST_F(EventTest, SecondClickWithinTheTimeIsADoubleClick)
{
    ElementDocument* doc = Load(kBoxes, kBoxesBody);
    Listen(doc, {"click", "dblclick"});
    context->ProcessMouseMove(60, 60, 0);
    // Sets the fixture's clock before each press, so the spacing between clicks is under the
    // test's control.
    auto click = [&](double at) {
        system.elapsed = at;
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
    };
    // A gap of 0.2 s makes the second click a dblclick. The 0.1 s gap after it makes none because
    // that pair is used up, and 0.7 s also makes none, so the limit lies above 0.2 s and at or
    // below 0.7 s.
    click(1.0);
    click(1.2);
    click(1.3); // a third click starts a new pair
    click(2.0);
    EXPECT_EQ(recorder.log, (std::vector<String>{"click bubble body b", "dblclick bubble body b", "click bubble body b",
                                "click bubble body b", "click bubble body b"}));
}

TEST_F(EventTest, DragSendsStartMovesAndEndToTheDraggedElement)
{
    ElementDocument* doc = Load(std::string(kBoxes) + "#b { drag: drag; } #side { drag: drag-drop; }", kBoxesBody);
    Element* b = doc->GetElementById("b");
    Element* a = doc->GetElementById("a");
    Element* side = doc->GetElementById("side");
    for (Element* e : {a, b, side})
        Listen(e, {"dragstart", "drag", "dragend", "dragover", "dragout", "dragdrop"});

    // The press alone starts nothing. The first move with the button held sends dragstart and then
    // drag, each further move sends another drag, and the release sends dragend; drag: drag
    // produces no over or drop events.
    context->ProcessMouseMove(60, 60, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(70, 60, 0);
    context->ProcessMouseMove(80, 60, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(recorder.log, (std::vector<String>{"dragstart target b b", "dragstart bubble a b", "drag target b b",
                                "drag bubble a b", "drag target b b", "drag bubble a b", "dragend target b b",
                                "dragend bubble a b"}));

    // Drag-drop: the element under the cursor hears dragover and dragdrop; the dragged one never does.
    recorder.log.clear();
    // side is drag-drop. The move to (340, 50) stays over side and gives only drag; over a at
    // (150, 50), a gets dragover, and the release drops on a.
    context->ProcessMouseMove(350, 50, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(340, 50, 0);
    context->ProcessMouseMove(150, 50, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(recorder.log, (std::vector<String>{"dragstart target side side", "drag target side side",
                                "dragover target a a", "drag target side side", "dragdrop target a a",
                                "dragend target side side"}));
}

TEST_F(EventTest, CloneDragMovesACopyWithTheCursorAndDropsOnWhatIsBelow)
{
    ElementDocument* doc = Load(std::string(kBoxes) + "#side { drag: clone; } #side:drag { background-color: red; }",
        R"(<div id="a"><div id="b"/></div><div id="side">text</div>)");
    Element* side = doc->GetElementById("side");
    Listen(doc->GetElementById("a"), {"dragdrop"});
    // The press at (310, 10) grabs side 10px in from its left and top edges. The clone keeps that
    // offset, so with the cursor at (60, 60) its border box sits at (50, 50).
    context->ProcessMouseMove(310, 10, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(300, 20, 0);
    // The clone is added as a non-DOM child of the document, found just past the DOM children, and
    // removed on release.
    ASSERT_EQ(doc->GetNumChildren(true), doc->GetNumChildren() + 1);
    Element* clone = doc->GetChild(doc->GetNumChildren());
    EXPECT_TRUE(clone->IsPseudoClassSet("drag"));
    EXPECT_EQ(clone->GetInnerRML(), "text");
    context->ProcessMouseMove(60, 60, 0);
    context->Update();
    EXPECT_EQ(context->GetHoverElement(), doc->GetElementById("b")) << "the clone takes no pointer events";
    EXPECT_FLOAT_EQ(clone->GetAbsoluteOffset(BoxArea::Border).x, 50.f);
    EXPECT_FLOAT_EQ(clone->GetAbsoluteOffset(BoxArea::Border).y, 50.f);
    EXPECT_FLOAT_EQ(clone->GetOffsetWidth(), side->GetOffsetWidth());
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(doc->GetNumChildren(true), doc->GetNumChildren());
    // The drop lands on b, the element under the cursor, and bubbles to a, where the only listener
    // is.
    EXPECT_EQ(recorder.log, std::vector<String>{"dragdrop bubble a b"});
}

TEST_F(EventTest, WheelScrollsNearestScrollableAncestorUnlessStopped)
{
    ElementDocument* doc = Load(R"(
        div { display: block; }
        #list { overflow: auto; height: 100px; width: 200px; }
        #list div { height: 60px; }
    )", R"(<div id="list"><div id="i1"/><div id="i2"/><div id="i3"/><div id="i4"/></div>)");
    // Each wheel unit scrolls 40px here. One step reaches 40; ten more would reach 440 but stop at
    // 140, which is the 240px of content minus the 100px view.
    Element* list = doc->GetElementById("list");
    Listen(list, {"scroll"});
    context->ProcessMouseMove(20, 20, 0);
    EXPECT_TRUE(context->ProcessMouseWheel(Vector2f{0, 1}, 0));
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 40.f);
    context->ProcessMouseWheel(Vector2f{0, 10}, 0);
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 140.f);
    // One scroll event for each wheel call that moved the list.
    EXPECT_EQ(recorder.log.size(), 2u);

    // Stopping mousescroll at the list makes the wheel call return false, and a step up leaves the
    // scroll top at 140.
    recorder.stop_at = list;
    Listen(list, {"mousescroll"});
    EXPECT_FALSE(context->ProcessMouseWheel(-1.f, 0));
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 140.f);
}

// Three 100px buttons fill each 300px row, so the nine buttons form a 3 × 3 grid: b0 b1 b2, b3 b4
// b5, b6 b7 b8.
const char* kGrid = R"(
    body { display: flex; flex-wrap: wrap; width: 300px; }
    button { display: block; width: 100px; height: 50px; tab-index: auto; nav: auto; }
)";
const char* kGridBody = R"(<button id="b0"/><button id="b1"/><button id="b2"/>)"
                        R"(<button id="b3"/><button id="b4" disabled=""/><button id="b5"/>)"
                        R"(<button id="b6" style="nav-down: #b1"/><button id="b7" style="nav-right: none"/><button id="b8"/>)";

TEST_F(EventTest, ArrowKeysFollowNavAcrossAGrid)
{
    ElementDocument* doc = Load(kGrid, kGridBody);
    ASSERT_TRUE(doc->GetElementById("b0")->Focus());
    struct Step {
        Input::KeyIdentifier key;
        const char* expected;
    };
    // Trace: right from b0 reaches b1; down skips the disabled b4 and lands on b7; left at the
    // edge stays on b0; b6's nav-down jumps to b1; b7's nav-right none keeps focus where it is.
    const Step steps[] = {
        {Input::KI_RIGHT, "b1"}, {Input::KI_DOWN, "b7"}, // b4 is disabled: b7 is next in the column
        {Input::KI_UP, "b1"}, {Input::KI_LEFT, "b0"}, {Input::KI_LEFT, "b0"}, {Input::KI_DOWN, "b3"}, {Input::KI_DOWN, "b6"},
        {Input::KI_DOWN, "b1"}, {Input::KI_RIGHT, "b2"}, {Input::KI_DOWN, "b5"}, {Input::KI_DOWN, "b8"},
        {Input::KI_LEFT, "b7"}, {Input::KI_RIGHT, "b7"},
    };
    for (const Step& s : steps) {
        context->ProcessKeyDown(s.key, 0);
        EXPECT_EQ(Recorder::name(context->GetFocusElement()), s.expected) << "after key " << int(s.key);
    }
    // Keyboard navigation sets focus-visible, unlike focus taken with the mouse.
    EXPECT_TRUE(context->GetFocusElement()->IsPseudoClassSet("focus-visible"));
}

TEST_F(EventTest, TabWalksTabIndexOrderAndStoppedKeysDoNotNavigate)
{
    ElementDocument* doc = Load(kGrid, kGridBody);
    std::vector<String> order;
    // With nothing focused, the first tab goes to b0 and later tabs follow document order.
    for (int i = 0; i < 4; ++i) {
        context->ProcessKeyDown(Input::KI_TAB, 0);
        order.push_back(Recorder::name(context->GetFocusElement()));
    }
    EXPECT_EQ(order, (std::vector<String>{"b0", "b1", "b2", "b3"}));
    context->ProcessKeyDown(Input::KI_TAB, 0); // b4 is disabled
    EXPECT_EQ(Recorder::name(context->GetFocusElement()), "b5");
    // Shift+tab goes backward and skips the disabled b4 again.
    context->ProcessKeyDown(Input::KI_TAB, Input::KM_SHIFT);
    EXPECT_EQ(Recorder::name(context->GetFocusElement()), "b3");

    // Stopping keydown at doc makes ProcessKeyDown return false and keeps tab from moving focus.
    recorder.stop_at = doc;
    Listen(doc, {"keydown"});
    EXPECT_FALSE(context->ProcessKeyDown(Input::KI_TAB, 0));
    EXPECT_EQ(Recorder::name(context->GetFocusElement()), "b3");

    // Space clicks the focused element; keys and text go to it.
    recorder.stop_at = nullptr;
    recorder.log.clear();
    Listen(doc, {"click", "textinput"});
    // Space on the focused b3 sends keydown and then click, and text input is also targeted at b3;
    // all three bubble to the document.
    EXPECT_TRUE(context->ProcessKeyDown(Input::KI_SPACE, 0));
    EXPECT_TRUE(context->ProcessTextInput(Character(U'é')));
    EXPECT_EQ(recorder.log, (std::vector<String>{"keydown bubble body b3", "click bubble body b3", "textinput bubble body b3"}));
}

TEST_F(EventTest, AutofocusAndNavigationScrollIntoView)
{
    ElementDocument* doc = Load(R"(
        div { display: block; }
        #list { overflow: auto; height: 100px; }
        #list div { height: 60px; tab-index: auto; }
    )", R"(<div id="list"><div id="i1"/><div id="i2"/><div id="i3" autofocus=""/><div id="i4"/></div>)");
    // autofocus on i3 gives it focus at load.
    EXPECT_EQ(Recorder::name(context->GetFocusElement()), "i3");
    Element* list = doc->GetElementById("list");
    // Items are 60px tall, so i4 spans 180–240; bringing its bottom to the bottom of the 100px
    // view needs a scroll top of 140, and i1 at 0 scrolls back to 0.
    list->SetScrollTop(0);
    context->ProcessKeyDown(Input::KI_TAB, 0);
    EXPECT_EQ(Recorder::name(context->GetFocusElement()), "i4");
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 140.f); // bottom of i4 at the bottom edge
    doc->GetElementById("i1")->ScrollIntoView();
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 0.f);
}

TEST_F(EventTest, RemovedElementsLeaveNoHoverFocusOrDragBehind)
{
    ElementDocument* doc = Load(std::string(kBoxes) + "#b { drag: drag; tab-index: auto; }", kBoxesBody);
    Element* a = doc->GetElementById("a");
    Element* b = doc->GetElementById("b");
    context->ProcessMouseMove(60, 60, 0);
    // The small move below starts a drag of b. Destroying b has to clear hover and pass focus to
    // its parent a, and the move and release that follow run without b.
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(62, 60, 0);
    ASSERT_EQ(context->GetFocusElement(), b);
    ElementPtr removed = a->RemoveChild(b);
    removed.reset();
    EXPECT_EQ(context->GetFocusElement(), a);
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    context->ProcessMouseMove(64, 60, 0);
    context->ProcessMouseButtonUp(0, 0);
    // By the end of these calls the hover chain has been rebuilt under the cursor, which is now
    // over a.
    context->ProcessKeyDown(Input::KI_TAB, 0);
    EXPECT_EQ(context->GetHoverElement(), a);
    doc->Close();
    // Once Update destroys the closed document, focus and hover are both cleared.
    context->Update();
    EXPECT_EQ(context->GetFocusElement(), nullptr);
    EXPECT_EQ(context->GetHoverElement(), nullptr);
}

TEST_F(EventTest, EventAttributesUseTheListenerInstancer)
{
    // Hands out a new Recorder for each event attribute and keeps ownership of it, so every
    // listener outlives the element it was made for.
    struct Instancer : EventListenerInstancer {
        std::vector<String> values;
        std::vector<std::unique_ptr<Recorder>> made;
        EventListener* InstanceEventListener(const String& value, Element*) override
        {
            values.push_back(value);
            made.push_back(std::make_unique<Recorder>());
            return made.back().get();
        }
    } instancer;
    Factory::RegisterEventListenerInstancer(&instancer);
    // Each on-attribute is handed to the instancer with its text as written: onclick and
    // onclickcapture give two listeners, and one click reaches both.
    ElementDocument* doc = Load(kBoxes, R"~(<div id="a" onclick="go('x')" onclickcapture="cap"/>)~");
    // Unregistering right after the load keeps the instancer from serving other documents;
    // listeners it already made stay attached.
    Factory::RegisterEventListenerInstancer(nullptr);
    // Sorted so the check does not depend on the order in which the attributes were visited.
    std::sort(instancer.values.begin(), instancer.values.end());
    ASSERT_EQ(instancer.values, (std::vector<String>{"cap", "go('x')"}));
    Element* a = doc->GetElementById("a");
    a->Click();
    ASSERT_EQ(instancer.made.size(), 2u);
    EXPECT_EQ(instancer.made[0]->log.size() + instancer.made[1]->log.size(), 2u);
    // Removing the attribute detaches only the listener that was made from it.
    a->RemoveAttribute("onclick");
    EXPECT_EQ(instancer.made[0]->detached.size() + instancer.made[1]->detached.size(), 1u);
    doc->Close();
    context->Update();
}

} // namespace
