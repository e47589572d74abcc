// Selectors, specificity, cascade order, inheritance and local properties.

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

TEST_F(EngineTest, SelectorsAndSpecificity)
{
    // Each row loads its rcss and body into a fresh document and compares one property of #t as
    // text. The rows pin specificity (an id beats two classes), source order between equal
    // selectors, combinators, attribute operators, :not, structural pseudo-classes, inheritance
    // and local style.
    struct Case {
        const char* rcss;
        const char* body;
        const char* property;
        const char* expected; // of element #t
    } cases[] = {
        {"div { width: 1px; } .c { width: 2px; }", "<div id='t' class='c'/>", "width", "2px"},
        {".c { width: 2px; } div { width: 1px; }", "<div id='t' class='c'/>", "width", "2px"},
        {"#t { width: 3px; } .c.d { width: 2px; }", "<div id='t' class='c d'/>", "width", "3px"},
        {".c { width: 2px; } .d { width: 4px; }", "<div id='t' class='c d'/>", "width", "4px"},
        {".d { width: 4px; } .c { width: 2px; }", "<div id='t' class='c d'/>", "width", "2px"},
        {"* { width: 9px; }", "<div id='t'/>", "width", "9px"},
        {"p div { width: 5px; }", "<p><span><div id='t'/></span></p>", "width", "5px"},
        {"p > div { width: 5px; }", "<p><span><div id='t'/></span></p>", "width", "auto"},
        {"span > div { width: 5px; }", "<p><span><div id='t'/></span></p>", "width", "5px"},
        {"[data] { width: 6px; }", "<div id='t' data=''/>", "width", "6px"},
        {"[type=text] { width: 6px; }", "<div id='t' type='text'/>", "width", "6px"},
        {"[type=text] { width: 6px; }", "<div id='t' type='password'/>", "width", "auto"},
        {"[lang|=en] { width: 6px; }", "<div id='t' lang='en-GB'/>", "width", "6px"},
        {"[class~=b] { width: 6px; }", "<div id='t' class='a b'/>", "width", "6px"},
        {"[href^=http] { width: 6px; }", "<div id='t' href='https://x'/>", "width", "6px"},
        {"[href$='.png'] { width: 6px; }", "<div id='t' href='a.png'/>", "width", "6px"},
        {"[href*=mid] { width: 6px; }", "<div id='t' href='amidb'/>", "width", "6px"},
        {"div:not(.x) { width: 7px; }", "<div id='t' class='y'/>", "width", "7px"},
        {"div:not(.x, .y) { width: 7px; }", "<div id='t' class='y'/>", "width", "auto"},
        {"div:not(#t) { width: 7px; } div.c { width: 8px; }", "<div id='t' class='c'/>", "width", "8px"},
        {"div:first-child { width: 1px; }", "<div id='t'/><div/>", "width", "1px"},
        {"div:last-child { width: 1px; }", "<div id='t'/><div/>", "width", "auto"},
        {"div:nth-child(2n) { width: 2px; }", "<div/><div id='t'/>", "width", "2px"},
        {"div + div { width: 3px; }", "<div/><div id='t'/>", "width", "3px"},
        {"p ~ div { width: 3px; }", "<p/><span/><div id='t'/>", "width", "3px"},
        {"*:before { width: 3px; }", "<div id='t'/>", "width", "auto"},
        // Inheritance: color and font-size inherit, width and background do not.
        {"p { color: red; background-color: blue; }", "<p><span id='t'/></p>", "color", "rgba(255,0,0,255)"},
        {"p { color: red; background-color: blue; }", "<p><span id='t'/></p>", "background-color", "rgba(255,255,255,0)"},
        {"p { width: 50px; }", "<p><span id='t'/></p>", "width", "auto"},
        // Local properties win over every rule.
        {"#t { width: 3px; }", "<div id='t' style='width: 11px'/>", "width", "11px"},
        {"", "<div id='t' style='width: 11px; bogus: 1; height: 2px'/>", "height", "2px"},
    };
    for (const Case& c : cases) {
        ElementDocument* doc = Load(c.rcss, c.body);
        ASSERT_NE(doc, nullptr);
        Element* t = doc->GetElementById("t");
        ASSERT_NE(t, nullptr) << c.body;
        const Property* p = t->GetProperty(c.property);
        ASSERT_NE(p, nullptr);
        // Streams the rule and body with any failure, so a failing row names itself.
        EXPECT_EQ(p->ToString(), c.expected) << c.rcss << " | " << c.body;
        // Close and then Update retire the document before the next row loads, so rows never share
        // elements or the id t.
        doc->Close();
        context->Update();
    }
}

TEST_F(EngineTest, PseudoClassesAndClassesRestyleTheSubtree)
{
    ElementDocument* doc = Load("div { display: block; height: 10px; } div:hover span { color: red; }"
                                "div:checked:not(:disabled) { height: 20px; } .big { height: 30px; }",
        "<div id='d'><span id='s'>x</span></div>");
    Element* d = doc->GetElementById("d");
    Element* s = doc->GetElementById("s");
    // The span starts black; it turns red only once its ancestor div matches :hover, which shows
    // that a pseudo-class change on d restyles d's descendants.
    EXPECT_EQ(s->GetComputedValues().color, Colourb(0, 0, 0, 255));
    d->SetPseudoClass("hover", true);
    context->Update();
    EXPECT_EQ(s->GetComputedValues().color, Colourb(255, 0, 0, 255));
    // With checked set, div:checked:not(:disabled) gives 20px; adding disabled makes the :not
    // fail, and the height falls back to the 10px base rule.
    d->SetPseudoClass("checked", true);
    context->Update();
    EXPECT_FLOAT_EQ(d->GetBox().GetSize().y, 20.f);
    d->SetPseudoClass("disabled", true);
    context->Update();
    EXPECT_FLOAT_EQ(d->GetBox().GetSize().y, 10.f);
    // Only div and .big match now, and the class outranks the type selector, so the height becomes
    // 30px.
    d->SetClass("big", true);
    context->Update();
    EXPECT_FLOAT_EQ(d->GetBox().GetSize().y, 30.f);
    // SetClass writes through to the class attribute.
    EXPECT_EQ(d->GetAttribute<String>("class", ""), "big");
    d->SetClass("big", false);
    d->SetPseudoClass("hover", false);
    context->Update();
    EXPECT_FLOAT_EQ(d->GetBox().GetSize().y, 10.f);
    EXPECT_EQ(s->GetComputedValues().color, Colourb(0, 0, 0, 255));
}

TEST_F(EngineTest, LocalPropertiesAndTheirRemoval)
{
    ElementDocument* doc = Load("#t { width: 5px; margin: 1px; }", "<div id='t'/>");
    Element* t = doc->GetElementById("t");
    // GetLocalProperty sees only values set on the element itself, so the matched #t rule leaves
    // it null.
    EXPECT_EQ(t->GetLocalProperty("width"), nullptr) << "rule values are not local";
    EXPECT_TRUE(t->SetProperty("width", "40px"));
    // An unparsable value or an unknown name is refused with false, and the earlier local 40px
    // stays in place.
    EXPECT_FALSE(t->SetProperty("width", "forty"));
    EXPECT_FALSE(t->SetProperty("no-such-property", "1px"));
    ASSERT_NE(t->GetLocalProperty("width"), nullptr);
    EXPECT_EQ(t->GetProperty("width")->ToString(), "40px");
    EXPECT_EQ(t->GetProperty<float>("width"), 40.f);
    // The margin shorthand expands into its sides, so margin-left reads 7px; removing the
    // shorthand drops them all and the rule's 1px returns.
    EXPECT_TRUE(t->SetProperty("margin", "7px"));
    EXPECT_EQ(t->GetProperty("margin-left")->ToString(), "7px");
    t->RemoveProperty("margin");
    EXPECT_EQ(t->GetProperty("margin-left")->ToString(), "1px");
    // Removing the local width shows the rule's 5px again, and an unknown name reads back as null.
    t->RemoveProperty("width");
    EXPECT_EQ(t->GetProperty("width")->ToString(), "5px");
    EXPECT_EQ(t->GetProperty("no-such-property"), nullptr);
    // This overload takes a typed Property and skips text parsing; the computed display follows
    // only after Update.
    EXPECT_TRUE(t->SetProperty(PropertyId::Display, Property(Style::Display::Flex)));
    EXPECT_EQ(t->GetProperty("display")->ToString(), "flex");
    context->Update();
    EXPECT_EQ(t->GetComputedValues().display, Style::Display::Flex);
}

TEST_F(EngineTest, CombinedStyleSheetsPutTheAddedSheetLater)
{
    // Neither sheet is attached to anything yet; only the container that combining them produces
    // is given to the document.
    auto base = Factory::InstanceStyleSheetString("div { width: 1px; height: 1px; }");
    auto extra = Factory::InstanceStyleSheetString("div { width: 2px; }");
    ElementDocument* doc = Load("", "<div id='t'/>");
    // In the combined container extra's rules come after base's, so at equal specificity width 2px
    // wins, while base's height, which extra leaves alone, stays at 1px.
    doc->SetStyleSheetContainer(base->CombineStyleSheetContainer(*extra));
    context->Update();
    Element* t = doc->GetElementById("t");
    EXPECT_EQ(t->GetProperty("width")->ToString(), "2px");
    EXPECT_EQ(t->GetProperty("height")->ToString(), "1px");
    // Merging appends into base itself. Attaching base alone then shows its own width of 1px and
    // the merged height of 3px, so the earlier combine left base's rules unchanged.
    base->MergeStyleSheetContainer(*Factory::InstanceStyleSheetString("div { height: 3px; }"));
    doc->SetStyleSheetContainer(base);
    context->Update();
    EXPECT_EQ(t->GetProperty("height")->ToString(), "3px");
    EXPECT_EQ(t->GetProperty("width")->ToString(), "1px");
}

TEST_F(EngineTest, QueriesOverTheTree)
{
    ElementDocument* doc = Load("", "<div class='a' id='x'><p class='b'/><p class='a b' id='y'/></div>");
    ElementList list;
    // .a matches the div and the second p, but not the document.
    doc->QuerySelectorAll(list, ".a");
    EXPECT_EQ(list.size(), 2u);
    // Only #y is a p directly under a div that carries both classes.
    EXPECT_EQ(doc->QuerySelector("div > .b.a"), doc->GetElementById("y"));
    EXPECT_EQ(doc->GetElementById("y")->Closest("div"), doc->GetElementById("x"));
    EXPECT_TRUE(doc->GetElementById("y")->Matches("p.b"));
    // A malformed selector yields null rather than throwing.
    EXPECT_EQ(doc->QuerySelector("(((bad"), nullptr);
    list.clear();
    doc->GetElementsByTagName(list, "p");
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(EngineTest, StructuralSelectorsFollowTreeChanges)
{
    // p:first-child and p + p depend on sibling position, so inserting or removing a sibling has
    // to restyle a.
    ElementDocument* doc = Load("p { width: 1px; } p:first-child { width: 2px; } p + p { height: 3px; }", "<div id='d'><p id='a'/></div>");
    Element* d = doc->GetElementById("d");
    Element* a = doc->GetElementById("a");
    EXPECT_EQ(a->GetProperty("width")->ToString(), "2px");
    // A new p goes in before a. After Update, a loses :first-child and falls back to 1px, and it
    // gains a height of 3px from p + p.
    Element* first = d->InsertBefore(doc->CreateElement("p"), a);
    context->Update();
    EXPECT_EQ(a->GetProperty("width")->ToString(), "1px");
    EXPECT_EQ(a->GetProperty("height")->ToString(), "3px");
    EXPECT_EQ(first->GetProperty("width")->ToString(), "2px");
    // Removing the new p restores a's 2px width, and its height returns to auto.
    d->RemoveChild(first);
    context->Update();
    EXPECT_EQ(a->GetProperty("width")->ToString(), "2px");
    EXPECT_EQ(a->GetProperty("height")->ToString(), "auto");
}
