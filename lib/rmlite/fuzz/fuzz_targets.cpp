/*
 * Feeds fuzzer bytes to the engine as RML or RCSS, using one context that is made on first use and
 * shared by every later input. Its setup installs quiet system and null render interfaces,
 * initialises the engine, and loads a font only if the file exists. draw_and_close then shows,
 * updates, renders and closes each loaded document.
 */
#include "fuzz_targets.h"

#include <filesystem>
#include <string>

#include "null_interfaces.h"
#include "rmlite/Core.h"

namespace rmlite_fuzz {

namespace {

Rml::Context* context()
{
    static rmlite_testing::QuietSystem system;
    static rmlite_testing::NullRenderer renderer;
    static Rml::Context* instance = [] {
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(&renderer);
        Rml::Initialise();
        const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (std::filesystem::exists(font))
            Rml::LoadFontFace(font);
        return Rml::CreateContext("fuzz", {640, 480});
    }();
    return instance;
}

void draw_and_close(Rml::ElementDocument* document)
{
    Rml::Context* c = context();
    if (!document)
        return;
    document->Show();
    c->Update();
    c->Render();
    document->Close();
    c->Update();
}

} // namespace

void run_rml(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Rml::ElementDocument* document = context()->LoadDocumentFromMemory(text, "fuzz.rml");
    // The same bytes are also set as the first child's inner RML, a second path through the
    // parser.
    if (document && document->GetNumChildren() > 0)
        document->GetChild(0)->SetInnerRML(text);
    draw_and_close(document);
}

void run_rcss(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Rml::ElementDocument* document = context()->LoadDocumentFromMemory(
        "<rml><body><div id='a' class='x y'>text <span>more</span><p>para</p></div>"
        "<div style='display: flex'><div/><div/></div><img src='i.png'/></body></rml>",
        "fuzz.rml");
    if (!document)
        return;
    document->SetStyleSheetContainer(Rml::Factory::InstanceStyleSheetString(text));
    if (Rml::Element* a = document->GetElementById("a")) {
        // Text before the first colon names a property of element a and the rest is its value, so
        // 'color:red' sets color to red.
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
            a->SetProperty(text.substr(0, colon), text.substr(colon + 1));
        a->SetPseudoClass("hover", true);
    }
    draw_and_close(document);
}

} // namespace rmlite_fuzz
