// Scrollbars: when they appear, the room they take, the slider's size and place, wheel, arrows, track and drag.

#include <cmath>
#include <functional>

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Builds a 200×100 auto-scrolling list of 50 px items and checks its vertical scrollbar: layout
// width, slider size and place, drawn pixels, and scroll positions after wheel, arrow, track and
// drag input. Part finds the bar's pieces among the list's extra children beyond its DOM children,
// so tests reach them without them appearing in the DOM. The style fixes a 10 px bar and 10 px
// arrows, leaving an 80 px track between them, and the expected numbers are worked from that.
const char* kListStyle = R"(
    body { display: block; width: 100%; height: 100%; }
    div { display: block; }
    #list { overflow-y: auto; width: 200px; height: 100px; }
    .item { height: 50px; background-color: #0000ff; }
    scrollbarvertical { width: 10px; }
    sliderarrowdec, sliderarrowinc { height: 10px; }
    slidertrack { background-color: #00ff00; }
    sliderbar { background-color: #ff0000; min-height: 10px; }
)";

class ScrollbarTest : public EngineTest {
protected:
    // Replaces doc with a newly loaded list of the given number of items and returns #list.
    Element* List(int items)
    {
        std::string body = "<div id=\"list\">";
        for (int i = 0; i < items; ++i)
            body += "<div class=\"item\"/>";
        doc = Load(kListStyle, body + "</div>");
        return doc->GetElementById("list");
    }
    // Searches the children past the DOM count, and one level inside each of them; returns the
    // first element with the tag, or nullptr.
    Element* Part(Element* list, const char* tag)
    {
        for (int i = list->GetNumChildren(); i < list->GetNumChildren(true); ++i) {
            Element* bar = list->GetChild(i);
            if (bar->GetTagName() == tag)
                return bar;
            for (int j = 0; j < bar->GetNumChildren(); ++j)
                if (bar->GetChild(j)->GetTagName() == tag)
                    return bar->GetChild(j);
        }
        return nullptr;
    }
    ElementDocument* doc = nullptr;
};

TEST_F(ScrollbarTest, AutoBarAppearsOnOverflowAndNarrowsTheContent)
{
    // Two items make 100 px, which fits, so no bar takes width.
    Element* short_list = List(2);
    EXPECT_FLOAT_EQ(short_list->GetClientWidth(), 200.f);
    EXPECT_FLOAT_EQ(short_list->GetFirstChild()->GetOffsetWidth(), 200.f);
    // Closing and updating removes the first list before the second one loads.
    doc->Close();
    context->Update();

    // Six items make 300 px of content, so the bar takes 10 px off the client width.
    Element* list = List(6);
    EXPECT_EQ(list->GetNumChildren(), 6); // the bar is not part of the DOM
    EXPECT_FLOAT_EQ(list->GetOffsetWidth(), 200.f);
    EXPECT_FLOAT_EQ(list->GetClientWidth(), 190.f);
    EXPECT_FLOAT_EQ(list->GetFirstChild()->GetOffsetWidth(), 190.f);
    EXPECT_FLOAT_EQ(list->GetScrollHeight(), 300.f);
    EXPECT_FLOAT_EQ(list->GetScrollWidth(), 190.f);

    Element* bar = Part(list, "scrollbarvertical");
    Element* slider = Part(list, "sliderbar");
    ASSERT_TRUE(bar && slider);
    EXPECT_FLOAT_EQ(bar->GetAbsoluteOffset(BoxArea::Border).x, 190.f);
    // The 80 px track shows 100 of 300 px, so the slider is 80/3 ≈ 26.7 px tall, starting below
    // the 10 px up arrow.
    EXPECT_NEAR(slider->GetOffsetHeight(), 80.f / 3.f, 0.01f);
    EXPECT_FLOAT_EQ(slider->GetAbsoluteOffset(BoxArea::Border).y, 10.f);

    // Drawn over the content and not moved by scrolling.
    list->SetScrollTop(200);
    // 200 is the full range, 300 − 100, so the slider sits at y 63.3..90.
    context->Update();
    renderer.Clear();
    context->Render();
    auto is = [&](int x, int y, float r, float g, float b) {
        const auto p = renderer.At(x, y);
        return std::abs(p.r - r) < 0.01f && std::abs(p.g - g) < 0.01f && std::abs(p.b - b) < 0.01f;
    };
    EXPECT_TRUE(is(195, 85, 1, 0, 0)) << "slider at the bottom of the track";
    EXPECT_TRUE(is(195, 15, 0, 1, 0)) << "track";
    EXPECT_TRUE(is(100, 50, 0, 0, 1)) << "content";
    EXPECT_FLOAT_EQ(bar->GetAbsoluteOffset(BoxArea::Border).y, 0.f);
}

TEST_F(ScrollbarTest, WheelArrowsTrackAndDraggingScroll)
{
    Element* list = List(6);
    Element* slider = Part(list, "sliderbar");
    ASSERT_NE(slider, nullptr);
    auto press = [&](int x, int y) {
        context->ProcessMouseMove(x, y, 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        float expected_scroll;
    };
    // Steps run in order, and each starts from the scroll the previous one left. A wheel step and
    // an arrow press each move 40 px, and a track press moves by the 100 px list height, e.g. from
    // 40 to 140.
    const Step steps[] = {
        {"wheel down", [&] { context->ProcessMouseMove(50, 50, 0); context->ProcessMouseWheel(Vector2f{0, 1}, 0); }, 40},
        {"up arrow", [&] { press(195, 5); }, 0},
        {"down arrow", [&] { press(195, 95); }, 40},
        {"track below the slider", [&] { press(195, 80); }, 140},
        {"track above the slider", [&] { press(195, 12); }, 40},
        {"past the end clamps", [&] { press(195, 80); press(195, 80); }, 200},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_FLOAT_EQ(list->GetScrollTop(), s.expected_scroll);
    }

    // Dragging the slider by a third of its travel scrolls a third of the range.
    list->SetScrollTop(0);
    // Slider travel is the track less the slider, 80 − 26.7 ≈ 53.3 px, mapped onto the 200 px
    // range.
    const float travel = 80.f - 80.f / 3.f;
    context->ProcessMouseMove(195, 20, 0);
    context->ProcessMouseButtonDown(0, 0);
    // Expectations measure from y 21, the first move after pressing on the slider at y 20. Moving
    // on to int(21 + 17.8) = 38 covers 17 px, which gives 200 × 17 / 53.3 = 63.75.
    context->ProcessMouseMove(195, 21, 0);
    context->ProcessMouseMove(195, int(21 + travel / 3), 0);
    EXPECT_NEAR(list->GetScrollTop(), 200.f * float(int(21 + travel / 3) - 21) / travel, 0.01f);
    EXPECT_NEAR(slider->GetAbsoluteOffset(BoxArea::Border).y, 10.f + float(int(21 + travel / 3) - 21), 0.01f);
    // Dragging far below the track clamps the scroll at 200.
    context->ProcessMouseMove(195, 500, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 200.f);
}

} // namespace
