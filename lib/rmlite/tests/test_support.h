/*
 * Gives tests a logger with a hand-moved clock, a renderer that draws into memory, and a fixture
 * that wires both into the engine. SoftwareRenderer copies every geometry and texture it is handed
 * into maps keyed by one shared counter, so geometry and texture handles never repeat and never
 * equal 0. Tests read results through At, Rgba and the public counters. EngineTest sets both
 * interfaces before Initialise and clears them only after Shutdown. It loads the regular and bold
 * Sans faces and creates an 800×600 context matching the renderer's image.
 */
#pragma once
// Shared test pieces: a recording system interface, a software rasterising render interface
// and a fixture with the engine running and the DejaVu fonts loaded.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "rmlite/Core.h"

namespace rmlite_test {

// Only kSans is checked for existence in SetUp. The other paths are handed straight to the engine
// by tests.
inline const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* kSansOblique = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
inline const char* kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class RecordingSystem : public Rml::SystemInterface {
public:
    // A clock the test moves by hand.
    double GetElapsedTime() override { return elapsed; }
    // Keeps every message in arrival order along with its type.
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override
    {
        messages.push_back({type, message});
        return true;
    }
    // The number of recorded messages of exactly this type.
    int Count(Rml::Log::Type type) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.first == type;
        return n;
    }
    // A substring match over the messages of all types.
    bool Contains(const Rml::String& text) const
    {
        for (const auto& m : messages)
            if (m.second.find(text) != Rml::String::npos)
                return true;
        return false;
    }
    std::vector<std::pair<Rml::Log::Type, Rml::String>> messages;
    double elapsed = 0;
};

// Channels are in 0..1 and premultiplied by alpha once blended.
struct Pixel {
    float r, g, b, a;
};

// Draws indexed triangles into a premultiplied RGBA image, honouring scissor and transform.
class SoftwareRenderer : public Rml::RenderInterface {
public:
    // The image starts fully transparent black, one Pixel per position in row order.
    SoftwareRenderer(int width, int height) : width_(width), height_(height), pixels_(size_t(width * height), Pixel{0, 0, 0, 0}) {}

    Rml::CompiledGeometryHandle CompileGeometry(std::span<const Rml::Vertex> vertices, std::span<const int> indices) override
    {
        // The pre-increment makes the first handle 1. Vertex and index data are copied, so the
        // caller's spans need not outlive the call.
        geometries_[++next_] = {{vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}};
        ++compiled;
        return next_;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle handle, Rml::Vector2f translation, Rml::TextureHandle texture) override;
    // Counts every release call, including ones for unknown handles.
    void ReleaseGeometry(Rml::CompiledGeometryHandle handle) override
    {
        geometries_.erase(handle);
        ++released;
    }
    // The source is recorded even when it is not found. An unknown source returns 0 and leaves
    // dimensions untouched.
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String& source) override
    {
        loaded_sources.push_back(source);
        auto it = named_textures.find(source);
        if (it == named_textures.end())
            return 0;
        const Rml::TextureHandle h = ++next_;
        textures_[h] = it->second;
        dimensions = it->second.size;
        return h;
    }
    // The bytes are copied and stored as given, expected as four per texel in row order.
    Rml::TextureHandle GenerateTexture(std::span<const Rml::byte> source, Rml::Vector2i dimensions) override
    {
        const Rml::TextureHandle h = ++next_;
        textures_[h] = {dimensions, {source.begin(), source.end()}};
        ++generated;
        return h;
    }
    void ReleaseTexture(Rml::TextureHandle texture) override { textures_.erase(texture); }
    void EnableScissorRegion(bool enable) override { scissor_enabled_ = enable; }
    void SetScissorRegion(Rml::Rectanglei region) override { scissor_ = region; }
    // A null pointer removes the transform. Otherwise the matrix is copied, so the caller's matrix
    // may change later.
    void SetTransform(const Rml::Matrix4f* transform) override
    {
        ++transform_calls;
        transform_ = transform ? std::optional<Rml::Matrix4f>(*transform) : std::nullopt;
    }

    struct Texture {
        Rml::Vector2i size;
        std::vector<Rml::byte> rgba;
    };
    // Textures that LoadTexture finds by source.
    std::map<Rml::String, Texture> named_textures;
    std::vector<Rml::String> loaded_sources;
    int compiled = 0, released = 0, generated = 0, transform_calls = 0, draws = 0;

    // Reads row-major storage with no bounds check, so x must be in 0..Width()-1 and y in
    // 0..Height()-1.
    Pixel At(int x, int y) const { return pixels_[size_t(y * width_ + x)]; }
    void Clear() { std::fill(pixels_.begin(), pixels_.end(), Pixel{0, 0, 0, 0}); }
    int live_geometries() const { return int(geometries_.size()); }
    // Writes the image as a binary PPM over black (for looking at failures).
    void SavePpm(const std::string& path) const;
    // RGBA8 images in the PAM format (premultiplied, as drawn).
    bool SavePam(const std::string& path) const;
    // Static so a test can compare against a saved image without a renderer of matching size.
    static bool LoadPam(const std::string& path, int& width, int& height, std::vector<Rml::byte>& rgba);
    std::vector<Rml::byte> Rgba() const;
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    struct Geometry {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
    };
    int width_, height_;
    std::vector<Pixel> pixels_;
    std::map<uintptr_t, Geometry> geometries_;
    std::map<uintptr_t, Texture> textures_;
    // One counter serves both maps, so a texture handle never equals a live geometry handle.
    uintptr_t next_ = 0;
    bool scissor_enabled_ = false;
    Rml::Rectanglei scissor_;
    std::optional<Rml::Matrix4f> transform_;
};

class EngineTest : public ::testing::Test {
protected:
    // The interfaces must be set before Initialise. A failed assertion ends SetUp early, leaving
    // context null.
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kSans)) << "install fonts-dejavu-core";
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(&renderer);
        ASSERT_TRUE(Rml::Initialise());
        ASSERT_TRUE(Rml::LoadFontFace(kSans));
        ASSERT_TRUE(Rml::LoadFontFace(kSansBold));
        context = Rml::CreateContext("main", {800, 600});
        ASSERT_NE(context, nullptr);
    }
    // Shutdown runs while the interfaces are still set; only then are they cleared.
    void TearDown() override
    {
        Rml::Shutdown();
        Rml::SetSystemInterface(nullptr);
        Rml::SetRenderInterface(nullptr);
    }
    // Loads a document with a style sheet and body content, shows it and updates the context.
    Rml::ElementDocument* Load(const std::string& rcss, const std::string& body, const std::string& body_attributes = "")
    {
        // The default body font comes before the test's rules, so those rules can override it.
        const std::string rml = "<rml><head><style>body { font-family: DejaVu Sans; font-size: 16px; }\n" + rcss +
                                "</style></head><body " + body_attributes + ">" + body + "</body></rml>";
        Rml::ElementDocument* doc = context->LoadDocumentFromMemory(rml);
        // A failed load still updates the context and returns null, so callers must check the
        // result.
        if (doc)
            doc->Show();
        context->Update();
        return doc;
    }
    RecordingSystem system;
    SoftwareRenderer renderer{800, 600};
    Rml::Context* context = nullptr;
};

} // namespace rmlite_test
