/*
 * Rasterises the engine's compiled triangles into a float RGBA image for tests, and moves that
 * image to and from files. RenderGeometry finds a geometry and an optional texture by handle. It
 * clips to the image and any scissor rectangle, then moves each vertex by the translation and then
 * by the transform. For each covered pixel it interpolates the colour and texture coordinate by
 * barycentric weights, multiplies by the nearest texel, and blends the result in premultiplied
 * "over" mode. Rgba, SavePpm and SavePam turn the floats into bytes, and LoadPam reads the PAM
 * form back.
 */
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace rmlite_test {

void SoftwareRenderer::RenderGeometry(Rml::CompiledGeometryHandle handle, Rml::Vector2f translation, Rml::TextureHandle texture)
{
    // An unknown handle draws nothing and does not count as a draw.
    auto git = geometries_.find(handle);
    if (git == geometries_.end())
        return;
    ++draws;
    const Geometry& g = git->second;
    const Texture* tex = nullptr;
    // Handle 0 or an unknown texture leaves the triangle untextured, coloured by its vertices
    // alone.
    if (texture) {
        auto tit = textures_.find(texture);
        if (tit != textures_.end())
            tex = &tit->second;
    }
    // The right and bottom bounds are exclusive. The scissor can only shrink the image rectangle.
    int clip_x0 = 0, clip_y0 = 0, clip_x1 = width_, clip_y1 = height_;
    if (scissor_enabled_) {
        clip_x0 = std::max(clip_x0, scissor_.Left());
        clip_y0 = std::max(clip_y0, scissor_.Top());
        clip_x1 = std::min(clip_x1, scissor_.Right());
        clip_y1 = std::min(clip_y1, scissor_.Bottom());
    }
    // Indices are read three at a time, so a trailing group of one or two is ignored.
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        const Rml::Vertex* v[3];
        Rml::Vector2f p[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = &g.vertices[size_t(g.indices[t + size_t(k)])];
            // The translation is added first and the transform is applied to the moved point.
            p[k] = v[k]->position + translation;
            if (transform_)
                p[k] = transform_->TransformPoint(p[k]);
        }
        // Twice the signed area, whose sign follows the winding. Dividing the edge functions by it
        // makes the weights positive inside for either winding. For (0,0),(4,0),(0,4) it is 16.
        const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        // Degenerate triangles are skipped so the weights never divide by a near-zero area.
        if (std::fabs(area) < 1e-6f)
            continue;
        // The bounding box is widened to whole pixels and clipped. For x from 0.3 to 4.7 it gives
        // columns 0 to 4 (x1 = 5, exclusive).
        const int x0 = std::max(clip_x0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(clip_x1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(clip_y0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(clip_y1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Sampling slightly off the pixel centre keeps samples off shared triangle edges.
                const float px = float(x) + 0.5f + 1.f / 1024.f, py = float(y) + 0.5f + 3.f / 1024.f;
                float w[3];
                for (int k = 0; k < 3; ++k) {
                    const Rml::Vector2f& a = p[(k + 1) % 3];
                    const Rml::Vector2f& b = p[(k + 2) % 3];
                    // w[k] is the weight of vertex k, the sub-area opposite it over the full area.
                    // For the triangle above and sample (1,1) this gives 0.5, 0.25 and 0.25.
                    w[k] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
                }
                // A weight of exactly zero still counts as inside, so the sample offset above
                // decides which triangle owns a shared edge.
                if (w[0] < 0 || w[1] < 0 || w[2] < 0)
                    continue;
                float c[4] = {0, 0, 0, 0};
                float uv[2] = {0, 0};
                for (int k = 0; k < 3; ++k) {
                    c[0] += w[k] * v[k]->colour.red;
                    c[1] += w[k] * v[k]->colour.green;
                    c[2] += w[k] * v[k]->colour.blue;
                    c[3] += w[k] * v[k]->colour.alpha;
                    uv[0] += w[k] * v[k]->tex_coord.x;
                    uv[1] += w[k] * v[k]->tex_coord.y;
                }
                // Byte channels, alpha included, are scaled to 0..1.
                for (float& ch : c)
                    ch /= 255.f;
                if (tex && tex->size.x > 0 && tex->size.y > 0) {
                    // Nearest-texel lookup. With a width of 20, u = 1.0 gives 20, which is clamped
                    // to texel 19. Negative u truncates and clamps to 0.
                    const int tx = std::clamp(int(uv[0] * float(tex->size.x)), 0, tex->size.x - 1);
                    const int ty = std::clamp(int(uv[1] * float(tex->size.y)), 0, tex->size.y - 1);
                    const Rml::byte* texel = &tex->rgba[size_t(ty * tex->size.x + tx) * 4];
                    // All four channels are multiplied, so texel alpha also scales the colour.
                    for (int k = 0; k < 4; ++k)
                        c[k] *= float(texel[k]) / 255.f;
                }
                Pixel& d = pixels_[size_t(y * width_ + x)];
                const float inv = 1.f - c[3];
                // Premultiplied source-over: destination = source + destination × (1 − source
                // alpha).
                d = {c[0] + d.r * inv, c[1] + d.g * inv, c[2] + d.b * inv, c[3] + d.a * inv};
            }
    }
}

// Drops alpha. Because the image starts at transparent black, the premultiplied colour is what it
// looks like over black.
void SoftwareRenderer::SavePpm(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << " " << height_ << "\n255\n";
    for (const Pixel& p : pixels_) {
        const unsigned char rgb[3] = {(unsigned char)std::lround(std::clamp(p.r, 0.f, 1.f) * 255),
            (unsigned char)std::lround(std::clamp(p.g, 0.f, 1.f) * 255), (unsigned char)std::lround(std::clamp(p.b, 0.f, 1.f) * 255)};
        out.write(reinterpret_cast<const char*>(rgb), 3);
    }
}

// Clamps each channel to 0..1 and rounds it, so 0.5 becomes 128. The values stay premultiplied,
// four bytes per pixel in row order.
std::vector<Rml::byte> SoftwareRenderer::Rgba() const
{
    std::vector<Rml::byte> out;
    out.reserve(pixels_.size() * 4);
    for (const Pixel& p : pixels_)
        for (float c : {p.r, p.g, p.b, p.a})
            out.push_back(Rml::byte(std::lround(std::clamp(c, 0.f, 1.f) * 255)));
    return out;
}

bool SoftwareRenderer::SavePam(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << width_ << "\nHEIGHT " << height_ << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    const std::vector<Rml::byte> rgba = Rgba();
    out.write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size()));
    // False when any header or pixel write failed.
    return bool(out);
}

// Reads only the WIDTH and HEIGHT tokens. Every other header token, including DEPTH, is skipped,
// and four bytes per pixel are assumed.
bool SoftwareRenderer::LoadPam(const std::string& path, int& width, int& height, std::vector<Rml::byte>& rgba)
{
    std::ifstream in(path, std::ios::binary);
    std::string token;
    width = height = 0;
    if (!(in >> token) || token != "P7")
        return false;
    while (in >> token && token != "ENDHDR") {
        if (token == "WIDTH")
            in >> width;
        else if (token == "HEIGHT")
            in >> height;
    }
    // Consumes the single newline after ENDHDR so the binary data starts on the first pixel.
    in.get();
    // Rejects a missing or oversized header before allocating the buffer.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    in.read(reinterpret_cast<char*>(rgba.data()), std::streamsize(rgba.size()));
    // False when the file holds fewer pixel bytes than the header promises.
    return bool(in);
}

} // namespace rmlite_test
