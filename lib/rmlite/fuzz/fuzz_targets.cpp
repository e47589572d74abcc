#include "fuzz_targets.h"

#include <filesystem>
#include <string>

#include "rmlite/Core.h"

namespace rmlite_fuzz {

namespace {

class QuietSystem : public Rml::SystemInterface {
public:
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

// Accepts every draw and texture without doing anything.
class NullRenderer : public Rml::RenderInterface {
public:
    Rml::CompiledGeometryHandle CompileGeometry(std::span<const Rml::Vertex>, std::span<const int>) override { return ++next_; }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String&) override
    {
        dimensions = {4, 4};
        return ++next_;
    }
    Rml::TextureHandle GenerateTexture(std::span<const Rml::byte>, Rml::Vector2i) override { return ++next_; }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}

private:
    uintptr_t next_ = 0;
};

Rml::Context* context()
{
    static QuietSystem system;
    static NullRenderer renderer;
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
        const size_t colon = text.find(':');
        if (colon != std::string::npos)
            a->SetProperty(text.substr(0, colon), text.substr(colon + 1));
        a->SetPseudoClass("hover", true);
    }
    draw_and_close(document);
}

} // namespace rmlite_fuzz
