#pragma once
// Fonts through FreeType, shaping through HarfBuzz, glyphs packed into atlas textures.

#include <map>
#include "rmlite/StyleTypes.h"
#include "rmlite/Types.h"

namespace Rml {

class FontFile;
class RenderInterface;

struct ShapedGlyph {
    const class FontFace* face; // face whose atlas holds the glyph (a fallback for missing glyphs)
    unsigned glyph_index;
    float x; // pen position of the glyph's origin relative to the string start
    float y_offset;
};

struct GlyphImage {
    int page = -1;
    Vector2i atlas_position, size;
    Vector2i bearing; // left and top of the bitmap relative to the pen on the baseline
};

// One font file at one pixel size.
class FontFace {
public:
    FontFace(FontFile* file, float size);
    ~FontFace();

    float GetSize() const { return size_; }
    float GetAscent() const { return ascent_; }
    float GetDescent() const { return descent_; }
    float GetLineHeight() const { return line_height_; }
    // Underline offset below the baseline and its thickness, in pixels.
    float GetUnderlinePosition() const { return underline_position_; }
    float GetUnderlineThickness() const { return underline_thickness_; }
    bool HasCharacter(char32_t c) const;

    // Shapes text (with fallback faces for missing characters); returns the advance width.
    float Shape(const String& text, float letter_spacing, Vector<ShapedGlyph>* glyphs) const;
    // Rasterises the glyph into this face's atlas on first use.
    const GlyphImage* GetGlyph(unsigned glyph_index) const;
    // The atlas page as a texture of the render interface (generated again after new glyphs).
    TextureHandle GetPageTexture(int page, RenderInterface* render_interface, Vector2i& page_size) const;
    void ReleaseTextures();
    void ClearShapingCache() const { shaped_.clear(); }
    int GetPageSize(int page) const { return page >= 0 && size_t(page) < pages_.size() ? pages_[size_t(page)].size : 0; }

private:
    struct Page {
        Vector<byte> pixels;
        int size = 0;
        int shelf_x = 0, shelf_y = 0, shelf_height = 0;
        TextureHandle texture = 0;
        RenderInterface* texture_owner = nullptr;
        bool dirty = true;
    };
    float ShapeUncached(const String& text, float letter_spacing, Vector<ShapedGlyph>* glyphs) const;
    float ShapeRun(const FontFace* face, const String& text, size_t begin, size_t end, float pen, float letter_spacing,
        Vector<ShapedGlyph>* glyphs) const;

    struct ShapedText {
        float width;
        Vector<ShapedGlyph> glyphs;
    };
    // Shaping results by text and letter spacing; cleared when it grows past a bound.
    mutable UnorderedMap<String, ShapedText> shaped_;

    FontFile* file_;
    float size_;
    float ascent_ = 0, descent_ = 0, line_height_ = 0;
    float underline_position_ = 0, underline_thickness_ = 1;
    void* hb_font_ = nullptr;
    mutable std::map<unsigned, GlyphImage> glyphs_;
    mutable Vector<Page> pages_;
};

class FontEngine {
public:
    FontEngine();
    ~FontEngine();

    bool LoadFontFace(const String& path, bool fallback_face, Style::FontWeight weight, int face_index);
    // Best face for family, style and weight at a pixel size; null when no face of the family is loaded.
    const FontFace* GetFace(const String& family, Style::FontStyle style, Style::FontWeight weight, float size);
    // Fallback faces at a size, in load order.
    Vector<const FontFace*> GetFallbacks(float size);
    void ReleaseTextures();

private:
    const FontFace* Sized(FontFile* file, float size);
    void* library_ = nullptr;
    Vector<UniquePtr<FontFile>> files_;
    Vector<FontFile*> fallbacks_;
    std::map<std::pair<FontFile*, int>, UniquePtr<FontFace>> sized_;
};

FontEngine& font_engine();

} // namespace Rml
