/*
 * Adapts an older immediate-mode rendering API, RenderInterfaceCompatibility, to the
 * RenderInterface that takes spans and handles. Each compatibility object builds its own adapter
 * in its constructor, holds it in a unique_ptr, and hands it out through GetAdaptedInterface; the
 * adapter keeps a reference back to its owner. The adapter's CompileGeometry only copies vertices
 * and indices into a heap Geometry. The legacy compile runs lazily the first time the geometry is
 * rendered with a given texture, and its result is cached per texture until ReleaseGeometry. The
 * legacy defaults either do nothing or report failure, so the adapter falls back to uncompiled
 * RenderGeometry calls.
 */
#include "rmlite/RenderInterface.h"

#include "rmlite/RenderInterfaceCompatibility.h"

namespace Rml {

// The default implementation ignores transforms.
void RenderInterface::SetTransform(const Matrix4f*) {}

// Drives an immediate-mode render interface through the compiled-geometry interface.
class RenderInterfaceAdapter : public RenderInterface {
public:
    explicit RenderInterfaceAdapter(RenderInterfaceCompatibility& legacy) : legacy_(legacy) {}

    CompiledGeometryHandle CompileGeometry(std::span<const Vertex> vertices, std::span<const int> indices) override
    {
        // The returned handle is the Geometry pointer itself; it stays owned by the adapter until
        // ReleaseGeometry deletes it.
        auto* g = new Geometry{{vertices.begin(), vertices.end()}, {indices.begin(), indices.end()}, {}};
        return reinterpret_cast<CompiledGeometryHandle>(g);
    }

    void RenderGeometry(CompiledGeometryHandle handle, Vector2f translation, TextureHandle texture) override
    {
        auto* g = reinterpret_cast<Geometry*>(handle);
        if (!g)
            return;
        // Compiled results are kept per texture, because the legacy compile takes the texture as
        // an argument.
        auto it = g->compiled.find(texture);
        if (it == g->compiled.end())
            it = g->compiled
                     .emplace(texture, legacy_.CompileGeometry(g->vertices.data(), int(g->vertices.size()),
                                           g->indices.data(), int(g->indices.size()), texture))
                     .first;
        // A legacy compile result of 0 is cached as well, so that geometry is drawn uncompiled on
        // every call and compilation is not retried.
        if (it->second)
            legacy_.RenderCompiledGeometry(it->second, translation);
        else
            legacy_.RenderGeometry(g->vertices.data(), int(g->vertices.size()), g->indices.data(), int(g->indices.size()),
                texture, translation);
    }

    void ReleaseGeometry(CompiledGeometryHandle handle) override
    {
        auto* g = reinterpret_cast<Geometry*>(handle);
        if (!g)
            return;
        // Only nonzero cached handles are passed to the legacy release.
        for (const auto& [texture, compiled] : g->compiled)
            if (compiled)
                legacy_.ReleaseCompiledGeometry(compiled);
        delete g;
    }

    TextureHandle LoadTexture(Vector2i& dimensions, const String& source) override
    {
        TextureHandle handle = 0;
        // Returns 0 when the legacy load reports failure, whatever it wrote to handle.
        return legacy_.LoadTexture(handle, dimensions, source) ? handle : 0;
    }

    TextureHandle GenerateTexture(std::span<const byte> source, Vector2i dimensions) override
    {
        TextureHandle handle = 0;
        return legacy_.GenerateTexture(handle, source.data(), dimensions) ? handle : 0;
    }

    void ReleaseTexture(TextureHandle texture) override { legacy_.ReleaseTexture(texture); }
    void EnableScissorRegion(bool enable) override { legacy_.EnableScissorRegion(enable); }
    // Converts the rectangle into the legacy left, top, width and height arguments.
    void SetScissorRegion(Rectanglei r) override { legacy_.SetScissorRegion(r.Left(), r.Top(), r.Width(), r.Height()); }
    void SetTransform(const Matrix4f* transform) override { legacy_.SetTransform(transform); }

private:
    struct Geometry {
        Vector<Vertex> vertices;
        Vector<int> indices;
        UnorderedMap<TextureHandle, CompiledGeometryHandle> compiled;
    };
    // The reference stays valid because the referenced object owns the adapter through adapter_.
    RenderInterfaceCompatibility& legacy_;
};

// *this is handed over while construction is still running; the adapter's constructor only stores
// the reference.
RenderInterfaceCompatibility::RenderInterfaceCompatibility() : adapter_(std::make_unique<RenderInterfaceAdapter>(*this)) {}
RenderInterfaceCompatibility::~RenderInterfaceCompatibility() = default;

// Returning 0 here tells the adapter that nothing was compiled, so it falls back to
// RenderGeometry.
CompiledGeometryHandle RenderInterfaceCompatibility::CompileGeometry(Vertex*, int, int*, int, TextureHandle) { return 0; }
void RenderInterfaceCompatibility::RenderCompiledGeometry(CompiledGeometryHandle, const Vector2f&) {}
void RenderInterfaceCompatibility::ReleaseCompiledGeometry(CompiledGeometryHandle) {}
bool RenderInterfaceCompatibility::LoadTexture(TextureHandle&, Vector2i&, const String&) { return false; }
bool RenderInterfaceCompatibility::GenerateTexture(TextureHandle&, const byte*, const Vector2i&) { return false; }
void RenderInterfaceCompatibility::ReleaseTexture(TextureHandle) {}
void RenderInterfaceCompatibility::SetTransform(const Matrix4f*) {}
RenderInterface* RenderInterfaceCompatibility::GetAdaptedInterface() { return adapter_.get(); }

} // namespace Rml
