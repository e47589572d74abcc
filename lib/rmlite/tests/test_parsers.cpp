// Property values, shorthands, RCSS and RML parsing on good and malformed input.

#include <unistd.h>

#include <fstream>

#include "rmlite/PropertyDictionary.h"
#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Parses one declaration into a fresh dictionary so no case sees another's values, reports the
// parser's verdict through ok when given, and returns the property stored under name, or a default
// Property when nothing was stored, such as after a rejected value.
Property parse(const String& name, const String& value, bool* ok = nullptr)
{
    PropertyDictionary dict;
    const bool parsed = StyleSheetSpecification::ParsePropertyDeclaration(dict, name, value);
    if (ok)
        *ok = parsed;
    const Property* p = dict.GetProperty(StyleSheetSpecification::GetPropertyId(name));
    return p ? *p : Property();
}

} // namespace

TEST(PropertyParsing, Colours)
{
    // Each case pairs input text with whether it must parse and, if it must, the exact RGBA
    // result; colour is left unread for rejected inputs.
    struct Case {
        const char* text;
        bool ok;
        Colourb colour;
    } cases[] = {
        {"red", true, {255, 0, 0, 255}},
        {"Grey", true, {128, 128, 128, 255}},
        {"transparent", true, {255, 255, 255, 0}},
        {"#0f8", true, {0, 255, 136, 255}},
        {"#0f84", true, {0, 255, 136, 68}},
        {"#102030", true, {16, 32, 48, 255}},
        {"#10203040", true, {16, 32, 48, 64}},
        {"rgb(1, 2, 3)", true, {1, 2, 3, 255}},
        {"rgba(1, 2, 3, 128)", true, {1, 2, 3, 128}},
        {"rgba(100%, 0%, 50%, 50%)", true, {255, 0, 128, 128}},
        {"hsl(120, 100%, 50%)", true, {0, 255, 0, 255}},
        {"hsla(0, 100%, 50%, 0.5)", true, {255, 0, 0, 128}},
        {"#12", false, {}},
        {"#ggg", false, {}},
        {"rgb(1, 2)", false, {}},
        {"rgb(1, 2, 3", false, {}},
        {"blurple", false, {}},
        {"", false, {}},
    };
    // Short hex forms double each digit, so "#0f8" gives 0x00, 0xff, 0x88 = 0, 255, 136, and
    // "#0f84" adds alpha 0x44 = 68; percentages scale to 255 and round, so 50% becomes 128, as
    // does hsla alpha 0.5.
    for (const Case& c : cases) {
        bool ok = false;
        const Property p = parse("color", c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(p.unit, Unit::COLOUR) << c.text;
            EXPECT_EQ(p.Get<Colourb>(), c.colour) << c.text;
        }
    }
}

TEST(PropertyParsing, NumbersUnitsAndKeywords)
{
    // number holds the expected float for measured values and, for keywords, the expected keyword
    // integer, which the loop compares through int(number); font-weight "bold" expects 700, while
    // "600" stays a plain NUMBER.
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        Unit unit;
        float number;
    } cases[] = {
        {"width", "12px", true, Unit::PX, 12},
        {"width", "1.5dp", true, Unit::DP, 1.5f},
        {"width", "50%", true, Unit::PERCENT, 50},
        {"width", "2em", true, Unit::EM, 2},
        {"width", "0", true, Unit::PX, 0},
        {"width", "-3px", true, Unit::PX, -3},
        {"width", "auto", true, Unit::KEYWORD, 0},
        {"width", "12deg", false, Unit::UNKNOWN, 0},
        {"width", "px", false, Unit::UNKNOWN, 0},
        {"width", "nan", false, Unit::UNKNOWN, 0},
        {"width", "1e40px", false, Unit::UNKNOWN, 0},
        {"opacity", "0.25", true, Unit::NUMBER, 0.25f},
        {"opacity", "25%", false, Unit::UNKNOWN, 0},
        {"line-height", "1.5", true, Unit::NUMBER, 1.5f},
        {"line-height", "20dp", true, Unit::DP, 20},
        {"display", "flex", true, Unit::KEYWORD, 5},
        {"display", "table-cell", true, Unit::KEYWORD, 13},
        {"display", "grid", false, Unit::UNKNOWN, 0},
        {"font-weight", "bold", true, Unit::KEYWORD, 700},
        {"font-weight", "normal", true, Unit::KEYWORD, 400},
        {"font-weight", "600", true, Unit::NUMBER, 600},
        {"max-width", "none", true, Unit::KEYWORD, 0},
        {"z-index", "auto", true, Unit::KEYWORD, 0},
        {"z-index", "3", true, Unit::NUMBER, 3},
    };
    // "1e40px" must be rejected because 1e40 is beyond the float range; "nan" and a bare "px" are
    // rejected too, while a unitless "0" is accepted as 0 px.
    for (const Case& c : cases) {
        bool ok = false;
        const Property p = parse(c.name, c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(p.unit, c.unit) << c.name << ": " << c.text;
        // Keyword values are read as int and all others as float, so each case's number is
        // compared in the type its unit implies.
        if (p.unit == Unit::KEYWORD)
            EXPECT_EQ(p.Get<int>(), int(c.number)) << c.text;
        else
            EXPECT_FLOAT_EQ(p.Get<float>(), c.number) << c.text;
    }
}

TEST(PropertyParsing, Shorthands)
{
    // Renders one longhand from the dictionary as text, or "(none)" when the shorthand did not set
    // it, so a missing longhand fails with a readable value instead of a null dereference.
    auto value = [](const PropertyDictionary& d, const char* name) {
        const Property* p = d.GetProperty(StyleSheetSpecification::GetPropertyId(name));
        return p ? p->ToString() : String("(none)");
    };
    // expect lists only the longhands checked for that case, not necessarily every one the
    // shorthand sets.
    struct Case {
        const char* shorthand;
        const char* text;
        std::vector<std::pair<const char*, const char*>> expect;
    } cases[] = {
        {"margin", "1px", {{"margin-top", "1px"}, {"margin-right", "1px"}, {"margin-bottom", "1px"}, {"margin-left", "1px"}}},
        {"margin", "1px 2px", {{"margin-top", "1px"}, {"margin-right", "2px"}, {"margin-bottom", "1px"}, {"margin-left", "2px"}}},
        {"margin", "1px 2px 3px", {{"margin-top", "1px"}, {"margin-right", "2px"}, {"margin-bottom", "3px"}, {"margin-left", "2px"}}},
        {"padding", "1px 2px 3px 4px", {{"padding-top", "1px"}, {"padding-right", "2px"}, {"padding-bottom", "3px"}, {"padding-left", "4px"}}},
        {"margin", "auto 5%", {{"margin-top", "auto"}, {"margin-left", "5%"}}},
        {"border", "2px red", {{"border-top-width", "2px"}, {"border-left-width", "2px"}, {"border-bottom-color", "rgba(255,0,0,255)"}}},
        {"border-top", "blue 3dp", {{"border-top-width", "3dp"}, {"border-top-color", "rgba(0,0,255,255)"}}},
        {"border-radius", "1px 2px", {{"border-top-left-radius", "1px"}, {"border-top-right-radius", "2px"}, {"border-bottom-right-radius", "1px"}, {"border-bottom-left-radius", "2px"}}},
        {"overflow", "hidden", {{"overflow-x", "hidden"}, {"overflow-y", "hidden"}}},
        {"overflow", "hidden scroll", {{"overflow-x", "hidden"}, {"overflow-y", "scroll"}}},
        {"gap", "4px 8px", {{"row-gap", "4px"}, {"column-gap", "8px"}}},
        {"flex", "none", {{"flex-grow", "0"}, {"flex-shrink", "0"}, {"flex-basis", "auto"}}},
        {"flex", "auto", {{"flex-grow", "1"}, {"flex-shrink", "1"}, {"flex-basis", "auto"}}},
        {"flex", "2", {{"flex-grow", "2"}, {"flex-shrink", "1"}, {"flex-basis", "0px"}}},
        {"flex", "0", {{"flex-grow", "0"}, {"flex-shrink", "1"}, {"flex-basis", "0px"}}},
        {"flex", "1 2 30px", {{"flex-grow", "1"}, {"flex-shrink", "2"}, {"flex-basis", "30px"}}},
        {"flex-flow", "column wrap", {{"flex-direction", "column"}, {"flex-wrap", "wrap"}}},
        {"background", "#ff0000", {{"background-color", "rgba(255,0,0,255)"}}},
        {"inset", "0", {{"top", "0px"}, {"right", "0px"}, {"bottom", "0px"}, {"left", "0px"}}},
    };
    // Box shorthands follow the one-to-four value pattern: "1px 2px 3px" sets top 1px, right 2px
    // and bottom 3px, and left copies right as 2px; flex "2" gives grow 2, shrink 1 and basis 0px,
    // while "auto" keeps basis auto.
    for (const Case& c : cases) {
        PropertyDictionary dict;
        // ASSERT stops at a rejected shorthand, since its expected longhands would all read
        // "(none)".
        ASSERT_TRUE(StyleSheetSpecification::ParsePropertyDeclaration(dict, c.shorthand, c.text)) << c.shorthand << ": " << c.text;
        for (const auto& [name, expected] : c.expect)
            EXPECT_EQ(value(dict, name), expected) << c.shorthand << ": " << c.text << " -> " << name;
    }
    // One dictionary is shared by the three rejected declarations, so the final count of zero
    // shows that none wrote partial longhands before failing.
    PropertyDictionary dict;
    EXPECT_FALSE(StyleSheetSpecification::ParsePropertyDeclaration(dict, "margin", "1px 2px 3px 4px 5px"));
    EXPECT_FALSE(StyleSheetSpecification::ParsePropertyDeclaration(dict, "border", "2px red blue"));
    EXPECT_FALSE(StyleSheetSpecification::ParsePropertyDeclaration(dict, "flex", "1 2 3 4"));
    EXPECT_EQ(dict.GetNumProperties(), 0) << "a rejected shorthand sets nothing";
}

TEST(PropertyParsing, Transforms)
{
    // normalised is the ToString form the parser must produce, with implied arguments filled in
    // and units converted.
    struct Case {
        const char* text;
        bool ok;
        const char* normalised;
    } cases[] = {
        {"none", true, "none"},
        {"translate(10px, 50%)", true, "translate(10px, 50%)"},
        {"translate(5dp)", true, "translate(5dp, 0px)"},
        {"translateY(-100%)", true, "translate(0px, -100%)"},
        {"scale(2)", true, "scale(2, 2)"},
        {"rotate(90deg) scale(1, 0.5)", true, "rotate(90deg) scale(1, 0.5)"},
        {"rotate(3.14159265rad)", true, "rotate(180deg)"},
        {"rotate(90)", false, ""},
        {"translate(1px", false, ""},
        {"spin(3deg)", false, ""},
        {"scale(a)", false, ""},
    };
    // translate(5dp) gains a 0px y, translateY(-100%) gains a 0px x, scale(2) repeats its factor,
    // and 3.14159265 rad becomes 180deg; rotate(90) has no angle unit and is rejected.
    for (const Case& c : cases) {
        bool ok = false;
        const Property p = parse("transform", c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(p.ToString(), c.normalised) << c.text;
        }
    }
}

// Plain splitting trims spaces around items and keeps the empty item between ",,"; passing true
// collapses runs of the delimiter; the bracket pair stops commas inside "rgb(...)" from splitting;
// empty input gives no items rather than one empty string.
TEST(PropertyParsing, ExpandString)
{
    StringList list;
    StringUtilities::ExpandString(list, " 1, 2 ,,3 ", ',');
    EXPECT_EQ(list, (StringList{"1", "2", "", "3"}));
    list.clear();
    StringUtilities::ExpandString(list, "a  b   c", ' ', true);
    EXPECT_EQ(list, (StringList{"a", "b", "c"}));
    list.clear();
    StringUtilities::ExpandString(list, "rgb(1,2,3), 4", ',', '(', ')');
    EXPECT_EQ(list, (StringList{"rgb(1,2,3)", "4"}));
    list.clear();
    StringUtilities::ExpandString(list, "", ',');
    EXPECT_TRUE(list.empty());
}

// A colour parser that knows one extra name and otherwise defers to the original.
class ThemeColourParser : public PropertyParser {
public:
    // Keeps a non-owning pointer to the wrapped parser, which must outlive this object.
    explicit ThemeColourParser(PropertyParser* original) : original_(original) {}
    // Answers the one value "Accent" itself with a fixed colour and passes every other value, with
    // its parameters, to the wrapped parser, so ordinary colours still parse.
    bool ParseValue(Property& property, const String& value, const ParameterMap& parameters) const override
    {
        if (value == "Accent") {
            property.value = Colourb(1, 2, 3, 255);
            property.unit = Unit::COLOUR;
            return true;
        }
        return original_->ParseValue(property, value, parameters);
    }

private:
    PropertyParser* original_;
};

TEST(PropertyParsing, ReplacingARegisteredParserReachesEveryProperty)
{
    // "color" and "colour" return the same parser, and an unknown name returns nullptr.
    PropertyParser* original = StyleSheetSpecification::GetParser("color");
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(StyleSheetSpecification::GetParser("colour"), original);
    EXPECT_EQ(StyleSheetSpecification::GetParser("no-such-parser"), nullptr);
    ThemeColourParser theme(original);
    // theme lives in this stack frame, so the original must be registered again before the test
    // returns, or later colour parses would reach a destroyed object.
    ASSERT_TRUE(StyleSheetSpecification::RegisterParser("color", &theme));
    // Two properties other than color both pick up the replacement: "Accent" is answered by it,
    // and "red" passes through it to the original.
    EXPECT_EQ(parse("border-left-color", "Accent").Get<Colourb>(), Colourb(1, 2, 3, 255));
    EXPECT_EQ(parse("background-color", "red").Get<Colourb>(), Colourb(255, 0, 0, 255));
    StyleSheetSpecification::RegisterParser("color", original);
    bool ok = true;
    // With the original back, "Accent" is once more an unknown colour and the parse fails.
    parse("color", "Accent", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(EngineTest, MalformedStyleSheetsReportErrorsAndKeepGoodRules)
{
    const char* sheet = R"(
        #a { width: 10px; }
        #b { widht: 5px; height: 7px; }
        #c { width: 12potatoes; height: 3px }
        ##bad { width: 1px; }
        @media screen { #a { width: 99px; } }
        /* comment { } */
        #d { width: 4px
    )";
    auto container = Factory::InstanceStyleSheetString(sheet);
    ASSERT_NE(container, nullptr);
    // #b and #c keep their rules despite a bad declaration, and #d is kept though its closing
    // brace is missing, while "##bad" and the @media block add no rule.
    EXPECT_EQ(container->GetCompiledStyleSheet()->GetNumRules(), 4); // a, b, c, d
    EXPECT_TRUE(system.Contains("Unknown property 'widht'"));
    EXPECT_TRUE(system.Contains("Invalid value '12potatoes'"));
    EXPECT_TRUE(system.Contains("Invalid selector '##bad'"));
    EXPECT_TRUE(system.Contains("Missing '}'"));
    EXPECT_TRUE(system.Contains(":3:")) << "errors name the line";
}

TEST_F(EngineTest, RmlEntitiesLineBreaksAndInnerRml)
{
    // Entities decode inside the text node, numeric ones included (&#65; and &#x42; give A and B),
    // and the br splits the content into three children.
    Rml::ElementDocument* doc = Load("", "<p id='p'>a &lt;b&gt; &amp; &#65;&#x42;&nbsp;<br/>c</p>");
    ASSERT_NE(doc, nullptr);
    Element* p = doc->GetElementById("p");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetNumChildren(), 3);
    EXPECT_EQ(static_cast<ElementText*>(p->GetChild(0))->GetText(), "a <b> & AB\xC2\xA0");
    EXPECT_EQ(p->GetChild(1)->GetTagName(), "br");
    // Serialising escapes only what needs it: <, > and & come back as entities, while the numeric
    // and &nbsp; entities stay as plain characters.
    EXPECT_EQ(p->GetInnerRML(), "a &lt;b&gt; &amp; AB\xC2\xA0<br/>c");

    // Setting inner RML discards the previous three children; an unquoted attribute value such as
    // id=s is accepted.
    p->SetInnerRML("<span class='x' id=s>one</span><span>two</span>");
    EXPECT_EQ(p->GetNumChildren(), 2);
    EXPECT_TRUE(doc->GetElementById("s")->IsClassSet("x"));
    // An empty string removes every child, and the error count stays zero across the whole test.
    p->SetInnerRML("");
    EXPECT_EQ(p->GetNumChildren(), 0);
    EXPECT_EQ(system.Count(Log::LT_ERROR), 0);
}

TEST_F(EngineTest, MalformedRmlGivesAUsableDocument)
{
    // The inputs are broken in different ways: unclosed or mismatched tags, an unterminated
    // attribute, bad entities, no rml root, a missing linked sheet, an unterminated comment and
    // truncated tags; the empty string is the only input not required to log an error.
    const char* cases[] = {
        "<rml><body><div id='x'><p>unclosed</body></rml>",
        "<rml><body><div id='x'></span></div></body></rml>",
        "<rml><body><div id='x' class=\"unterminated></div></body></rml>",
        "<rml><body><div id='x'>&bogus; &#xZZ; &#0; <</div></body></rml>",
        "<div id='x'>no rml root</div>",
        "<rml><head><link type='text/rcss' href='missing.rcss'/></head><body><div id='x'/></body></rml>",
        "<rml><body><div id='x'><!-- unterminated comment",
        "<rml><body><div id='x'/><style} ",
        "<rml><body><div id='x'/><p a='1' b",
        "",
    };
    for (const char* rml : cases) {
        // Messages are cleared for each case so the error count belongs to this input alone.
        system.messages.clear();
        ElementDocument* doc = context->LoadDocumentFromMemory(rml);
        ASSERT_NE(doc, nullptr) << rml;
        // Showing, updating and rendering run layout and drawing over whatever tree was recovered,
        // not just the load.
        doc->Show();
        context->Update();
        context->Render();
        if (*rml) {
            EXPECT_GT(system.Count(Log::LT_ERROR), 0) << rml;
        }
        // Each document is closed and the context updated before the next case, and the final
        // check expects none left open.
        doc->Close();
        context->Update();
    }
    EXPECT_EQ(context->GetNumDocuments(), 0);
}

using HostileRml = EngineTest;

// Builds depth nested divs with ids d0 to d(depth-1), d0 outermost, inside an rml body, then
// closes them all; depth 2 gives "<rml><body><div id='d0'><div id='d1'></div></div></body></rml>".
std::string nested_divs(size_t depth)
{
    std::string rml = "<rml><body>";
    for (size_t i = 0; i < depth; ++i)
        rml += "<div id='d" + std::to_string(i) + "'>";
    for (size_t i = 0; i < depth; ++i)
        rml += "</div>";
    return rml + "</body></rml>";
}

// Counts the elements the factory builds.
struct CreationCounter : Rml::Plugin {
    // Subscribing to EVT_ELEMENT is what makes OnElementCreate run for each element built.
    int GetEventClasses() override { return EVT_ELEMENT; }
    void OnElementCreate(Element*) override { ++created; }
    int created = 0;
};

// Nesting beyond what the engine builds is refused by the reader before any element exists;
// up to that depth the document loads, lays out and draws.
TEST_F(HostileRml, NestingBeyondTheLimitIsRefusedBeforeBuilding)
{
    CreationCounter counter;
    Rml::RegisterPlugin(&counter);
    // 20000 levels must fail with exactly one error naming the 256-level limit, no element created
    // and no document added.
    EXPECT_EQ(context->LoadDocumentFromMemory(nested_divs(20000)), nullptr);
    EXPECT_EQ(counter.created, 0);
    EXPECT_EQ(context->GetNumDocuments(), 0);
    EXPECT_EQ(system.Count(Log::LT_ERROR), 1);
    EXPECT_TRUE(system.Contains("nested deeper than 256 levels"));

    // 250 levels is within the limit, and the parent check on d249 confirms the divs were built
    // nested rather than as siblings.
    ElementDocument* doc = context->LoadDocumentFromMemory(nested_divs(250));
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    context->Render();
    ASSERT_NE(doc->GetElementById("d249"), nullptr);
    EXPECT_EQ(doc->GetElementById("d249")->GetParentNode(), doc->GetElementById("d248"));

    Element* inner = doc->GetElementById("d0");
    system.messages.clear();
    counter.created = 0;
    // d0 already sits inside the body, so 300 more levels exceed the limit; the reader logs one
    // error, builds nothing, and d0 is left empty rather than keeping its old child.
    inner->SetInnerRML(nested_divs(300));
    EXPECT_EQ(system.Count(Log::LT_ERROR), 1);
    EXPECT_EQ(counter.created, 0);
    EXPECT_EQ(inner->GetNumChildren(), 0) << "the old content is replaced by nothing";
    // counter is local, so it is unregistered before it goes out of scope.
    Rml::UnregisterPlugin(&counter);
}

// Line numbers are counted once over the text, and still right after many tags.
TEST_F(HostileRml, ErrorsNameTheirLine)
{
    std::string rml = "<rml><body>\n";
    for (int i = 0; i < 2000; ++i)
        rml += "<p>x</p>\n";
    rml += "<p>&bogus;</p>\n</body></rml>";
    ASSERT_NE(context->LoadDocumentFromMemory(rml, "page.rml"), nullptr);
    EXPECT_TRUE(system.Contains("page.rml:2002: Unknown entity"));
}

TEST_F(EngineTest, DocumentFromFileResolvesLinksAgainstItsFolder)
{
    // The process id keeps the folder distinct when several test processes run at once.
    const auto dir = std::filesystem::temp_directory_path() / ("rmlite_doc_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    {
        // Each stream is a temporary, so its file is closed and flushed at the end of the
        // statement, before LoadDocument reads it.
        std::ofstream(dir / "sub" / "style.rcss") << "#box { display: block; width: 33px; height: 5px; }";
        // The href is relative, so the sheet is found only if it is resolved from page.rml's
        // folder, giving sub/style.rcss.
        std::ofstream(dir / "page.rml") << "<rml><head><title> Hello </title><link type='text/rcss' href='sub/style.rcss'/>"
                                           "</head><body><div id='box'/></body></rml>";
    }
    ElementDocument* doc = context->LoadDocument((dir / "page.rml").string());
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    // The spaces around the title text are trimmed.
    EXPECT_EQ(doc->GetTitle(), "Hello");
    EXPECT_EQ(doc->GetSourceURL(), (dir / "page.rml").string());
    EXPECT_FLOAT_EQ(doc->GetElementById("box")->GetBox().GetSize().x, 33.f);
    EXPECT_EQ(context->LoadDocument((dir / "absent.rml").string()), nullptr);
    auto sheet = Factory::InstanceStyleSheetFile((dir / "sub" / "style.rcss").string());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetCompiledStyleSheet()->GetNumRules(), 1);
    EXPECT_EQ(Factory::InstanceStyleSheetFile((dir / "absent.rcss").string()), nullptr);
    // Removing the container drops the 33px rule, so after the next update width falls back to
    // auto.
    doc->SetStyleSheetContainer(nullptr);
    context->Update();
    EXPECT_EQ(doc->GetElementById("box")->GetProperty("width")->ToString(), "auto");
    std::filesystem::remove_all(dir);
}

// Translates "@greeting" to "@hello" and that to "Hello" to show that reported changes translate again.
class Translator : public rmlite_test::RecordingSystem {
public:
    // Returns 1 when it changed the input and 0 when it did not, counting every call.
    int TranslateString(String& translated, const String& input) override
    {
        ++calls;
        translated = input == "@greeting" ? "@hello" : input == "@hello" ? "Hello" : input;
        return translated == input ? 0 : 1;
    }
    int calls = 0;
};

TEST_F(EngineTest, DocumentTextGoesThroughTranslation)
{
    Translator translator;
    Rml::SetSystemInterface(&translator);
    ElementDocument* doc = Load("", "<p id='p'>@greeting</p>");
    EXPECT_EQ(static_cast<ElementText*>(doc->GetElementById("p")->GetChild(0))->GetText(), "Hello");
    // Three calls: "@greeting" becomes "@hello" (changed), "@hello" becomes "Hello" (changed), and
    // "Hello" comes back unchanged, returning 0.
    EXPECT_EQ(translator.calls, 3);
    // translator is local, so the test's recording system is restored before translator is
    // destroyed.
    Rml::SetSystemInterface(&system);
}

TEST_F(EngineTest, TheProgramsBaseStyleSheetParsesCleanly)
{
    // The UI's fixed base rules, with its theme colour names written as colours.
    const char* base = R"(
*, *:before, *:after {
  box-sizing: border-box;
}

div, p, h1 { display: block; }

em { font-style: italic; }
strong { font-weight: bold; }
select { text-align: left; }

p { text-align: left; }

input.text,
input.password,
select,
textarea {
  height: auto;
}

input.radio {
  flex: 0;
  width: 0dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}

input.checkbox {
  width: 20dp;
  height: 20dp;
  tab-index: auto;
  focus: auto;
}

scrollbarvertical, scrollbarhorizontal {
  margin: 0;
  border: 0;
}
scrollbarvertical slidertrack, scrollbarhorizontal slidertrack {
  background: #3333ff;
  opacity: 0.05;
}
scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) {
  opacity: 0.2;
}
scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc {
  width: 0;
  height: 0;
}
scrollbarvertical { width: 12dp; }
)";
    auto container = std::make_shared<StyleSheetContainer>();
    // A body rule is prepended to the base sheet, and the source URL names the stream in any error
    // message.
    StreamMemory stream(String("body {\n  width: 100%;\n  height: 100%;\n  font-size: 20dp;\n  font-family: \"Lato Latin\";\n}\n") + base);
    stream.SetSourceURL("tivraui base styles");
    ASSERT_TRUE(container->LoadStyleSheetContainer(&stream));
    // On failure the first logged message is printed to show what was rejected.
    EXPECT_EQ(system.Count(Log::LT_ERROR), 0) << (system.messages.empty() ? "" : system.messages[0].second);
    // 28 counts each selector of a list separately: body 1, the universal list 3, div/p/h1 3, then
    // em, strong, select and p 4, the input and textarea list 4, the radio and checkbox rules 2,
    // the scrollbar lists 2, 2, 2 and 4, and the final scrollbarvertical 1.
    EXPECT_EQ(container->GetCompiledStyleSheet()->GetNumRules(), 28) << "one rule per selector of each list";
    ElementDocument* doc = Load("", "<p id='p'><strong id='s'>x</strong></p>");
    doc->SetStyleSheetContainer(container);
    context->Update();
    // Checks values set by three rules: the font family from the body rule, border-box from the
    // universal rule on p, and bold read back as 700 on strong.
    EXPECT_EQ(doc->GetComputedValues().font_family, "Lato Latin");
    EXPECT_EQ(doc->GetElementById("p")->GetComputedValues().box_sizing, Style::BoxSizing::BorderBox);
    EXPECT_EQ(int(doc->GetElementById("s")->GetComputedValues().font_weight), 700);
}
