/*
 * Minimal system and render interfaces that accept every call and draw nothing, so the engine can
 * run under fuzzing and benchmarks without a window. QuietSystem swallows every log message.
 * NullRenderer hands out increasing handles and keeps a running tally of compiled vertices.
 */
#pragma once
// Interfaces that accept everything and do nothing, for fuzzing and benchmarks.

#include "rmlite/RenderInterface.h"
#include "rmlite/SystemInterface.h"

namespace rmlite_testing {

class QuietSystem : public Rml::SystemInterface {
public:
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

class NullRenderer : public Rml::RenderInterface {
public:
    Rml::CompiledGeometryHandle CompileGeometry(std::span<const Rml::Vertex> v, std::span<const int>) override
    {
        // Running total over every compile, never lowered by releases, so a benchmark can read how
        // much geometry was built.
        vertices += v.size();
        return ++next_;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    // Every source loads as a 16 × 16 texture.
    Rml::TextureHandle LoadTexture(Rml::Vector2i& dimensions, const Rml::String&) override
    {
        dimensions = {16, 16};
        return ++next_;
    }
    Rml::TextureHandle GenerateTexture(std::span<const Rml::byte>, Rml::Vector2i) override { return ++next_; }
    void ReleaseTexture(Rml::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}
    size_t vertices = 0;

private:
    // Geometry and texture handles share this one counter and it is pre-incremented, so the first
    // handle is 1, none is 0, and no two handles repeat unless the counter wraps.
    uintptr_t next_ = 0;
};

} // namespace rmlite_testing
