// The svg element: rasterised from a file beside the document at the element's pixel size.

#include <unistd.h>

#include <fstream>

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Writes its SVG files into a temporary directory that is removed after each test.
class SvgTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() / ("rmlite_svg_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "art");
        // Red left half, blue right half.
        std::ofstream(dir / "art" / "halves.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">)"
                                                     R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/>)"
                                                     R"(<rect x="10" y="0" width="10" height="10" fill="#0000ff"/></svg>)";
        // A truncated file whose content can never parse.
        std::ofstream(dir / "art" / "broken.svg") << "<svg";
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        // The engine is shut down before its files are deleted.
        std::filesystem::remove_all(dir);
    }
    ElementDocument* LoadSvg(const std::string& attributes)
    {
        const std::string rml = "<rml><head><style>body { display: block; width: 100%; height: 100%; } svg { display: block; }</style>"
                                "</head><body><svg id=\"s\" " + attributes + "/></body></rml>";
        // The document's location is given inside dir, the directory holding the art folder that
        // the relative src values name.
        ElementDocument* doc = context->LoadDocumentFromMemory(rml, (dir / "doc.rml").string());
        doc->Show();
        context->Update();
        // Clearing first means the checked pixels come only from this frame.
        renderer.Clear();
        context->Render();
        return doc;
    }
    // A tolerance of 0.02 per channel, about 5 of 255. Alpha defaults to fully opaque.
    bool Is(int x, int y, float r, float g, float b, float a = 1)
    {
        const auto p = renderer.At(x, y);
        return std::abs(p.r - r) < 0.02f && std::abs(p.g - g) < 0.02f && std::abs(p.b - b) < 0.02f && std::abs(p.a - a) < 0.02f;
    }
    std::filesystem::path dir;
};

TEST_F(SvgTest, RasterisesAtTheIntrinsicOrGivenSizeAndAgainOnResize)
{
    ElementDocument* doc = LoadSvg(R"(src="art/halves.svg")");
    Element* svg = doc->GetElementById("s");
    EXPECT_FLOAT_EQ(svg->GetOffsetWidth(), 20.f);
    EXPECT_FLOAT_EQ(svg->GetOffsetHeight(), 10.f);
    // At the intrinsic 20×10 size, column 3 lies in the red half, 16 in the blue half, and 25
    // outside the image.
    EXPECT_TRUE(Is(3, 5, 1, 0, 0));
    EXPECT_TRUE(Is(16, 5, 0, 0, 1));
    EXPECT_TRUE(Is(25, 5, 0, 0, 0, 0));

    // Taken before the resize so the new rasterisation shows up as exactly one more generated
    // texture.
    const int generated = renderer.generated;
    svg->SetProperty("width", "80px");
    context->Update();
    // A width of 80 px with a 20:10 ratio gives a height of 40.
    EXPECT_FLOAT_EQ(svg->GetOffsetHeight(), 40.f); // keeps its aspect ratio
    renderer.Clear();
    context->Render();
    EXPECT_EQ(renderer.generated, generated + 1);
    // At 80 px wide the red half covers columns 0 to 39, so 38 is red and 42 is blue.
    EXPECT_TRUE(Is(38, 35, 1, 0, 0));
    EXPECT_TRUE(Is(42, 35, 0, 0, 1));
    renderer.Clear();
    context->Render();
    EXPECT_EQ(renderer.generated, generated + 1) << "the same size draws from the same texture";
}

TEST_F(SvgTest, TintedByImageColorAndTransformed)
{
    LoadSvg(R"(src="art/halves.svg" style="image-color: rgba(255, 255, 255, 50%); transform: translate(100px, 0);")");
    // A 50% white tint halves the premultiplied red and the alpha. The 100 px shift moves the
    // image off column 3 onto column 103.
    EXPECT_TRUE(Is(103, 5, 0.5f, 0, 0, 0.5f));
    EXPECT_TRUE(Is(3, 5, 0, 0, 0, 0));
}

TEST_F(SvgTest, MissingOrBrokenFilesDrawNothingAndAreReported)
{
    for (const char* src : {"art/none.svg", "art/broken.svg"}) {
        SCOPED_TRACE(src);
        // Cleared each time round so exactly one warning is expected per file.
        system.messages.clear();
        ElementDocument* doc = LoadSvg(std::string("src=\"") + src + "\" style=\"width: 10px; height: 10px;\"");
        EXPECT_TRUE(Is(5, 5, 0, 0, 0, 0));
        EXPECT_EQ(system.Count(Log::LT_WARNING), 1);
        // Closing the document before the next load leaves one svg on screen at a time.
        doc->Close();
        context->Update();
    }
}

} // namespace
