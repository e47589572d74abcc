// Element boxes after layout: block flow, positioning, flexbox, overflow and inline text.

#include "font_engine.h"
#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

struct Expect {
    const char* id;
    float x, y, w, h; // border box in context coordinates
};

// rcss is appended to kBase; name prefixes every failure message.
struct LayoutCase {
    const char* name;
    const char* rcss;
    const char* body;
    std::vector<Expect> boxes;
};

// Every case starts from this: body fills the context and divs are blocks, so auto-width blocks
// take the context's 800 px width seen in the expectations.
constexpr const char* kBase = "body { display: block; width: 100%; height: 100%; } div { display: block; }\n";

} // namespace

class LayoutTest : public EngineTest {
protected:
    // Each case gets its own document, closed with an update before the next, so one case's styles
    // never reach another. An ASSERT failure returns from Check and skips the remaining cases.
    void Check(const std::vector<LayoutCase>& cases)
    {
        for (const LayoutCase& c : cases) {
            ElementDocument* doc = Load(String(kBase) + c.rcss, c.body);
            ASSERT_NE(doc, nullptr) << c.name;
            for (const Expect& e : c.boxes) {
                Element* el = doc->GetElementById(e.id);
                ASSERT_NE(el, nullptr) << c.name << " #" << e.id;
                const Vector2f pos = el->GetAbsoluteOffset(BoxArea::Border);
                const Vector2f size = el->GetBox().GetSize(BoxArea::Border);
                EXPECT_NEAR(pos.x, e.x, 0.01) << c.name << " #" << e.id << " x";
                EXPECT_NEAR(pos.y, e.y, 0.01) << c.name << " #" << e.id << " y";
                EXPECT_NEAR(size.x, e.w, 0.01) << c.name << " #" << e.id << " width";
                EXPECT_NEAR(size.y, e.h, 0.01) << c.name << " #" << e.id << " height";
            }
            doc->Close();
            context->Update();
        }
    }
};

// Adjacent margins 5 and 8 collapse to the larger, putting b at 10 + 8 = 18; with -4 the gap is 10
// - 4 = 6, so b sits at 16; a parent's top margin and its first child's do not merge, so p sits at
// 5 with height 7 + 3 = 10 and c at 12.
TEST_F(LayoutTest, BlockFlow)
{
    // Padding and border add 2 × (5 + 2) to give 114 by 24 with c at 7, 7; border-box keeps 100 by
    // 50; centring puts a at (800 - 200) / 2 = 300; 50% of 800 plus 10% padding is 400 + 80 = 480,
    // and 25% of the 600 px height is 150; min-width beats width, and max-width caps 90%.
    Check({
        {"stacking and sibling margin collapse", "#a { height: 10px; margin-bottom: 5px; } #b { height: 20px; margin-top: 8px; }",
            "<div id='a'/><div id='b'/>", {{"a", 0, 0, 800, 10}, {"b", 0, 18, 800, 20}}},
        {"negative margin collapse", "#a { height: 10px; margin-bottom: 10px; } #b { height: 5px; margin-top: -4px; }",
            "<div id='a'/><div id='b'/>", {{"b", 0, 16, 800, 5}}},
        {"parent and child margins do not collapse", "#p { margin-top: 5px; } #c { margin-top: 7px; height: 3px; }",
            "<div id='p'><div id='c'/></div>", {{"p", 0, 5, 800, 10}, {"c", 0, 12, 800, 3}}},
        {"padding and border", "#a { padding: 5px; border: 2px black; width: 100px; height: 10px; } #c { height: 4px; }",
            "<div id='a'><div id='c'/></div>", {{"a", 0, 0, 114, 24}, {"c", 7, 7, 100, 4}}},
        {"border-box sizing", "#a { box-sizing: border-box; width: 100px; height: 50px; padding: 5px; border: 3px red; }",
            "<div id='a'/>", {{"a", 0, 0, 100, 50}}},
        {"auto side margins centre", "#a { width: 200px; height: 1px; margin: 0 auto; } #b { width: 200px; height: 1px; margin-left: auto; }",
            "<div id='a'/><div id='b'/>", {{"a", 300, 0, 200, 1}, {"b", 600, 1, 200, 1}}},
        {"negative margins", "#a { height: 10px; margin: -5px -10px 0 -10px; }", "<div id='a'/>", {{"a", -10, -5, 820, 10}}},
        {"percentages of the containing block", "#a { width: 50%; height: 25%; padding-left: 10%; }", "<div id='a'/>",
            {{"a", 0, 0, 480, 150}}},
        {"min and max sizes", "#a { width: 10px; min-width: 50px; height: 1px; } #b { width: 90%; max-width: 100px; min-height: 9px; }",
            "<div id='a'/><div id='b'/>", {{"a", 0, 0, 50, 1}, {"b", 0, 1, 100, 9}}},
        {"display none takes no room", "#a { height: 10px; display: none; } #b { height: 10px; }", "<div id='a'/><div id='b'/>",
            {{"a", 0, 0, 0, 0}, {"b", 0, 0, 800, 10}}},
    });
}

TEST_F(LayoutTest, Positioning)
{
    // An absolute box measures from the padding edge, so right 5 gives x = 10 + 1 + 200 - 5 - 20 =
    // 186 and bottom 5 gives y = 1 + 100 - 5 - 10 = 86; left 10 and right 20 leave 200 - 30 = 170;
    // percentages take 10% of the 100 px height (top 60, height 80) and 50% and 10% of the 200 px
    // width (x 200, width 20); relative q moves up 2 from 11 to 9 while n stays at 10.
    Check({
        {"absolute from the right and bottom of a positioned parent",
            "#p { position: relative; width: 200px; height: 100px; margin-left: 10px; border: 1px black; }"
            "#c { position: absolute; right: 5px; bottom: 5px; width: 20px; height: 10px; }",
            "<div id='p'><div id='c'/></div>", {{"p", 10, 0, 202, 102}, {"c", 10 + 1 + 200 - 5 - 20, 1 + 100 - 5 - 10, 20, 10}}},
        {"absolute between left and right",
            "#p { position: relative; width: 200px; height: 100px; } #c { position: absolute; left: 10px; right: 20px; top: 0; height: 5px; }",
            "<div id='p'><div id='c'/></div>", {{"c", 10, 0, 170, 5}}},
        {"absolute with top and bottom and percentages",
            "#p { position: absolute; left: 100px; top: 50px; width: 200px; height: 100px; }"
            "#c { position: absolute; top: 10%; bottom: 10%; left: 50%; width: 10%; }",
            "<div id='p'><div id='c'/></div>", {{"p", 100, 50, 200, 100}, {"c", 200, 60, 20, 80}}},
        {"absolute without offsets stays at its static place",
            "#a { height: 30px; } #c { position: absolute; width: 5px; height: 5px; } #b { height: 1px; }",
            "<div id='a'/><div id='c'/><div id='b'/>", {{"c", 0, 30, 5, 5}, {"b", 0, 30, 800, 1}}},
        {"absolute with auto width shrinks to its content",
            "#c { position: absolute; left: 0; top: 0; } #i { width: 40px; height: 2px; }",
            "<div id='c'><div id='i'/></div>", {{"c", 0, 0, 40, 2}}},
        {"relative offsets leave the flow alone",
            "#r { position: relative; left: 5px; top: 7px; height: 10px; } #n { height: 1px; } #q { position: relative; right: 3px; bottom: 2px; height: 1px; }",
            "<div id='r'/><div id='n'/><div id='q'/>", {{"r", 5, 7, 800, 10}, {"n", 0, 10, 800, 1}, {"q", -3, 9, 800, 1}}},
    });
}

TEST_F(LayoutTest, FlexMainAxis)
{
    // Three 50 px items in a 300 px row leave 150 px of free space, shared out differently by each
    // case below.
    const char* items = "<div id='f'><div id='a'/><div id='b'/><div id='c'/></div>";
    // The rcss strings must live as long as the cases.
    std::vector<std::string> keep;
    std::vector<LayoutCase> cases;
    // Builds each rcss into keep and leaves the case's own pointer empty until every string is in
    // place.
    auto add = [&](const char* name, const char* extra, std::vector<Expect> boxes) {
        keep.push_back(String("#f { display: flex; width: 300px; height: 40px; ") + extra + " } #a, #b, #c { width: 50px; height: 10px; }");
        cases.push_back({name, "", items, std::move(boxes)});
    };
    // Packed from the left edge.
    add("flex-start", "", {{"a", 0, 0, 50, 10}, {"b", 50, 0, 50, 10}, {"c", 100, 0, 50, 10}});
    // All 150 px of free space goes before a.
    add("flex-end", "justify-content: flex-end;", {{"a", 150, 0, 50, 10}, {"c", 250, 0, 50, 10}});
    // Half the free space, 75 px, goes before a.
    add("center", "justify-content: center;", {{"a", 75, 0, 50, 10}, {"c", 175, 0, 50, 10}});
    // Two gaps of 75 px: b at 50 + 75 = 125.
    add("space-between", "justify-content: space-between;", {{"a", 0, 0, 50, 10}, {"b", 125, 0, 50, 10}, {"c", 250, 0, 50, 10}});
    // 150 / 3 = 50 px per item, half on each side: a at 25.
    add("space-around", "justify-content: space-around;", {{"a", 25, 0, 50, 10}, {"b", 125, 0, 50, 10}, {"c", 225, 0, 50, 10}});
    // Four equal gaps of 150 / 4 = 37.5 px.
    add("space-evenly", "justify-content: space-evenly;", {{"a", 37.5f, 0, 50, 10}, {"c", 212.5f, 0, 50, 10}});
    // Items run from the right edge: a at 300 - 50 = 250.
    add("row-reverse", "flex-direction: row-reverse;", {{"a", 250, 0, 50, 10}, {"b", 200, 0, 50, 10}, {"c", 150, 0, 50, 10}});
    // A 10 px gap between items: b at 60, c at 120.
    add("column-gap", "column-gap: 10px;", {{"b", 60, 0, 50, 10}, {"c", 120, 0, 50, 10}});
    // Pointers are taken only now because push_back on keep can reallocate and move its strings.
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i].rcss = keep[i].c_str();
    Check(cases);
}

// In a 100 px line, centre puts a 20 px item at (100 - 20) / 2 = 40 and flex-end at 80; stretch
// fills 100 minus 5 px margins each side, height 90 at y 5. 400 px shares 1:2:1 as 100, 200, 100;
// basis then grow gives a 100 + 150 = 250; shrinking 100 px of overflow weighted 200 × 1 against
// 200 × 3 takes 25 from a and 75 from b.
TEST_F(LayoutTest, FlexCrossAxisAndFlexibleLengths)
{
    // a clamped at 60 leaves b 240; an auto margin takes all 200 free pixels; with wrap, c would
    // need 320 px, so it starts a line at 20 + 10 = 30 and f is 50 tall; column f takes its
    // children's 30 px and stretches a to 300 but not b, which has a width; column growth gives a
    // 100 - 20 = 80; column-reverse stacks from the bottom, a at 90. A zero-basis item keeps its
    // content's 80 px, while the scrolling one drops to the 20 left.
    Check({
        {"align-items flex-start", "#f { display: flex; width: 300px; height: 100px; align-items: flex-start; } #a { width: 10px; height: 20px; }",
            "<div id='f'><div id='a'/></div>", {{"a", 0, 0, 10, 20}}},
        {"align-items center", "#f { display: flex; width: 300px; height: 100px; align-items: center; } #a { width: 10px; height: 20px; }",
            "<div id='f'><div id='a'/></div>", {{"a", 0, 40, 10, 20}}},
        {"align-items flex-end", "#f { display: flex; width: 300px; height: 100px; align-items: flex-end; } #a { width: 10px; height: 20px; }",
            "<div id='f'><div id='a'/></div>", {{"a", 0, 80, 10, 20}}},
        {"align-items stretch", "#f { display: flex; width: 300px; height: 100px; } #a { width: 10px; margin: 5px 0; }",
            "<div id='f'><div id='a'/></div>", {{"a", 0, 5, 10, 90}}},
        {"align-self overrides", "#f { display: flex; width: 300px; height: 100px; align-items: flex-start; } #a { width: 10px; height: 20px; align-self: flex-end; }",
            "<div id='f'><div id='a'/></div>", {{"a", 0, 80, 10, 20}}},
        {"grow in proportion", "#f { display: flex; width: 400px; } #a, #c { flex: 1; height: 1px; } #b { flex: 2; height: 1px; }",
            "<div id='f'><div id='a'/><div id='b'/><div id='c'/></div>", {{"a", 0, 0, 100, 1}, {"b", 100, 0, 200, 1}, {"c", 300, 0, 100, 1}}},
        {"basis then grow", "#f { display: flex; width: 300px; } #a { flex: 1 1 100px; height: 1px; } #b { flex: 0 0 50px; height: 1px; }",
            "<div id='f'><div id='a'/><div id='b'/></div>", {{"a", 0, 0, 250, 1}, {"b", 250, 0, 50, 1}}},
        {"shrink weighted by basis", "#f { display: flex; width: 300px; } #a { width: 200px; height: 1px; } #b { width: 200px; height: 1px; flex-shrink: 3; }",
            "<div id='f'><div id='a'/><div id='b'/></div>", {{"a", 0, 0, 175, 1}, {"b", 175, 0, 125, 1}}},
        {"max-width freezes a growing item", "#f { display: flex; width: 300px; } #a { flex: 1; max-width: 60px; height: 1px; } #b { flex: 1; height: 1px; }",
            "<div id='f'><div id='a'/><div id='b'/></div>", {{"a", 0, 0, 60, 1}, {"b", 60, 0, 240, 1}}},
        {"auto margin pushes to the end", "#f { display: flex; width: 300px; } #a, #b { width: 50px; height: 1px; } #b { margin-left: auto; }",
            "<div id='f'><div id='a'/><div id='b'/></div>", {{"a", 0, 0, 50, 1}, {"b", 250, 0, 50, 1}}},
        {"wrap with gaps", "#f { display: flex; flex-wrap: wrap; width: 250px; gap: 10px 10px; } #a, #b, #c { width: 100px; height: 20px; }",
            "<div id='f'><div id='a'/><div id='b'/><div id='c'/></div>",
            {{"f", 0, 0, 250, 50}, {"a", 0, 0, 100, 20}, {"b", 110, 0, 100, 20}, {"c", 0, 30, 100, 20}}},
        {"column with auto height", "#f { display: flex; flex-direction: column; width: 300px; } #a { height: 10px; } #b { height: 20px; width: 40px; }",
            "<div id='f'><div id='a'/><div id='b'/></div>", {{"f", 0, 0, 300, 30}, {"a", 0, 0, 300, 10}, {"b", 0, 10, 40, 20}}},
        {"column grows into a definite height", "#f { display: flex; flex-direction: column; width: 30px; height: 100px; } #a { flex: 1; } #b { height: 20px; }",
            "<div id='f'><div id='a'/><div id='b'/></div>", {{"a", 0, 0, 30, 80}, {"b", 0, 80, 30, 20}}},
        {"column-reverse", "#f { display: flex; flex-direction: column-reverse; height: 100px; } #a { height: 10px; } #b { height: 20px; }",
            "<div id='f'><div id='a'/><div id='b'/></div>", {{"a", 0, 90, 800, 10}, {"b", 0, 70, 800, 20}}},
        {"column items keep their content height unless they scroll",
            "#f { display: flex; flex-direction: column; width: 50px; height: 100px; } #a, #s { flex: 1 1 0px; } #c { height: 80px; }"
            "#s { overflow-y: auto; } #t { height: 300px; }",
            "<div id='f'><div id='a'><div id='c'/></div><div id='s'><div id='t'/></div></div>",
            {{"a", 0, 0, 50, 80}, {"s", 0, 80, 50, 20}}},
        {"nested flex", "#f { display: flex; width: 200px; } #a { display: flex; flex: 1; } #i { flex: 1; height: 5px; } #b { width: 50px; height: 5px; }",
            "<div id='f'><div id='a'><div id='i'/></div><div id='b'/></div>", {{"a", 0, 0, 150, 5}, {"i", 0, 0, 150, 5}, {"b", 150, 0, 50, 5}}},
    });
}

// Cases where the engine once departed from a browser's layout; the expected boxes follow the CSS rules by hand.
TEST_F(LayoutTest, AgreesWithBrowserLayout)
{
    const char* flex = "#f { display: flex; width: 300px; height: 100px; } ";
    // a's auto margins split 80 px for y 40; b has no height and a top auto margin, so it is not
    // stretched and sits at the bottom with height 0; c's bottom auto margin outranks align-self
    // and holds it at the top.
    const std::string auto_margins = std::string(flex) + "#a { width: 10px; height: 20px; margin: auto 0; } #b { width: 10px; margin-top: auto; }"
                                                         "#c { width: 10px; height: 20px; margin-bottom: auto; align-self: flex-end; }";
    // In a column the side margins are on the cross axis: a centres at (300 - 100) / 2 = 100, and
    // b moves to 300 - 100 = 200.
    const std::string column = "#f { display: flex; flex-direction: column; width: 300px; } #a { width: 100px; height: 10px; margin: 0 auto; }"
                               "#b { width: 100px; height: 10px; margin-left: auto; }";
    // a and b fit in 250 px (200), so c wraps. Wrap-reverse makes the bottom the cross start: line
    // one, 20 px tall, fills 80 to 100 with b bottom-aligned at 90, and c's 30 px line sits above
    // it at 50.
    const char* wrap = "#f { display: flex; flex-wrap: wrap-reverse; width: 250px; height: 100px; align-content: flex-start; }"
                       "#a, #b, #c { width: 100px; } #a { height: 20px; } #b { height: 10px; } #c { height: 30px; }";
    // Same layout; flex-end now means the top of each line, so b moves to 80.
    const std::string wrap_end = std::string(wrap) + " #f { align-items: flex-end; }";
    // Without align-content the lines stretch: 100 - 20 - 30 = 50 spare px add 25 to each, so line
    // one spans 55 to 100 and line two 0 to 55, with c at its bottom at 25.
    const std::string wrap_stretch = "#f { display: flex; flex-wrap: wrap-reverse; width: 250px; height: 100px; align-items: flex-start; }"
                                     "#a, #b, #c { width: 100px; } #a { height: 20px; } #b { height: 10px; } #c { height: 30px; }";
    // p's padding box is 220 by 120. c centres at ((220 - 50) / 2, (120 - 20) / 2) = (85, 50); l,
    // between top 10 and bottom 30, gets 30 px above it for y 40, and its auto left margin puts it
    // at 220 - 50 = 170; o is larger than the box, so x stays 0 and the -40 px of vertical space
    // splits evenly to y -20.
    const char* centred = "#p { position: relative; width: 200px; height: 100px; padding: 10px; }"
                          "#c { position: absolute; top: 0; right: 0; bottom: 0; left: 0; width: 50px; height: 20px; margin: auto; }"
                          "#l { position: absolute; top: 10px; right: 0; bottom: 30px; left: 0; width: 50px; height: 20px; margin: auto 0 auto auto; }"
                          "#o { position: absolute; top: 0; right: 0; bottom: 0; left: 0; width: 300px; height: 160px; margin: auto; }";
    const char* three = "<div id='f'><div id='a'/><div id='b'/><div id='c'/></div>";
    Check({
        {"cross-axis auto margins centre, push and stop stretching", auto_margins.c_str(), three,
            {{"a", 0, 40, 10, 20}, {"b", 10, 100, 10, 0}, {"c", 20, 0, 10, 20}}},
        {"column items centre with auto side margins", column.c_str(), "<div id='f'><div id='a'/><div id='b'/></div>",
            {{"a", 100, 0, 100, 10}, {"b", 200, 10, 100, 10}}},
        {"wrap-reverse stacks lines upwards and aligns to their bottom", wrap, three,
            {{"a", 0, 80, 100, 20}, {"b", 100, 90, 100, 10}, {"c", 0, 50, 100, 30}}},
        {"wrap-reverse flex-end aligns to the top of the line", wrap_end.c_str(), three,
            {{"a", 0, 80, 100, 20}, {"b", 100, 80, 100, 10}, {"c", 0, 50, 100, 30}}},
        {"wrap-reverse stretched lines", wrap_stretch.c_str(), three,
            {{"a", 0, 80, 100, 20}, {"b", 100, 90, 100, 10}, {"c", 0, 25, 100, 30}}},
        {"absolute box between four insets with auto margins", centred, "<div id='p'><div id='c'/><div id='l'/><div id='o'/></div>",
            {{"c", 85, 50, 50, 20}, {"l", 170, 40, 50, 20}, {"o", 0, -20, 300, 160}}},
    });
}

TEST_F(LayoutTest, DensityIndependentPixels)
{
    // At ratio 2, a 10dp width plus 1dp padding each side makes 20 + 4 = 24 and the height 10 + 4
    // = 14, while the 3px margin stays 3.
    context->SetDensityIndependentPixelRatio(2.f);
    Check({{"dp lengths scale with the ratio", "#a { width: 10dp; height: 5dp; padding: 1dp; margin-left: 3px; }", "<div id='a'/>",
        {{"a", 3, 0, 24, 14}}}});
    ElementDocument* doc = Load(String(kBase) + "#a { width: 10dp; height: 5dp; }", "<div id='a'/>");
    // Changing the ratio after load takes effect at the next update: 10dp becomes 15 px.
    context->SetDensityIndependentPixelRatio(1.5f);
    context->Update();
    EXPECT_FLOAT_EQ(doc->GetElementById("a")->GetBox().GetSize().x, 15.f);
}

TEST_F(LayoutTest, OverflowScrollRanges)
{
    ElementDocument* doc = Load(String(kBase) + "#s { width: 100px; height: 50px; padding: 5px; overflow: auto; } #c { height: 200px; width: 300px; }",
        "<div id='s'><div id='c'/></div>");
    Element* s = doc->GetElementById("s");
    Element* c = doc->GetElementById("c");
    // Client sizes are padding boxes: 100 + 2 × 5 = 110 and 50 + 10 = 60.
    EXPECT_FLOAT_EQ(s->GetClientWidth(), 110.f);
    EXPECT_FLOAT_EQ(s->GetClientHeight(), 60.f);
    // The end padding follows the content.
    EXPECT_FLOAT_EQ(s->GetScrollWidth(), 310.f);
    EXPECT_FLOAT_EQ(s->GetScrollHeight(), 210.f);
    // The largest scroll top is 210 - 60 = 150, so 500 clamps there; negative values clamp to 0.
    s->SetScrollTop(500.f);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 150.f);
    s->SetScrollLeft(-10.f);
    EXPECT_FLOAT_EQ(s->GetScrollLeft(), 0.f);
    // c starts 5 px down, inside the padding, and moves up by the scroll offset.
    EXPECT_FLOAT_EQ(c->GetAbsoluteOffset(BoxArea::Border).y, 5.f - 150.f);
    EXPECT_FLOAT_EQ(c->GetOffsetTop(), 5.f - 150.f);
    c->SetProperty("height", "10px");
    context->Update();
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 0.f) << "scroll offsets clamp when content shrinks";
}

TEST_F(LayoutTest, AbsoluteBoxesExtendScrollableOverflow)
{
    // Border boxes of absolute boxes count, without end padding; ones with an outer containing block do not.
    ElementDocument* doc = Load(String(kBase) +
            "#s { position: relative; width: 100px; height: 50px; padding: 5px; overflow: auto; }"
            "#a { position: absolute; top: 100px; left: 20px; width: 10px; height: 30px; }"
            "#g { position: absolute; top: 10px; left: 150px; width: 40px; height: 10px; }",
        "<div style='position: relative'><div id='s'><div id='a'/><div><div id='g'/></div></div></div>");
    Element* s = doc->GetElementById("s");
    // a's border box ends 100 + 30 = 130 px down with no padding after it, g's ends 150 + 40 = 190
    // across, and scroll top then tops out at 130 - 60 = 70.
    EXPECT_FLOAT_EQ(s->GetScrollHeight(), 130.f);
    EXPECT_FLOAT_EQ(s->GetScrollWidth(), 190.f);
    s->SetScrollTop(1000.f);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 70.f);
    // Once s is static, the outer relative div contains a and g, and s is left with only its own
    // 50 + 10 px.
    s->SetProperty("position", "static");
    context->Update();
    EXPECT_FLOAT_EQ(s->GetScrollHeight(), 60.f) << "boxes placed against an outer block leave the overflow alone";
}

TEST_F(LayoutTest, InlineTextWrapsAtTheContainerWidth)
{
    ElementDocument* doc = Load(String(kBase) + "#p { width: 120px; line-height: 20px; } #w { width: 2000px; line-height: 20px; }",
        "<div id='p'>the quick brown fox jumps over the lazy dog</div><div id='w'>the quick brown fox jumps over the lazy dog</div>");
    Element* p = doc->GetElementById("p");
    auto* text = static_cast<ElementText*>(p->GetChild(0));
    // More than two lines shows the 120 px width actually forced wrapping.
    ASSERT_GT(text->GetLines().size(), 2u);
    for (const TextLine& line : text->GetLines()) {
        EXPECT_LE(line.width, 120.f) << line.text;
        EXPECT_NE(line.text.back(), ' ') << "trailing spaces collapse at line ends";
        EXPECT_NE(line.text.front(), ' ');
    }
    // The block is exactly one 20 px line-height per line.
    EXPECT_FLOAT_EQ(p->GetBox().GetSize().y, 20.f * float(text->GetLines().size()));
    auto* one = static_cast<ElementText*>(doc->GetElementById("w")->GetChild(0));
    // At 2000 px the sentence fits on one line and keeps its single spaces.
    ASSERT_EQ(one->GetLines().size(), 1u);
    EXPECT_EQ(one->GetLines()[0].text, "the quick brown fox jumps over the lazy dog");
}

TEST_F(LayoutTest, WhiteSpaceAlignmentAndBreaks)
{
    ElementDocument* doc = Load(String(kBase) +
            "div { width: 300px; line-height: 20px; } #pre { white-space: pre; } #nw { width: 10px; white-space: nowrap; }"
            "#r { text-align: right; } #c { text-align: center; } #u { text-transform: uppercase; }",
        "<div id='n'>  a \n  b  </div><div id='pre'>a  b\nc</div><div id='nw'>aaa bbb ccc</div>"
        "<div id='br'>one<br/>two</div><div id='r'>x</div><div id='c'>x</div><div id='u'>abc</div>");
    // Line boxes of each div's first child, its text node.
    auto lines = [&](const char* id) { return static_cast<ElementText*>(doc->GetElementById(id)->GetChild(0))->GetLines(); };
    ASSERT_EQ(lines("n").size(), 1u);
    // Leading, trailing and repeated white space, the newline included, collapses to "a b".
    EXPECT_EQ(lines("n")[0].text, "a b");
    // pre keeps both spaces and breaks only at the newline.
    ASSERT_EQ(lines("pre").size(), 2u);
    EXPECT_EQ(lines("pre")[0].text, "a  b");
    // nowrap keeps three words on one line though the div is only 10 px wide.
    EXPECT_EQ(lines("nw").size(), 1u);
    // br splits the text into two 20 px lines.
    EXPECT_FLOAT_EQ(doc->GetElementById("br")->GetBox().GetSize().y, 40.f);
    const TextLine r = lines("r")[0], c = lines("c")[0];
    // Right-aligned text ends at the 300 px edge; centred text starts at (300 - width) / 2.
    EXPECT_NEAR(doc->GetElementById("r")->GetChild(0)->GetAbsoluteOffset(BoxArea::Border).x + r.width, 300.f, 0.01);
    EXPECT_NEAR(doc->GetElementById("c")->GetChild(0)->GetAbsoluteOffset(BoxArea::Border).x, (300.f - c.width) / 2, 0.01);
    EXPECT_EQ(lines("u")[0].text, "ABC");
}

TEST_F(LayoutTest, WordBreakSplitsLongWords)
{
    ElementDocument* doc = Load(String(kBase) + "div { width: 60px; line-height: 20px; } #w { word-break: break-word; } #a { word-break: break-all; }",
        "<div id='n'>ab averyveryverylongword</div><div id='w'>ab averyveryverylongword</div><div id='a'>ab averyveryverylongword</div>");
    auto lines = [&](const char* id) { return static_cast<ElementText*>(doc->GetElementById(id)->GetChild(0))->GetLines(); };
    // normal breaks only between words, so the long word overflows on line two.
    ASSERT_EQ(lines("n").size(), 2u) << "normal: the long word overflows on a line of its own";
    EXPECT_GT(lines("n")[1].width, 60.f);
    // break-word splits only a word that still does not fit on a line of its own; the pieces, each
    // within 60 px plus a 0.01 tolerance, must join back into the word.
    const auto w = lines("w");
    ASSERT_GT(w.size(), 2u);
    EXPECT_EQ(w[0].text, "ab") << "break-word first moves the word to a new line";
    String joined;
    for (size_t i = 1; i < w.size(); ++i) {
        EXPECT_LE(w[i].width, 60.01f);
        joined += w[i].text;
    }
    EXPECT_EQ(joined, "averyveryverylongword");
    const auto a = lines("a");
    ASSERT_GT(a.size(), 2u);
    EXPECT_NE(a[0].text, "ab") << "break-all fills the first line";
    // rfind from position 0 is a prefix test: break-all starts splitting on the first line, after
    // "ab a".
    EXPECT_EQ(a[0].text.rfind("ab a", 0), 0u);
}

TEST_F(LayoutTest, InlineBoxesAndInlineBlocks)
{
    ElementDocument* doc = Load(String(kBase) +
            "#p { width: 400px; line-height: 20px; } #ib { display: inline-block; padding: 2px; } #s { padding: 0 4px; border: 1px red; }"
            "#f { display: inline-block; width: 30px; height: 50px; }",
        "<div id='p'>a<span id='ib'>Hi</span><span id='s'>b</span><span id='f'/></div>");
    Element* ib = doc->GetElementById("ib");
    auto* hi = static_cast<ElementText*>(ib->GetChild(0));
    ASSERT_EQ(hi->GetLines().size(), 1u);
    // Content width equals the text's line width; 2 px padding on each side adds 4 to the border
    // box.
    EXPECT_NEAR(ib->GetBox().GetSize().x, hi->GetLines()[0].width, 0.01) << "inline-block shrinks to its text";
    EXPECT_NEAR(ib->GetBox().GetSize(BoxArea::Border).x, hi->GetLines()[0].width + 4.f, 0.01);
    Element* s = doc->GetElementById("s");
    auto* b = static_cast<ElementText*>(s->GetChild(0));
    // b's text starts 1 px of border plus 4 px of padding after s's border edge, and s follows ib
    // directly because no space separates the tags.
    EXPECT_NEAR(b->GetAbsoluteOffset(BoxArea::Border).x - s->GetAbsoluteOffset(BoxArea::Border).x, 5.f, 0.01);
    EXPECT_NEAR(s->GetAbsoluteOffset(BoxArea::Border).x, ib->GetAbsoluteOffset(BoxArea::Border).x + ib->GetBox().GetSize(BoxArea::Border).x, 0.01);
    // The tall inline-block raises the line: the line box is at least its height.
    EXPECT_GE(doc->GetElementById("p")->GetBox().GetSize().y, 50.f);
}

TEST_F(LayoutTest, VerticalAlignOfInlineBlocks)
{
    struct Case {
        const char* align;
        float expected_top; // of the 10 px box, relative to the line whose baseline is 40 px down
    };
    // a is 40 px tall with no text, and its bottom sets the baseline 40 px below the line top
    // (asserted below); the 10 px boxes then align against that baseline.
    ElementDocument* doc = Load(String(kBase) + "#p { width: 300px; line-height: 20px; } span { display: inline-block; width: 10px; }"
                                                "#a { height: 40px; } .b { height: 10px; }",
        "<div id='p'><span id='a'/><span class='b' id='base'/><span class='b' id='top' style='vertical-align: top'/>"
        "<span class='b' id='tb' style='vertical-align: text-bottom'/><span class='b' id='len' style='vertical-align: 5px'/>"
        "<span class='b' id='bottom' style='vertical-align: bottom'/></div>");
    Element* p = doc->GetElementById("p");
    const float line_top = p->GetAbsoluteOffset().y;
    const float baseline = doc->GetElementById("a")->GetAbsoluteOffset(BoxArea::Border).y + 40.f;
    EXPECT_FLOAT_EQ(baseline - line_top, 40.f) << "the tall box sets the baseline";
    const FontFace* face = p->GetComputedValues().font_face;
    ASSERT_NE(face, nullptr);
    // Half-leading is what the 20 px line-height leaves beyond the font's ascent plus descent,
    // split evenly; the line's bottom lies that far below the descent.
    const float half_leading = (20.f - face->GetAscent() - face->GetDescent()) / 2;
    const float line_bottom = baseline + face->GetDescent() + half_leading;
    auto top = [&](const char* id) { return doc->GetElementById(id)->GetAbsoluteOffset(BoxArea::Border).y; };
    // Baseline alignment puts a box's bottom on the baseline, so top = baseline - 10; text-bottom
    // puts it on the font's descent; 5px raises it 5 more; bottom uses the line bottom.
    EXPECT_NEAR(top("base"), baseline - 10.f, 0.01);
    EXPECT_NEAR(top("top"), line_top, 0.01);
    EXPECT_NEAR(top("tb"), baseline + face->GetDescent() - 10.f, 0.01);
    EXPECT_NEAR(top("len"), baseline - 5.f - 10.f, 0.01);
    EXPECT_NEAR(top("bottom"), line_bottom - 10.f, 0.01);
    // p's height is expected to run from the line top to the line bottom computed above, the
    // lowest point of the line.
    EXPECT_NEAR(p->GetBox().GetSize().y, line_bottom - line_top, 0.01);
}
