#pragma once
// The drawing interface the engine calls to put its geometry on screen.

#include <span>
#include "Matrix4.h"
#include "Types.h"

namespace Rml {

class RenderInterface {
public:
    virtual ~RenderInterface() = default;

    virtual CompiledGeometryHandle CompileGeometry(std::span<const Vertex> vertices, std::span<const int> indices) = 0;
    virtual void RenderGeometry(CompiledGeometryHandle geometry, Vector2f translation, TextureHandle texture) = 0;
    virtual void ReleaseGeometry(CompiledGeometryHandle geometry) = 0;

    // 0 when the texture could not be loaded.
    virtual TextureHandle LoadTexture(Vector2i& texture_dimensions, const String& source) = 0;
    // Tightly packed premultiplied RGBA8, first row at texture coordinate v = 0.
    virtual TextureHandle GenerateTexture(std::span<const byte> source, Vector2i source_dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;

    virtual void EnableScissorRegion(bool enable) = 0;
    // Window pixels, origin at the context's top-left.
    virtual void SetScissorRegion(Rectanglei region) = 0;

    // nullptr means identity.
    virtual void SetTransform(const Matrix4f* transform);
};

} // namespace Rml
