// Rendered pictures: documents drawn by a software rasteriser and probed pixel by pixel.

#include <fstream>

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;
using rmlite_test::Pixel;

namespace {

// Draws small documents through the fixture's software renderer and checks single pixels, counters
// the renderer keeps, and laid-out sizes against values worked out from the style.
// RenderTest::Draw closes any previous document, loads a new one with kBase prepended so body
// fills the context and div is block, clears the picture and renders one frame. At then reads back
// a pixel as floating-point premultiplied RGBA, which is compares with a 0.02 tolerance per
// channel. A few tests build their own context, either over a legacy recording interface or over a
// separate renderer whose whole picture is compared with a stored reference image.
constexpr const char* kBase = "body { display: block; width: 100%; height: 100%; } div { display: block; }\n";

// The absolute difference must be under 0.02, a little over five 8-bit levels, so colours
// converted through bytes still match.
bool near(float a, float b) { return std::fabs(a - b) < 0.02f; }

::testing::AssertionResult is(Pixel p, float r, float g, float b, float a)
{
    // Every channel, alpha included, must match. The failure message lists the actual value and
    // then the expected one, so a failing EXPECT_TRUE shows both.
    if (near(p.r, r) && near(p.g, g) && near(p.b, b) && near(p.a, a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ") expected ("
                                         << r << ", " << g << ", " << b << ", " << a << ")";
}

} // namespace

// Fixture that holds one document at a time, drawn into the shared software renderer.
class RenderTest : public EngineTest {
protected:
    void Draw(const std::string& rcss, const std::string& body)
    {
        // The previous document is closed and the context updated first, so it no longer draws
        // into the new picture.
        if (doc_) {
            doc_->Close();
            context->Update();
        }
        doc_ = Load(String(kBase) + rcss, body);
        ASSERT_NE(doc_, nullptr);
        // Clear runs before Render so that pixels left from an earlier frame cannot pass a check.
        renderer.Clear();
        context->Render();
    }
    Pixel At(int x, int y) const { return renderer.At(x, y); }
    // Last loaded document; Draw closes it before loading the next one.
    ElementDocument* doc_ = nullptr;
};

TEST_F(RenderTest, BackgroundsAndBordersPerSide)
{
    // The border box starts after the 10 px margin. Left border 5, content 40 and right border 3
    // give x 10..58, and top 2, content 20 and bottom 4 give y 10..36. Every probe below follows
    // from this: the right border is x 55..58 and the bottom border is y 32..36.
    Draw("#a { margin: 10px; width: 40px; height: 20px; background-color: red; border-width: 2px 3px 4px 5px;"
         " border-top-color: #00ff00; border-right-color: blue; border-bottom-color: yellow; border-left-color: white; }",
        "<div id='a'/>");
    // (5, 5) lies in the margin, so nothing is drawn there.
    EXPECT_TRUE(is(At(5, 5), 0, 0, 0, 0));
    EXPECT_TRUE(is(At(30, 20), 1, 0, 0, 1)) << "background in the padding box";
    EXPECT_TRUE(is(At(30, 10), 0, 1, 0, 1)) << "top border";
    EXPECT_TRUE(is(At(10 + 5 + 40 + 1, 20), 0, 0, 1, 1)) << "right border";
    EXPECT_TRUE(is(At(30, 10 + 2 + 20 + 2), 1, 1, 0, 1)) << "bottom border";
    EXPECT_TRUE(is(At(11, 20), 1, 1, 1, 1)) << "left border";
    EXPECT_TRUE(is(At(10 + 5 + 40 + 3 + 1, 20), 0, 0, 0, 0)) << "outside the border box";
}

TEST_F(RenderTest, RoundedCornersAndOpacity)
{
    // #a is a 40 px circle at (0, 0). #b fills y 40..60, and #d inside #c fills y 60..80, so the
    // probes at y 50 and y 70 each hit one of them.
    Draw("#a { width: 40px; height: 40px; background-color: white; border-radius: 20px; }"
         "#b { width: 20px; height: 20px; background-color: rgb(255, 0, 0); opacity: 0.5; }"
         "#c { opacity: 0.5; } #d { width: 20px; height: 20px; background-color: #0000ff; opacity: 0.5; }",
        "<div id='a'/><div id='b'/><div id='c'><div id='d'/></div>");
    // (1, 1) is about 26.9 px from the centre (20, 20), outside the 20 px radius.
    EXPECT_TRUE(is(At(1, 1), 0, 0, 0, 0)) << "the corner is cut";
    EXPECT_TRUE(is(At(20, 20), 1, 1, 1, 1));
    EXPECT_TRUE(is(At(20, 1), 1, 1, 1, 1)) << "the top edge's middle is inside";
    EXPECT_TRUE(is(At(10, 50), 0.5f, 0, 0, 0.5f)) << "premultiplied half red";
    // 0.5 × 0.5 gives 0.25, and premultiplying scales blue by the same alpha.
    EXPECT_TRUE(is(At(10, 70), 0, 0, 0.25f, 0.25f)) << "opacity compounds with the parent's";
}

TEST_F(RenderTest, TextIsDrawnWithItsColour)
{
    Draw("#t { color: #ff0000; font-size: 24px; line-height: 30px; width: 300px; }", "<div id='t'>Hello</div>");
    // Scans the first 40 rows, which cover the 30 px line box.
    int red = 0, other = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            const Pixel p = At(x, y);
            // Only pixels with alpha over 0.5 are classed, so faint anti-aliased edges are
            // ignored. Any opaque pixel that is not pure red counts as other.
            if (p.a > 0.5f) {
                if (p.r > 0.4f && p.g < 0.01f && p.b < 0.01f)
                    ++red;
                else
                    ++other;
            }
        }
    // More than 50 red pixels shows that glyphs were actually drawn, not just an empty line.
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);
    EXPECT_GE(renderer.generated, 1) << "glyphs come from a generated atlas texture";
    // Nothing may be drawn below the line and right of x 100. ASSERT_EQ stops at the first stray
    // pixel instead of reporting thousands.
    for (int y = 40; y < 100; ++y)
        for (int x = 100; x < 300; ++x)
            ASSERT_EQ(At(x, y).a, 0.f) << x << "," << y;
}

TEST_F(RenderTest, TextDecorationsDrawLinesUnderAndThroughTheText)
{
    Draw("div { color: #00ff00; font-size: 20px; line-height: 30px; width: 300px; } #u { text-decoration: underline; }"
         "#l { text-decoration: line-through; }",
        "<div id='u'>mmmmmmmm</div><div id='l'>....</div>");
    auto* u = static_cast<ElementText*>(doc_->GetElementById("u")->GetChild(0));
    // The text element's absolute border offset plus its first line's position gives the point the
    // scans below start from, taken as the left end of the baseline.
    const Vector2f base = u->GetAbsoluteOffset(BoxArea::Border) + u->GetLines()[0].position;
    // An underline is solid across the whole line width just below the baseline.
    int solid = 0;
    // Columns start and end one pixel in from each end. The break makes a column count once if any
    // of the four rows under the baseline is opaque, so the width minus 3 bound allows for the two
    // skipped columns and one more.
    for (int x = int(base.x) + 1; x < int(base.x + u->GetLines()[0].width) - 1; ++x)
        for (int y = int(base.y); y < int(base.y) + 4; ++y)
            if (At(x, y).a > 0.9f) {
                ++solid;
                break;
            }
    EXPECT_GE(solid, int(u->GetLines()[0].width) - 3);
    auto* l = static_cast<ElementText*>(doc_->GetElementById("l")->GetChild(0));
    const Vector2f lbase = l->GetAbsoluteOffset(BoxArea::Border) + l->GetLines()[0].position;
    // Dots sit on the baseline; the line through them is well above it and continuous.
    const int mid_y = int(lbase.y - 20 * 0.8f * 0.3f);
    int covered = 0;
    // Of the seven rows around mid_y, the one with the most opaque pixels is kept, so the check
    // holds whichever row the line lands on.
    for (int y = mid_y - 3; y <= mid_y + 3; ++y) {
        int run = 0;
        for (int x = int(lbase.x) + 1; x < int(lbase.x + l->GetLines()[0].width) - 1; ++x)
            run += At(x, y).a > 0.9f;
        covered = std::max(covered, run);
    }
    EXPECT_GE(covered, int(l->GetLines()[0].width) - 3);
}

TEST_F(RenderTest, ImagesScaleAndTakeTheImageColour)
{
    // A 2×2 texture of 16 bytes, all 255, with green and blue then zeroed in each pixel: opaque
    // red.
    renderer.named_textures["red.png"] = {{2, 2}, std::vector<byte>(16, 255)};
    for (size_t i = 0; i < 16; i += 4)
        renderer.named_textures["red.png"].rgba[i + 1] = renderer.named_textures["red.png"].rgba[i + 2] = 0;
    // #natural keeps the image's 2 px size and #big stretches it to 20×10. #tint multiplies by
    // white at alpha 128, about 0.5, and #none names a texture the renderer does not have.
    Draw("#big { display: block; width: 20px; height: 10px; } #tint { display: block; image-color: rgba(255, 255, 255, 128); }",
        "<img id='natural' src='red.png'/><img id='big' src='red.png'/><img id='tint' src='red.png'/><img id='none' src='missing.png'/>");
    EXPECT_FLOAT_EQ(doc_->GetElementById("natural")->GetBox().GetSize().x, 2.f);
    EXPECT_FLOAT_EQ(doc_->GetElementById("big")->GetBox().GetSize().x, 20.f);
    const Vector2f big = doc_->GetElementById("big")->GetAbsoluteOffset();
    EXPECT_TRUE(is(At(int(big.x) + 18, int(big.y) + 8), 1, 0, 0, 1));
    const Vector2f tint = doc_->GetElementById("tint")->GetAbsoluteOffset();
    // Premultiplied by 128/255, red and alpha both come out near 0.5.
    EXPECT_TRUE(is(At(int(tint.x), int(tint.y)), 0.5f, 0, 0, 0.5f));
    EXPECT_TRUE(system.Contains("missing.png"));
    // A missing image takes no width.
    EXPECT_EQ(doc_->GetElementById("none")->GetBox().GetSize().x, 0.f);
    // Number of texture loads after the first frame; another update and render must not add to it.
    const size_t loads = renderer.loaded_sources.size();
    context->Update();
    context->Render();
    EXPECT_EQ(renderer.loaded_sources.size(), loads) << "textures, found or missing, load once";
    // The first release finds the texture and returns true; the second finds nothing.
    EXPECT_TRUE(Rml::ReleaseTexture("red.png"));
    EXPECT_FALSE(Rml::ReleaseTexture("red.png"));
    // With the picture cleared, the next frame must load red.png again to draw it, which adds
    // exactly one load.
    renderer.Clear();
    context->Update();
    context->Render();
    EXPECT_TRUE(is(At(int(big.x) + 18, int(big.y) + 8), 1, 0, 0, 1)) << "a released texture loads again";
    EXPECT_EQ(renderer.loaded_sources.size(), loads + 1);
}

TEST_F(RenderTest, OverflowClipsAndScrollingMovesContent)
{
    // #s clips its 40 px child to 20×20. #v at x 100 holds two 20 px children in a 20 px box, so
    // it scrolls by exactly one child.
    Draw("#s { width: 20px; height: 20px; overflow: hidden; } #c { width: 40px; height: 40px; background-color: white; }"
         "#v { position: absolute; left: 100px; top: 0; width: 20px; height: 20px; overflow-y: auto; }"
         "#v div { height: 20px; } #one { background-color: red; } #two { background-color: blue; }",
        "<div id='s'><div id='c'/></div><div id='v'><div id='one'/><div id='two'/></div>");
    EXPECT_TRUE(is(At(10, 10), 1, 1, 1, 1));
    EXPECT_TRUE(is(At(30, 10), 0, 0, 0, 0)) << "clipped to the padding box";
    EXPECT_TRUE(is(At(110, 10), 1, 0, 0, 1));
    // Render follows without an Update, so the new scroll must show in the very next frame.
    doc_->GetElementById("v")->SetScrollTop(20.f);
    renderer.Clear();
    context->Render();
    EXPECT_TRUE(is(At(110, 10), 0, 0, 1, 1)) << "scrolled to the second child";
    // y 25 is below #v's 20 px box, where the scrolled-up content is clipped away.
    EXPECT_TRUE(is(At(110, 25), 0, 0, 0, 0));
}

TEST_F(RenderTest, FixedElementsIgnoreScrolling)
{
    // #v scrolls the 200 px #tall inside 50×50, and #fixed and #moving are both children of #v.
    Draw("#v { position: relative; width: 50px; height: 50px; overflow: auto; } #tall { height: 200px; }"
         "#fixed { position: fixed; left: 0; top: 0; width: 10px; height: 10px; background-color: red; }"
         "#moving { position: absolute; left: 20px; top: 0; width: 10px; height: 10px; background-color: blue; }",
        "<div id='v'><div id='tall'/><div id='fixed'/><div id='moving'/></div>");
    Element* v = doc_->GetElementById("v");
    v->SetScrollTop(30.f);
    context->Update();
    renderer.Clear();
    context->Render();
    EXPECT_TRUE(is(At(5, 5), 1, 0, 0, 1)) << "fixed stays put";
    // After a 30 px scroll, #fixed stays at 0, while #moving, absolute within the relative #v,
    // sits at −30, above the visible area.
    EXPECT_FLOAT_EQ(doc_->GetElementById("fixed")->GetAbsoluteOffset(BoxArea::Border).y, 0.f);
    EXPECT_FLOAT_EQ(doc_->GetElementById("moving")->GetAbsoluteOffset(BoxArea::Border).y, -30.f);
    EXPECT_TRUE(is(At(25, 5), 0, 0, 0, 0)) << "absolute scrolls away";
}

TEST_F(RenderTest, TransformsRotateAndTranslateByTheirOwnSize)
{
    // Before transforming, #r's box is x 50..90, y 50..60 and #t's box is x 200..220, y 0..20.
    Draw("#r { position: absolute; left: 50px; top: 50px; width: 40px; height: 10px; background-color: white; transform: rotate(90deg); }"
         "#t { position: absolute; left: 200px; top: 0; width: 20px; height: 20px; background-color: red; transform: translate(50%, 100%); }",
        "<div id='r'/><div id='t'/>");
    // Rotated about its centre (70, 55): now 10 wide and 40 tall.
    EXPECT_TRUE(is(At(70, 40), 1, 1, 1, 1));
    // (55, 55) was inside the unrotated box but lies outside x 65..75 once the box is rotated.
    EXPECT_TRUE(is(At(55, 55), 0, 0, 0, 0));
    // 50% and 100% of 20 px move #t to x 210..230, y 20..40; (205, 5) is the spot it left.
    EXPECT_TRUE(is(At(215, 25), 1, 0, 0, 1)) << "moved by half its width and its full height";
    EXPECT_TRUE(is(At(205, 5), 0, 0, 0, 0));
    EXPECT_GT(renderer.transform_calls, 0);
}

TEST_F(RenderTest, HiddenContentAndGeometryReuse)
{
    // #a fills y 0..10 and #h fills y 10..20; the red child inside #h asks to be visible.
    Draw("#a { width: 10px; height: 10px; background-color: white; } #h { visibility: hidden; width: 10px; height: 10px; background-color: white; }",
        "<div id='a'/><div id='h'><div style='width: 5px; height: 5px; background-color: red; visibility: visible'/></div>");
    EXPECT_TRUE(is(At(5, 5), 1, 1, 1, 1));
    EXPECT_TRUE(is(At(2, 12), 0, 0, 0, 0)) << "visibility hides the subtree";
    EXPECT_EQ(renderer.transform_calls, 0) << "no transform, no SetTransform";
    // renderer.compiled counts the geometry compiled so far; a second update and render of the
    // same document must leave it unchanged.
    const int compiled = renderer.compiled;
    context->Update();
    context->Render();
    EXPECT_EQ(renderer.compiled, compiled) << "unchanged documents reuse their geometry";
    // Changing a colour forces new geometry, and the renderer must report releasing the old
    // geometry.
    doc_->GetElementById("a")->SetProperty("background-color", "blue");
    context->Update();
    renderer.Clear();
    context->Render();
    EXPECT_TRUE(is(At(5, 5), 0, 0, 1, 1));
    EXPECT_GT(renderer.released, 0);
    // A hidden document draws nothing at all.
    doc_->Hide();
    context->Update();
    renderer.Clear();
    context->Render();
    EXPECT_TRUE(is(At(5, 5), 0, 0, 0, 0));
}

// Records the immediate-mode calls of the legacy interface.
class LegacyRecorder : public RenderInterfaceCompatibility {
public:
    // compile selects whether CompileGeometry hands out handles or returns 0.
    explicit LegacyRecorder(bool compile) : compile_(compile) {}
    // Counts immediate draws and keeps the last translation; each call must carry whole triangles
    // and at least one vertex.
    void RenderGeometry(Vertex*, int num_vertices, int*, int num_indices, TextureHandle, const Vector2f& translation) override
    {
        ++immediate;
        last_translation = translation;
        EXPECT_EQ(num_indices % 3, 0);
        EXPECT_GT(num_vertices, 0);
    }
    CompiledGeometryHandle CompileGeometry(Vertex*, int, int*, int, TextureHandle) override
    {
        // Handles count up from 1, so compiled is also the number of compiles. When compiling is
        // off, 0 is returned, and the test then expects every draw to arrive through
        // RenderGeometry.
        return compile_ ? CompiledGeometryHandle(++compiled) : 0;
    }
    void RenderCompiledGeometry(CompiledGeometryHandle, const Vector2f&) override { ++compiled_draws; }
    void ReleaseCompiledGeometry(CompiledGeometryHandle) override { ++released; }
    void EnableScissorRegion(bool enable) override { scissor_enabled = enable; }
    void SetScissorRegion(int x, int y, int width, int height) override { scissor = {x, y, width, height}; }
    // Accepts every texture with the same handle 77 and ignores the pixel data.
    bool GenerateTexture(TextureHandle& handle, const byte*, const Vector2i&) override
    {
        handle = 77;
        return true;
    }
    int immediate = 0, compiled = 0, compiled_draws = 0, released = 0;
    bool scissor_enabled = false;
    std::array<int, 4> scissor{};
    Vector2f last_translation;

private:
    bool compile_;
};

// Each pass builds its own context over a fresh recorder and removes it before the recorder leaves
// scope.
TEST_F(EngineTest, CompatibilityInterfaceDrawsThroughLegacyCalls)
{
    for (bool compile : {false, true}) {
        LegacyRecorder legacy(compile);
        Context* c = Rml::CreateContext(compile ? "compiled" : "immediate", {200, 100}, legacy.GetAdaptedInterface());
        ASSERT_NE(c, nullptr);
        // An outer 30×30 red box at x 7 clips an inner 5 px blue strip: two geometries, drawn in
        // each of the two frames.
        ElementDocument* doc = c->LoadDocumentFromMemory(
            "<rml><head><style>body { display: block; width: 100%; height: 100%; } div { display: block; }</style></head><body>"
            "<div style='margin-left: 7px; width: 30px; height: 30px; overflow: hidden; background-color: red'>"
            "<div style='height: 5px; background-color: blue'/></div></body></rml>");
        doc->Show();
        c->Update();
        c->Render();
        c->Render();
        // Two frames of two geometries give 4 draws either way. Compiled geometry is made once and
        // reused in the second frame.
        if (compile) {
            EXPECT_EQ(legacy.immediate, 0);
            EXPECT_EQ(legacy.compiled, 2) << "compiled once per geometry and texture";
            EXPECT_EQ(legacy.compiled_draws, 4);
        } else {
            EXPECT_EQ(legacy.immediate, 4);
            // The last draw is the inner strip, which sits at the outer box's offset (7, 0).
            EXPECT_EQ(legacy.last_translation, Vector2f(7, 0));
        }
        // The scissor matches the outer box, the area its overflow: hidden clips to.
        EXPECT_EQ(legacy.scissor, (std::array<int, 4>{7, 0, 30, 30}));
        EXPECT_FALSE(legacy.scissor_enabled) << "scissor switched off after the frame";
        Rml::RemoveContext(c->GetName());
        // Removing the context releases both compiled geometries; in immediate mode there were
        // none to release.
        EXPECT_EQ(legacy.released, compile ? 2 : 0);
    }
}

TEST_F(RenderTest, ExtremeValuesAreDrawnWithoutOverflow)
{
    // Sizes, radii, font sizes, z-index and selector coefficients go far beyond any real layout.
    // The test asks only for a finite size, a cut corner and no failure when scrolling to 1e30.
    Draw("#a { width: 9000000px; height: 1000%; overflow: hidden; border-radius: 3000000px; border: 1px red; background-color: white; }"
         "#b { width: 1000000%; height: 1000000%; font-size: 1000000px; overflow: auto; transform: scale(100000); }"
         "#c { font-size: 1000em; z-index: 1e30; line-height: 1e6; } div:nth-child(2147483647n+2147483647) { width: 1px; }"
         "#d { clip: 1e30; font-weight: 1e30; opacity: 1e30; }",
        "<div id='a'><div id='b'><div id='c'>big text</div><div id='d'>x</div></div></div>");
    EXPECT_TRUE(std::isfinite(doc_->GetElementById("c")->GetBox().GetSize().y));
    EXPECT_TRUE(is(At(10, 10), 0, 0, 0, 0)) << "the huge top-left radius cuts the corner";
    // Scrolling far past the content, followed by another frame, must still finish.
    doc_->GetElementById("b")->SetScrollTop(1e30f);
    context->Update();
    context->Render();
}

// Whole pictures against reference images in tests/reference; RMLITE_UPDATE_REFERENCES=1 writes them anew.
class PictureTest : public EngineTest {
protected:
    // Renders rml on the fixture's own 200×120 renderer and compares it with name.pam under
    // RMLITE_REFERENCE_DIR, or writes that file when RMLITE_UPDATE_REFERENCES is set.
    void Compare(const std::string& name, const std::string& rml)
    {
        Context* c = Rml::CreateContext("picture", {200, 120}, &small);
        ElementDocument* doc = c->LoadDocumentFromMemory(rml);
        ASSERT_NE(doc, nullptr);
        doc->Show();
        c->Update();
        c->Render();
        const std::string path = std::string(RMLITE_REFERENCE_DIR) + "/" + name + ".pam";
        // Writing references skips the comparison entirely, so such a run cannot fail on a changed
        // picture.
        if (std::getenv("RMLITE_UPDATE_REFERENCES")) {
            ASSERT_TRUE(small.SavePam(path));
            Rml::RemoveContext("picture");
            return;
        }
        int w = 0, h = 0;
        std::vector<byte> expected;
        ASSERT_TRUE(rmlite_test::SoftwareRenderer::LoadPam(path, w, h, expected)) << path;
        ASSERT_EQ(w, small.Width());
        ASSERT_EQ(h, small.Height());
        const std::vector<byte> actual = small.Rgba();
        int differing = 0, worst = 0;
        // For each pixel the largest channel difference counts. A pixel differs when that exceeds
        // 2 levels, and worst keeps the largest difference seen, for the message.
        for (size_t i = 0; i < actual.size(); i += 4) {
            int d = 0;
            for (size_t k = 0; k < 4; ++k)
                d = std::max(d, std::abs(int(actual[i + k]) - int(expected[i + k])));
            worst = std::max(worst, d);
            differing += d > 2;
        }
        // Anti-aliased glyph edges may move by a level or two; shapes may not.
        EXPECT_LE(differing, int(actual.size() / 4 / 200)) << name << ": worst channel difference " << worst;
        // At most one pixel in 200 may differ, which is 120 of the 24000 pixels here. On failure
        // the actual picture is saved to the test temp directory as a PPM for inspection.
        if (differing > int(actual.size() / 4 / 200))
            small.SavePpm(::testing::TempDir() + name + ".actual.ppm");
        Rml::RemoveContext("picture");
    }
    // Render interfaces outlive the engine's shutdown, which releases the textures made on them.
    rmlite_test::SoftwareRenderer small{200, 120};
};

TEST_F(PictureTest, BoxesBordersAndTransforms)
{
    // Covers rounded and per-side borders, translucent fill, rotation, clipping of a child that
    // reaches past #d's 80×40 box, half opacity, and a translate combined with a scale.
    Compare("boxes", R"(<rml><head><style>
        body { display: block; width: 100%; height: 100%; background-color: #101018; }
        div { display: block; position: absolute; }
        #a { left: 8px; top: 8px; width: 60px; height: 40px; background-color: #c03030; border: 3px #ffffff; border-radius: 12px; }
        #b { left: 80px; top: 8px; width: 50px; height: 50px; border-width: 4px 8px 4px 8px;
             border-color: #00ff00 #0000ff #ffff00 #ff00ff; background-color: rgba(255, 255, 255, 64); }
        #c { left: 150px; top: 20px; width: 30px; height: 10px; background-color: #30c0f0; transform: rotate(45deg); }
        #d { left: 8px; top: 70px; width: 80px; height: 40px; overflow: hidden; background-color: #303040; }
        #e { left: 40px; top: 10px; width: 80px; height: 20px; background-color: #f0a030; opacity: 0.5; }
        #f { left: 110px; top: 70px; width: 40px; height: 40px; background-color: #80f080; border-radius: 20px 0 20px 0;
             transform: translate(50%, 0) scale(0.5); }
    </style></head><body><div id='a'/><div id='b'/><div id='c'/><div id='d'><div id='e'/></div><div id='f'/></body></rml>)");
}

TEST_F(PictureTest, TextWeightsAndWrapping)
{
    // Depends on the engine finding the DejaVu Sans face. Covers bold runs, wrapping within 180
    // px, centring, letter spacing and the uppercase transform.
    Compare("text", R"(<rml><head><style>
        body { display: block; width: 100%; height: 100%; background-color: #ffffff; font-family: DejaVu Sans; font-size: 14px;
               color: #202020; line-height: 18px; }
        p { display: block; margin: 6px; width: 180px; }
        strong { font-weight: bold; color: #a02020; }
        .c { text-align: center; letter-spacing: 1px; text-transform: uppercase; }
    </style></head><body><p>Plain text with <strong>bold words</strong> that wraps onto a second line.</p>
        <p class='c'>centred</p></body></rml>)");
}

TEST_F(RenderTest, PropertiesBuiltInCodeDrawLikeParsedOnes)
{
    // Properties are set from code on an otherwise unstyled div and must lay out and draw as
    // parsed ones would.
    Draw("", "<div id='a'/>");
    Element* a = doc_->GetElementById("a");
    // At 2 px per dp, 10 dp wide by 5 dp tall becomes 20×10 px.
    context->SetDensityIndependentPixelRatio(2.f);
    a->SetProperty(PropertyId::Width, Property(10.f, Unit::DP));
    a->SetProperty(PropertyId::Height, Property(5.f, Unit::DP));
    a->SetProperty(PropertyId::Position, Property(Style::Position::Absolute));
    a->SetProperty(PropertyId::Left, Property(50.f, Unit::PX));
    a->SetProperty(PropertyId::BackgroundColor, Property(Colourb(0, 255, 0, 255), Unit::COLOUR));
    // Translates by 50% of the element's own width; the unit scale leaves its size alone.
    a->SetProperty(PropertyId::Transform,
        Property(Transform::MakeProperty({Transforms::Translate2D(50.f, 0.f, Unit::PERCENT), Transforms::Scale2D(1.f)}), Unit::TRANSFORM));
    context->Update();
    renderer.Clear();
    context->Render();
    EXPECT_FLOAT_EQ(a->GetBox().GetSize().x, 20.f);
    EXPECT_TRUE(is(At(50 + 10 + 15, 5), 0, 1, 0, 1)) << "translated by half of its 20 px width";
    // (55, 5) is inside the untranslated box at x 50..70 but left of the moved box at 60..80.
    EXPECT_TRUE(is(At(55, 5), 0, 0, 0, 0));
    // Serialisation spells out the implied y of 0% and both scale factors.
    EXPECT_EQ(a->GetLocalProperty(PropertyId::Transform)->ToString(), "translate(50%, 0%) scale(1, 1)");
}

TEST_F(RenderTest, PositionedAndZIndexedBoxesPaintAsLayers)
{
    // Three 20 px blue rows fill y 0..60, and #pop covers x 0..20, y 10..30. Negative margins pull
    // #under up over the second row at x 40..60. #sticker and #cover both land on x 80..90, with
    // #cover coming later in the document.
    Draw(".row { height: 20px; background-color: #0000ff; } "
         "#pop { position: absolute; left: 0; top: 10px; width: 20px; height: 20px; background-color: #ff0000; }"
         "#under { position: relative; z-index: -1; width: 20px; height: 40px; margin-left: 40px; margin-top: -30px; background-color: #00ff00; }"
         "#sticker { z-index: 5; width: 10px; height: 10px; margin-left: 80px; margin-top: -45px; background-color: white; }"
         "#cover { position: relative; width: 10px; height: 10px; margin-left: 80px; margin-top: -10px; background-color: #ffff00; }",
        "<div class='row'><div id='pop'/></div><div class='row'/><div class='row'><div id='under'/></div>"
        "<div id='sticker'/><div id='cover'/>");
    EXPECT_TRUE(is(At(5, 25), 1, 0, 0, 1)) << "the positioned box paints over the later row";
    EXPECT_TRUE(is(At(45, 25), 0, 0, 1, 1)) << "a negative z-index paints under the flow";
    EXPECT_TRUE(is(At(85, 20), 1, 1, 1, 1)) << "a positive z-index paints over a later positioned box";
}
