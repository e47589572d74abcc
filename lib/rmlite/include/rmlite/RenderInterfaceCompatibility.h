/*
 * An older-style drawing interface in which vertices and indices arrive as raw arrays with every
 * draw, compilation is optional and texture calls report success through a bool. Subclasses must
 * implement the drawing and scissor calls, and may override the rest. Each instance owns a
 * RenderInterfaceAdapter and cannot be copied, so an adapter is never shared between instances.
 */
#pragma once
// The immediate-mode render interface: vertices and indices handed over at each draw.

#include "RenderInterface.h"

namespace Rml {

class RenderInterfaceAdapter;

class RenderInterfaceCompatibility {
public:
    RenderInterfaceCompatibility();
    virtual ~RenderInterfaceCompatibility();
    RenderInterfaceCompatibility(const RenderInterfaceCompatibility&) = delete;
    RenderInterfaceCompatibility& operator=(const RenderInterfaceCompatibility&) = delete;

    virtual void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices, TextureHandle texture,
        const Vector2f& translation) = 0;
    // 0 declines compilation; the geometry then goes through RenderGeometry each time.
    virtual CompiledGeometryHandle CompileGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
        TextureHandle texture);
    virtual void RenderCompiledGeometry(CompiledGeometryHandle geometry, const Vector2f& translation);
    virtual void ReleaseCompiledGeometry(CompiledGeometryHandle geometry);

    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;

    // Success comes back as the return value, and the loaded handle comes back through
    // texture_handle.
    virtual bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions, const String& source);
    virtual bool GenerateTexture(TextureHandle& texture_handle, const byte* source, const Vector2i& source_dimensions);
    virtual void ReleaseTexture(TextureHandle texture);
    virtual void SetTransform(const Matrix4f* transform);

    // The interface to install with Rml::SetRenderInterface.
    RenderInterface* GetAdaptedInterface();

private:
    // Held by unique pointer. Because copying is deleted, each instance keeps exactly one adapter
    // of its own.
    UniquePtr<RenderInterfaceAdapter> adapter_;
};

} // namespace Rml
