// The colour parser with theme names, the base style sheet and the colour element.
#include <fstream>

#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "tivraui/color_parser.h"
#include "tivraui/document.h"
#include "tivraui/label.h"
#include "tivraui/ui_library.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;

TEST(ColorParserTest, ThemeNamesHexAndFunctionalForms)
{
    const PropertyParserColorHack parser;
    const struct {
        const char* value;
        std::optional<Color> expected;
    } cases[] = {
        {"Text", Color{242, 242, 242, 255}}, {"TEXT", Color{242, 242, 242, 255}}, {"primaryl", Color{167, 191, 241, 255}},
        {"white", Color{255, 255, 255, 255}}, {"transparent", Color{0, 0, 0, 0}}, {"navy", Color{0, 0, 128, 255}},
        {"#ABC", Color{170, 187, 204, 255}}, {"#abcd", Color{170, 187, 204, 221}}, {"#102030", Color{16, 32, 48, 255}},
        {"#10203040", Color{16, 32, 48, 64}}, {"#12345", std::nullopt}, {"#gg0000", std::nullopt}, {"#", std::nullopt},
        {"rgba(255, 0, 0, 50%)", Color{255, 0, 0, 127}}, {"rgba(255, 0, 0, 2)", Color{255, 0, 0, 255}},
        {"rgba(0, 0, 0, 0.5)", Color{0, 0, 0, 127}}, {"rgb(300, -5, 50%)", Color{255, 0, 127, 255}},
        {"rgb(12.7, 0, 0)", Color{12, 0, 0, 255}}, {"rgb(1, 2)", std::nullopt}, {"rgba(1, 2, 3)", std::nullopt},
        {"rgb", std::nullopt}, {"rgba", std::nullopt}, {"rgb(1, 2, 3", Color{1, 2, 3, 255}}, {"", std::nullopt},
        {"notacolour", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertyParserColorHack::parse(c.value), c.expected) << c.value;
}

// The base sheet is read first; the colour element and the extra sheet are installed after it.
TEST_F(UITest, BaseStyleSheetAndColourElementUseThemeColours)
{
    register_primary_font("Lato-Regular.ttf", "Lato");
    const std::string& base = get_base_rcss();
    // rfind with a start position of 0 can only match at position 0, so this checks that the base
    // sheet begins with exactly this body rule. The body rule's font-family is the name registered
    // just above.
    EXPECT_EQ(base.rfind("body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: 20dp;\n  letter-spacing: 0dp;\n"
                         "  line-height: 20dp;\n  font-style: normal;\n  font-weight: 400;\n  font-family: \"Lato\";\n}\n\n\n*, *:before",
                  0),
        0u);
    install_color_support();
    // The extra sheet gets a per-process name in the temp directory, so parallel test processes
    // don't overwrite each other's file. It is deleted straight after init_styling, so the styling
    // must already have been read by the time that call returns.
    const auto sheet = std::filesystem::temp_directory_path() / ("tivra-" + std::to_string(::getpid()) + ".rcss");
    std::ofstream(sheet) << "#boxed { background-color: DangerD; width: 10px; height: 10px; }";
    init_styling(sheet);
    std::filesystem::remove(sheet);

    Rml::ElementDocument* doc = library->LoadDocumentFromMemory(
        "<rml><body><div id='boxed'/><p>An <tivra-color id='c' primary>Auto</tivra-color> word</p></body></rml>");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    // update() runs layout and style resolution; the computed values read below are only
    // meaningful after it.
    update();
    const Rml::Colourb text = doc->GetComputedValues().color;
    EXPECT_EQ(text, Rml::Colourb(242, 242, 242, 255)) << "the body rule's colour: Text";
    EXPECT_EQ(doc->GetElementById("boxed")->GetComputedValues().background_color, Rml::Colourb(163, 16, 0, 255))
        << "the assets sheet merged after the base rules";
    Rml::Element* span = doc->GetElementById("c");
    // The tivra-color element must stay inline so the coloured word flows inside the paragraph.
    // Its primary attribute selects the colour checked on the next line.
    EXPECT_EQ(span->GetComputedValues().display, Rml::Style::Display::Inline);
    EXPECT_EQ(span->GetComputedValues().color, Rml::Colourb(0x1D, 0x5D, 0xE2, 255));
}
