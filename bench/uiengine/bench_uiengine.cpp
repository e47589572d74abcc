// Milliseconds per full update (style, layout, geometry of every element), per incremental
// update after one property change and per frame of mouse input, for a settings page of about 1000 elements.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "null_interfaces.h"
#include "rmlite/Core.h"

namespace {

// The sheet is parsed once in the fixture and attached to the document separately from the markup.
const char* kSheet = R"(
body { display: block; width: 100%; height: 100%; font-family: DejaVu Sans; font-size: 16dp; color: #f2f2f2; background-color: #141416; }
div { display: block; }
.page { display: flex; flex-direction: column; padding: 16dp; gap: 8dp; overflow-y: auto; height: 100%; }
.row { display: flex; flex-direction: row; align-items: center; justify-content: space-between; padding: 8dp 12dp;
       border: 1dp #303036; border-radius: 8dp; background-color: #1b1b1d; }
.row:hover { background-color: #26262a; }
.label { flex: 1 1 auto; }
.title { font-weight: bold; font-size: 18dp; }
.description { font-size: 13dp; color: #a0a0a8; line-height: 1.4; }
.controls { display: flex; gap: 6dp; }
.pill { padding: 4dp 10dp; border-radius: 12dp; background-color: #303036; }
.pill.selected { background-color: #1d5de2; }
.toggle { width: 40dp; height: 20dp; border-radius: 10dp; background-color: #404048; }
.knob { width: 16dp; height: 16dp; margin: 2dp; border-radius: 8dp; background-color: white; }
)";

// Builds 100 rows with ids row0 to row99. The incremental and hover benchmarks look up row50 by
// id.
std::string page()
{
    std::string rml = "<rml><body><div class='page'>";
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        rml += "<div class='row' id='row" + n + "'><div class='label'><div class='title'>Option " + n +
               "</div><div class='description'>What option " + n +
               " changes, explained in a sentence that wraps over a line or two.</div></div>"
               "<div class='controls'><span class='pill selected'>Low</span><span class='pill'>High</span>"
               "<div class='toggle'><div class='knob'/></div></div></div>";
    }
    return rml + "</div></body></rml>";
}

// Shared by all benchmarks and built on the first fixture() call. The first Update and Render
// leave the document laid out and drawn before any timing.
struct Fixture {
    rmlite_testing::QuietSystem system;
    rmlite_testing::NullRenderer renderer;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
    Rml::SharedPtr<Rml::StyleSheetContainer> sheet;

    Fixture()
    {
        // Interfaces are set before Initialise, and fonts are loaded before the document is built.
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(&renderer);
        Rml::Initialise();
        Rml::LoadFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        Rml::LoadFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        context = Rml::CreateContext("bench", {1280, 720});
        document = context->LoadDocumentFromMemory(page());
        // Kept as a member so FullUpdate can reattach the same container each iteration.
        sheet = Rml::Factory::InstanceStyleSheetString(kSheet);
        document->SetStyleSheetContainer(sheet);
        document->Show();
        context->Update();
        context->Render();
    }
    // Rml::Shutdown runs when the static fixture is destroyed at exit.
    ~Fixture() { Rml::Shutdown(); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

int count_elements(Rml::Element* e)
{
    int n = 1;
    for (int i = 0; i < e->GetNumChildren(); ++i)
        n += count_elements(e->GetChild(i));
    return n;
}

void FullUpdate(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // A new style sheet restyles, lays out and regenerates the geometry of every element.
        f.document->SetStyleSheetContainer(f.sheet);
        f.context->Update();
        f.context->Render();
    }
    // The element count is taken after the loop, so counting is not timed.
    state.counters["elements"] = count_elements(f.document);
}

void IncrementalUpdate(benchmark::State& state)
{
    Fixture& f = fixture();
    // row50 sits in the middle of the page. Alternating between 20dp and 12dp makes every
    // iteration a real change.
    Rml::Element* row = f.document->GetElementById("row50");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        row->SetProperty("padding-left", flip ? "20dp" : "12dp");
        f.context->Update();
        f.context->Render();
    }
}

void HoverChange(benchmark::State& state)
{
    Fixture& f = fixture();
    Rml::Element* row = f.document->GetElementById("row50");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        // Toggles the hover state the .row:hover rule matches, without moving the pointer.
        row->SetPseudoClass("hover", flip);
        f.context->Update();
        f.context->Render();
    }
}

void LoadDocument(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string rml = page();
    for (auto _ : state) {
        // Each iteration loads a second copy of the page beside the fixture's document. Closing it
        // and the Update that follows are also timed.
        Rml::ElementDocument* document = f.context->LoadDocumentFromMemory(rml);
        document->SetStyleSheetContainer(f.sheet);
        document->Show();
        f.context->Update();
        f.context->Render();
        document->Close();
        f.context->Update();
    }
}

// Loading, laying out and drawing nested divs (by depth) or sibling paragraphs, one per line
// (by count): time per element should stay flat as the document grows.
std::string nested(int depth)
{
    // depth nested divs around a single text x, one tag per line.
    std::string rml = "<rml><body>";
    for (int i = 0; i < depth; ++i)
        rml += "<div>\n";
    rml += "x";
    for (int i = 0; i < depth; ++i)
        rml += "</div>\n";
    return rml + "</body></rml>";
}

std::string siblings(int count)
{
    std::string rml = "<rml><body>\n";
    for (int i = 0; i < count; ++i)
        rml += "<p>line</p>\n";
    return rml + "</body></rml>";
}

void LoadGenerated(benchmark::State& state, const std::string& rml)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        Rml::ElementDocument* document = f.context->LoadDocumentFromMemory(rml);
        document->Show();
        f.context->Update();
        f.context->Render();
        document->Close();
        f.context->Update();
    }
    // Seconds per element, shown with an SI prefix ("u" for microseconds).
    state.counters["per_element"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void LoadNested(benchmark::State& state) { LoadGenerated(state, nested(int(state.range(0)))); }
void LoadSiblings(benchmark::State& state) { LoadGenerated(state, siblings(int(state.range(0)))); }

// Finding the element under the cursor, alone and as a full frame of mouse input (hover chain, events, restyle).
void HitTest(benchmark::State& state)
{
    Fixture& f = fixture();
    float y = 0;
    for (auto _ : state) {
        // y steps by 7 and wraps after passing 700: 0, 7, …, 700, 707, then 0.
        y = y > 700 ? 0 : y + 7;
        benchmark::DoNotOptimize(f.context->GetElementAtPoint({600.f, y}));
    }
}

void MouseMoveFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    int y = 0;
    for (auto _ : state) {
        // y steps by 37 and wraps after passing 700: 0, 37, …, 703, then 0, which is 20 positions.
        y = y > 700 ? 0 : y + 37;
        f.context->ProcessMouseMove(600, y, 0);
        f.context->Update();
        f.context->Render();
    }
}

BENCHMARK(LoadDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadNested)->Arg(32)->Arg(64)->Arg(128)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSiblings)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(HitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(MouseMoveFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(FullUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(IncrementalUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(HoverChange)->Unit(benchmark::kMillisecond);

} // namespace

// The benchmark library's macro supplies main, which runs all benchmarks registered above.
BENCHMARK_MAIN();
