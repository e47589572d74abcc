// A settings-sized page (about 1,300 frontend elements) drawn through the UI render interface.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "rmlite/Context.h"
#include "rmlite/Core.h"
#include "rmlite/ElementDocument.h"
#include "tivraui/document.h"
#include "tivraui/label.h"
#include "tivraui/program_config.h"
#include "tivraui/render_interface.h"
#include "tivraui/ui_library.h"
#include "velt/vulkan/vulkan_device.h"

namespace {

using namespace tivraui;

// The same size is used for the render target, the library context and ui_renderer.start.
constexpr int kWidth = 1280, kHeight = 720;

class QuietSystem : public Rml::SystemInterface {
public:
    // Drops every log message and returns true, keeping benchmark output free of library logs.
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

Element* div(ContextId context, Element* parent)
{
    return context.create_element<Element>(parent, 0u, std::string_view("div"), false);
}

// Holds the Vulkan objects and the UI for the page, built once by fixture(). Members are destroyed
// in reverse declaration order, so framebuffer and target go before device, and device before
// render_interface, after the destructor body runs.
struct Fixture {
    std::unique_ptr<velt::RenderInterface> render_interface;
    std::unique_ptr<velt::RenderDevice> device;
    std::unique_ptr<velt::RenderCommandQueue> queue;
    std::unique_ptr<velt::RenderCommandList> list;
    std::unique_ptr<velt::RenderCommandFence> fence;
    std::unique_ptr<velt::RenderTexture> target;
    std::unique_ptr<velt::RenderFramebuffer> framebuffer;
    RmlRenderInterface_Lumira ui_renderer;
    QuietSystem system;
    Rml::Context* library = nullptr;
    // Stays kNullContext until build_page creates the page's context.
    ContextId context = kNullContext;
    int elements = 0;

    Fixture()
    {
        render_interface = velt::createVulkanInterface();
        device = render_interface->createDevice("");
        queue = device->createCommandQueue(velt::RenderCommandListType::DIRECT);
        list = queue->createCommandList();
        fence = device->createCommandFence();
        // A single-mip B8G8R8A8 render target of kWidth by kHeight. It becomes the framebuffer's
        // only color attachment.
        target = device->createTexture(
            velt::RenderTextureDesc::Texture2D(kWidth, kHeight, 1, velt::RenderFormat::B8G8R8A8_UNORM, velt::RenderTextureFlag::RENDER_TARGET));
        const velt::RenderTexture* attachments[] = {target.get()};
        velt::RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        framebuffer = device->createFramebuffer(desc);
        // BENCH_UI_MAX_SAMPLES=1 measures the single-sampled path.
        const char* max_samples = std::getenv("BENCH_UI_MAX_SAMPLES");
        // Without BENCH_UI_MAX_SAMPLES the renderer is initialised with 8. Otherwise the parsed
        // value is passed on.
        ui_renderer.init(render_interface.get(), device.get(), max_samples ? uint32_t(std::atoi(max_samples)) : 8);

        programconfig::set_program_name("bench");
        // The system and render interfaces are set before Rml::Initialise, and fonts are loaded
        // before the context and page are built.
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(ui_renderer.get_rml_interface());
        Rml::Initialise();
        Rml::LoadFontFace("/usr/share/fonts/truetype/lato/Lato-Regular.ttf");
        Rml::LoadFontFace("/usr/share/fonts/truetype/lato/Lato-Bold.ttf");
        library = Rml::CreateContext("main", {kWidth, kHeight});
        set_library_context(library);
        build_page();
        // One submitted frame at construction. The first frame's work falls outside the timed
        // loops of both benchmarks.
        frame(0, true);
    }

    ~Fixture()
    {
        destroy_all_contexts();
        Rml::Shutdown();
        ui_renderer.reset();
    }

    void build_page()
    {
        context = create_context();
        context.get_document()->Show();
        // Element creation runs between open here and close after the rows.
        context.open();
        Element* page = div(context, context.get_root_element());
        page->set_display(Display::Flex);
        page->set_flex_direction(FlexDirection::Column);
        page->set_padding(16, Unit::Px);
        page->set_gap(8, Unit::Px);
        page->set_overflow_y(Overflow::Auto);
        page->set_height(100, Unit::Percent);
        page->set_font_family("Lato");
        page->set_color({242, 242, 242, 255});
        page->set_background_color(1u, -1);
        Style* hover = context.create_style();
        hover->set_background_color(2u, -1);
        // Each row adds 13 elements: row, labels, two labels, controls, three pills, toggle, knob,
        // help and tooltip with its child. That is 1300 over 100 rows, plus the page.
        for (int i = 0; i < 100; ++i) {
            Element* row = div(context, page);
            row->set_display(Display::Flex);
            row->set_align_items(AlignItems::Center);
            row->set_justify_content(JustifyContent::SpaceBetween);
            row->set_padding(8, Unit::Px);
            row->set_border_width(1, Unit::Px);
            row->set_border_color(56u, -1);
            row->set_border_radius(8, Unit::Px);
            row->add_style(hover, "hover");
            Element* labels = div(context, row);
            labels->set_flex(1, 1);
            context.create_element<Label>(labels, "Option " + std::to_string(i), LabelStyle::Normal);
            Label* description = context.create_element<Label>(labels, "What this option changes, in a sentence that wraps.", LabelStyle::Small);
            description->set_color(9u, -1);
            Element* controls = div(context, row);
            controls->set_display(Display::Flex);
            controls->set_gap(6, Unit::Px);
            for (const char* choice : {"Low", "Medium", "High"}) {
                Label* pill = context.create_element<Label>(controls, choice, LabelStyle::Small);
                pill->set_padding(4, Unit::Px);
                pill->set_border_radius(12, Unit::Px);
                pill->set_background_color(81u, -1);
            }
            Element* toggle = div(context, controls);
            toggle->set_width(40, Unit::Px);
            toggle->set_height(20, Unit::Px);
            toggle->set_border_radius(10, Unit::Px);
            toggle->set_background_color(16u, 255);
            Element* knob = div(context, toggle);
            knob->set_width(16, Unit::Px);
            knob->set_height(16, Unit::Px);
            knob->set_margin(2, Unit::Px);
            knob->set_border_radius(8, Unit::Px);
            knob->set_background_color(73u, -1);
            // A help marker with its hidden tooltip, as settings rows carry.
            Element* help = div(context, row);
            help->set_width(20, Unit::Px);
            help->set_height(20, Unit::Px);
            help->set_border_radius(10, Unit::Px);
            help->set_border_width(1, Unit::Px);
            help->set_border_color(57u, -1);
            Element* tooltip = div(context, help);
            tooltip->set_position(Position::Absolute);
            tooltip->hide();
            div(context, tooltip)->set_height(12, Unit::Px);
        }
        context.close();
        // Counts the whole document tree, including the document itself, for the elements counter.
        elements = count(context.get_document());
    }

    static int count(Rml::Element* e)
    {
        // Each node counts itself plus its descendants, so a leaf gives 1.
        int n = 1;
        for (int i = 0; i < e->GetNumChildren(); ++i)
            n += count(e->GetChild(i));
        return n;
    }

    // One UI frame: a mouse move, the context's update pass, layout and drawing recorded on the command list.
    void frame(int y, bool submit)
    {
        // The pointer moves at x 600 to the given y, so hover can change between rows from frame
        // to frame.
        library->ProcessMouseMove(600, y, 0);
        context.open();
        context.process_updates();
        context.close();
        list->begin();
        // The target is put into the color-write layout before it is bound and drawn to.
        velt::RenderTextureBarrier barrier{target.get(), velt::RenderTextureLayout::COLOR_WRITE};
        list->barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list->setFramebuffer(framebuffer.get());
        ui_renderer.start(list.get(), kWidth, kHeight);
        library->Update();
        library->Render();
        ui_renderer.end(list.get(), framebuffer.get());
        list->end();
        // Without submit, the frame is only recorded, so the CPU benchmark excludes GPU work. With
        // submit, the fence wait makes each iteration include the draw.
        if (submit) {
            const velt::RenderCommandList* lists[] = {list.get()};
            queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
            queue->waitForCommandFence(fence.get());
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void FrameWithMouseMoveCpu(benchmark::State& state)
{
    Fixture& f = fixture();
    int y = 0;
    for (auto _ : state)
        f.frame(100 + (y++ % 400), false);
    state.counters["elements"] = f.elements;
}

void FrameWithMouseMoveDrawnOnLavapipe(benchmark::State& state)
{
    Fixture& f = fixture();
    int y = 0;
    for (auto _ : state)
        f.frame(100 + (y++ % 400), true);
    // Reports the sample count the renderer ended up using, which depends on BENCH_UI_MAX_SAMPLES.
    state.counters["samples"] = f.ui_renderer.get_sample_count();
}

BENCHMARK(FrameWithMouseMoveCpu)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameWithMouseMoveDrawnOnLavapipe)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps any VK_ICD_FILENAMES already set in the environment.
    setenv("VK_ICD_FILENAMES", BENCH_UI_ICD, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
