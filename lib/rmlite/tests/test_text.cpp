// Fonts: measurement, faces by weight and style, fallback faces and letter spacing.

#include "font_engine.h"
#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Returns the advance width. Passing null asks for no glyph list.
float width(const FontFace* face, const String& text, float spacing = 0.f) { return face->Shape(text, spacing, nullptr); }

} // namespace

TEST_F(EngineTest, TextMeasurementFollowsGlyphsSizeAndSpacing)
{
    const FontFace* face = font_engine().GetFace("DejaVu Sans", Style::FontStyle::Normal, Style::FontWeight::Normal, 16.f);
    ASSERT_NE(face, nullptr);
    EXPECT_GT(width(face, "WWW"), width(face, "iii"));
    EXPECT_FLOAT_EQ(width(face, ""), 0.f);
    EXPECT_GT(face->GetAscent(), 0.f);
    EXPECT_GT(face->GetDescent(), 0.f);
    // The lowercase family name finds the same family, so lookup ignores case here.
    const FontFace* big = font_engine().GetFace("dejavu sans", Style::FontStyle::Normal, Style::FontWeight::Normal, 32.f);
    ASSERT_NE(big, nullptr);
    // Doubling the size should roughly double the width, within 2% of the larger.
    EXPECT_NEAR(width(big, "Hello"), 2.f * width(face, "Hello"), 0.02f * width(big, "Hello"));
    // Spacing is added once per character: four characters at 3 px add 12.
    EXPECT_NEAR(width(face, "abcd", 3.f), width(face, "abcd") + 4 * 3.f, 0.01f);
    // Multi-byte text counts characters, not bytes, for letter spacing.
    EXPECT_NEAR(width(face, "\xC3\xA9\xC3\xA9", 2.f), width(face, "\xC3\xA9\xC3\xA9") + 2 * 2.f, 0.01f);
    // An unknown family gives null rather than a substitute.
    EXPECT_EQ(font_engine().GetFace("No Such Family", Style::FontStyle::Normal, Style::FontWeight::Normal, 16.f), nullptr);
}

TEST_F(EngineTest, FacesAreChosenByWeightAndStyle)
{
    auto get = [](Style::FontStyle style, int weight) {
        return font_engine().GetFace("DejaVu Sans", style, Style::FontWeight(weight), 16.f);
    };
    const FontFace* regular = get(Style::FontStyle::Normal, 400);
    const FontFace* bold = get(Style::FontStyle::Normal, 700);
    EXPECT_NE(regular, bold);
    // With only 400 and 700 loaded, weight 800 resolves to bold and 300 to regular.
    EXPECT_EQ(get(Style::FontStyle::Normal, 800), bold);
    EXPECT_EQ(get(Style::FontStyle::Normal, 300), regular);
    EXPECT_GT(width(bold, "Some text"), width(regular, "Some text"));
    EXPECT_EQ(get(Style::FontStyle::Italic, 400), regular) << "without an italic face the nearest upright one is used";
    ASSERT_TRUE(Rml::LoadFontFace(rmlite_test::kSansOblique));
    // Once the oblique face is loaded, an italic request no longer falls back to the upright face.
    EXPECT_NE(get(Style::FontStyle::Italic, 400), regular);
    EXPECT_FALSE(Rml::LoadFontFace("/nonexistent/font.ttf"));
    // The failed load must be logged as an error.
    EXPECT_GT(system.Count(Log::LT_ERROR), 0);

    ElementDocument* doc = Load("strong { font-weight: bold; } em { font-style: italic; }",
        "<strong id='b'>x</strong><em id='i'>y</em><span id='w' style='font-weight: 700'>z</span>");
    // The keyword bold gives the same face as the numeric weight 700.
    EXPECT_EQ(doc->GetElementById("b")->GetComputedValues().font_face, get(Style::FontStyle::Normal, 700));
    EXPECT_EQ(doc->GetElementById("w")->GetComputedValues().font_face, get(Style::FontStyle::Normal, 700));
    EXPECT_EQ(doc->GetElementById("i")->GetComputedValues().font_face, get(Style::FontStyle::Italic, 400));
}

TEST_F(EngineTest, FallbackFacesProvideMissingGlyphs)
{
    ASSERT_TRUE(Rml::LoadFontFace(rmlite_test::kMono));
    const FontFace* mono = font_engine().GetFace("DejaVu Sans Mono", Style::FontStyle::Normal, Style::FontWeight::Normal, 16.f);
    const FontFace* sans = font_engine().GetFace("DejaVu Sans", Style::FontStyle::Normal, Style::FontWeight::Normal, 16.f);
    ASSERT_NE(mono, nullptr);
    char32_t missing = 0;
    // Searches for a code point that Sans has and Mono lacks. 0 serves as "none found".
    for (char32_t c = 0x370; c < 0x3000 && !missing; ++c)
        if (!mono->HasCharacter(c) && sans->HasCharacter(c))
            missing = c;
    ASSERT_NE(missing, 0u) << "no code point found that only the proportional face has";
    String text = "a";
    StringUtilities::AppendUtf8(text, missing);

    Vector<ShapedGlyph> glyphs;
    mono->Shape(text, 0.f, &glyphs);
    // One glyph per code point: the "a" and the searched character.
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].face, mono) << "no fallback registered yet";

    // Registers Sans again with the second argument set. The checks below show Mono's missing
    // glyph then comes from another face.
    ASSERT_TRUE(Rml::LoadFontFace(rmlite_test::kSans, true));
    glyphs.clear();
    mono->Shape(text, 0.f, &glyphs);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].face, mono);
    EXPECT_NE(glyphs[1].face, mono);
    EXPECT_TRUE(glyphs[1].face->HasCharacter(missing));
    // The fallback glyph is still placed after the "a".
    EXPECT_GT(glyphs[1].x, 0.f);
}

TEST_F(EngineTest, TextWithoutAFontIsLaidOutButNotDrawn)
{
    // No font-family is set anywhere, so no face can be found.
    ElementDocument* doc = context->LoadDocumentFromMemory("<rml><body style='display: block; width: 100px'><p id='p' style='display: block'>words</p></body></rml>");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    context->Update();
    EXPECT_EQ(doc->GetElementById("p")->GetComputedValues().font_face, nullptr);
    EXPECT_GT(doc->GetElementById("p")->GetBox().GetSize().y, 0.f) << "the line still has the strut's height";
    // Rendering succeeds even though the text has no face to draw with.
    EXPECT_TRUE(context->Render());
}
