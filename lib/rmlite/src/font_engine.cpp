/*
 * Loads font files with FreeType, shapes text with HarfBuzz and rasterizes glyphs into texture
 * atlas pages. FontEngine owns each FontFile and one FontFace per file and quarter-pixel size.
 * GetFace picks the file whose family matches, preferring the requested style and then the nearest
 * weight. A FontFace shapes strings, splitting them into runs given to fallback faces for
 * characters it lacks, and caches results per text and letter spacing. Glyph bitmaps are packed on
 * shelves in RGBA pages that are uploaded lazily and uploaded again after new glyphs arrive. All
 * sizes of a file share one FT_Face, so shaping and rasterizing set the char size first.
 */
#include "font_engine.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include "core_state.h"
#include "rmlite/Log.h"
#include "rmlite/RenderInterface.h"
#include "rmlite/StringUtilities.h"

namespace Rml {

// data holds the bytes that FT_New_Memory_Face reads from, so it must live as long as face. The
// destructor frees the face before data is destroyed.
class FontFile {
public:
    Vector<byte> data;
    FT_Face face = nullptr;
    String family; // lower case
    Style::FontStyle style = Style::FontStyle::Normal;
    int weight = 400;
    bool fallback = false;
    ~FontFile()
    {
        if (face)
            FT_Done_Face(face);
    }
};

namespace {

// Atlas pages start at 512x512 and double as needed for large glyphs.
constexpr int kMinPageSize = 512;
// The shaping cache is emptied entirely once it holds this many strings.
constexpr size_t kMaxShapedEntries = 8192;
// Larger sizes draw at this size; atlas pages stay within a few tens of megabytes.
constexpr float kMaxFontSize = 1000.f;

// Sizes are cached at quarter-pixel steps.
int size_key(float size) { return int(std::lround(size * 4.f)); }

} // namespace

FontFace::FontFace(FontFile* file, float size) : file_(file), size_(size)
{
    // Metrics come from a sized FreeType face; each sized face keeps its own FT_Size object.
    FT_Set_Char_Size(file->face, 0, FT_F26Dot6(std::lround(size * 64.f)), 72, 72);
    // The char size is in 26.6 fixed point at 72 dpi, so one unit of size is one pixel. Metrics
    // come back in 26.6 and are divided by 64, and descent is made positive.
    const FT_Size_Metrics& m = file->face->size->metrics;
    ascent_ = float(m.ascender) / 64.f;
    descent_ = -float(m.descender) / 64.f;
    line_height_ = float(m.height) / 64.f;
    // Underline metrics are in font units, so they are scaled by size over units_per_EM. The
    // position is negated because FreeType measures upward while these offsets grow downward, and
    // thickness is at least one pixel. With no units_per_EM, both keep their initial values.
    if (file->face->units_per_EM > 0) {
        const float scale = size / float(file->face->units_per_EM);
        underline_position_ = -float(file->face->underline_position) * scale;
        underline_thickness_ = std::max(1.f, float(file->face->underline_thickness) * scale);
    }
    // The HarfBuzz font holds its own reference to the FreeType face and shapes without hinting,
    // matching the unhinted glyph bitmaps.
    hb_font_ = hb_ft_font_create_referenced(file->face);
    hb_ft_font_set_load_flags(static_cast<hb_font_t*>(hb_font_), FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
}

FontFace::~FontFace()
{
    ReleaseTextures();
    hb_font_destroy(static_cast<hb_font_t*>(hb_font_));
}

// Glyph index 0 means the selected charmap has no glyph for c.
bool FontFace::HasCharacter(char32_t c) const { return FT_Get_Char_Index(file_->face, FT_ULong(c)) != 0; }

float FontFace::ShapeRun(const FontFace* face, const String& text, size_t begin, size_t end, float pen,
    float letter_spacing, Vector<ShapedGlyph>* glyphs) const
{
    // The FT_Face is shared by every size of a file, so its size is set again and HarfBuzz is told
    // before shaping.
    FT_Set_Char_Size(face->file_->face, 0, FT_F26Dot6(std::lround(face->size_ * 64.f)), 72, 72);
    hb_ft_font_changed(static_cast<hb_font_t*>(face->hb_font_));
    hb_buffer_t* buffer = hb_buffer_create();
    // Only the byte range [begin, end) is shaped, and HarfBuzz guesses script, direction and
    // language from it.
    hb_buffer_add_utf8(buffer, text.data() + begin, int(end - begin), 0, int(end - begin));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(static_cast<hb_font_t*>(face->hb_font_), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
        // Positions are 26.6 values. Each glyph sits at the pen plus its offset, and the pen moves
        // by its advance.
        if (glyphs)
            glyphs->push_back({face, info[i].codepoint, pen + float(pos[i].x_offset) / 64.f, float(pos[i].y_offset) / 64.f});
        pen += float(pos[i].x_advance) / 64.f;
        // Letter spacing goes after every character, i.e. at each new cluster.
        if (i + 1 == count || info[i + 1].cluster != info[i].cluster)
            pen += letter_spacing;
    }
    hb_buffer_destroy(buffer);
    // The pen is returned so the next run continues where this one ends.
    return pen;
}

float FontFace::Shape(const String& text, float letter_spacing, Vector<ShapedGlyph>* glyphs) const
{
    // The key is the text followed by the raw bytes of letter_spacing, so the same text at
    // different spacings is cached separately.
    String key = text;
    key.append(reinterpret_cast<const char*>(&letter_spacing), sizeof letter_spacing);
    auto it = shaped_.find(key);
    if (it == shaped_.end()) {
        // At the limit the whole cache is dropped rather than single entries.
        if (shaped_.size() >= kMaxShapedEntries)
            shaped_.clear();
        ShapedText entry;
        entry.width = ShapeUncached(text, letter_spacing, &entry.glyphs);
        it = shaped_.emplace(std::move(key), std::move(entry)).first;
    }
    // Cached glyphs are appended to the caller's vector rather than replacing it. Passing null
    // only measures.
    if (glyphs)
        glyphs->insert(glyphs->end(), it->second.glyphs.begin(), it->second.glyphs.end());
    return it->second.width;
}

float FontFace::ShapeUncached(const String& text, float letter_spacing, Vector<ShapedGlyph>* glyphs) const
{
    // A character goes to this face when it has it, otherwise to the first fallback of the same
    // size that does. Characters no face has stay with this face.
    const Vector<const FontFace*> fallbacks = font_engine().GetFallbacks(size_);
    float pen = 0;
    size_t run_begin = 0;
    const FontFace* run_face = nullptr;
    size_t i = 0;
    while (i < text.size()) {
        const size_t at = i;
        const char32_t c = StringUtilities::DecodeUtf8(text, i);
        const FontFace* face = this;
        if (!HasCharacter(c))
            for (const FontFace* f : fallbacks)
                if (f->HasCharacter(c)) {
                    face = f;
                    break;
                }
        // A run ends when the chosen face changes. For example, for "a" followed by a character
        // only a fallback has, "a" is shaped by this face and the rest by the fallback, with the
        // pen carried across.
        if (run_face && face != run_face) {
            pen = ShapeRun(run_face, text, run_begin, at, pen, letter_spacing, glyphs);
            run_begin = at;
        }
        run_face = face;
    }
    // run_face is null only for empty text, which yields width 0.
    if (run_face)
        pen = ShapeRun(run_face, text, run_begin, text.size(), pen, letter_spacing, glyphs);
    return pen;
}

const GlyphImage* FontFace::GetGlyph(unsigned glyph_index) const
{
    // Each glyph index is rasterized at most once. Glyphs that fail or are not gray are cached
    // too, with the image's default values.
    auto it = glyphs_.find(glyph_index);
    if (it != glyphs_.end())
        return &it->second;
    GlyphImage image;
    FT_Face ft = file_->face;
    FT_Set_Char_Size(ft, 0, FT_F26Dot6(std::lround(size_ * 64.f)), 72, 72);
    if (FT_Load_Glyph(ft, glyph_index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0 &&
        ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& bm = ft->glyph->bitmap;
        image.size = {int(bm.width), int(bm.rows)};
        image.bearing = {ft->glyph->bitmap_left, ft->glyph->bitmap_top};
        if (bm.width > 0 && bm.rows > 0) {
            const int w = int(bm.width) + 1, h = int(bm.rows) + 1; // one pixel of padding against bleeding
            Page* page = pages_.empty() ? nullptr : &pages_.back();
            // Shelf packing: glyphs fill a shelf left to right. One too wide for the rest of the
            // shelf starts a new shelf below the tallest glyph placed on the current one.
            if (page && page->shelf_x + w > page->size) {
                page->shelf_x = 0;
                page->shelf_y += page->shelf_height;
                page->shelf_height = 0;
            }
            // When the shelf would pass the page bottom, or no page exists yet, a new page starts.
            // Only the last page is ever written to.
            if (!page || page->shelf_y + h > page->size) {
                Page fresh;
                fresh.size = kMinPageSize;
                // The page doubles from 512 until it is at least twice the larger padded side,
                // e.g. a 300-pixel-wide glyph (301 padded) gives 1024.
                while (fresh.size < 2 * std::max(w, h))
                    fresh.size *= 2;
                fresh.pixels.assign(size_t(fresh.size) * size_t(fresh.size) * 4, 0);
                pages_.push_back(std::move(fresh));
                page = &pages_.back();
            }
            // The glyph always lands on the last page, whose index is recorded along with the
            // glyph's top-left corner there.
            image.page = int(pages_.size()) - 1;
            image.atlas_position = {page->shelf_x, page->shelf_y};
            for (unsigned y = 0; y < bm.rows; ++y)
                for (unsigned x = 0; x < bm.width; ++x) {
                    // Coverage rows are pitch bytes apart in FreeType's buffer, and the padding
                    // pixels stay zero.
                    const byte a = bm.buffer[int(y) * bm.pitch + int(x)];
                    byte* px = &page->pixels[(size_t(page->shelf_y + int(y)) * size_t(page->size) + size_t(page->shelf_x) + x) * 4];
                    px[0] = px[1] = px[2] = px[3] = a; // premultiplied white
                }
            page->shelf_x += w;
            page->shelf_height = std::max(page->shelf_height, h);
            // Marks the page for upload by GetPageTexture.
            page->dirty = true;
        }
    }
    return &glyphs_.emplace(glyph_index, image).first->second;
}

TextureHandle FontFace::GetPageTexture(int index, RenderInterface* render_interface, Vector2i& page_size) const
{
    // A bad index or a missing render interface gives 0 and leaves page_size untouched.
    if (index < 0 || size_t(index) >= pages_.size() || !render_interface)
        return 0;
    Page& page = pages_[size_t(index)];
    page_size = {page.size, page.size};
    // A page is uploaded again when glyphs were added or a different render interface asks. The
    // old texture goes back to the interface that made it.
    if (page.dirty || page.texture_owner != render_interface) {
        if (page.texture && page.texture_owner)
            page.texture_owner->ReleaseTexture(page.texture);
        page.texture = render_interface->GenerateTexture(page.pixels, page_size);
        page.texture_owner = render_interface;
        page.dirty = false;
    }
    return page.texture;
}

void FontFace::ReleaseTextures()
{
    for (Page& page : pages_) {
        if (page.texture && page.texture_owner)
            page.texture_owner->ReleaseTexture(page.texture);
        page.texture = 0;
        page.texture_owner = nullptr;
        // Pages are left dirty so the next GetPageTexture uploads them again.
        page.dirty = true;
    }
}

FontEngine::FontEngine()
{
    FT_Library lib = nullptr;
    // On failure library_ stays null, and every LoadFontFace call then returns false.
    if (FT_Init_FreeType(&lib) != 0)
        Log::Message(Log::LT_ERROR, "Failed to initialise FreeType.");
    library_ = lib;
}

FontEngine::~FontEngine()
{
    // Sized faces go first because they point at the files and reference their FT faces. The
    // library goes last since the faces were made from it.
    sized_.clear();
    files_.clear();
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool FontEngine::LoadFontFace(const String& path, bool fallback_face, Style::FontWeight weight, int face_index)
{
    if (!library_)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Message(Log::LT_ERROR, "Failed to open font file '%s'.", path.c_str());
        return false;
    }
    auto file = std::make_unique<FontFile>();
    // The bytes stay in the FontFile because FreeType reads the face from this memory.
    file->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (FT_New_Memory_Face(static_cast<FT_Library>(library_), file->data.data(), FT_Long(file->data.size()),
            FT_Long(face_index), &file->face) != 0) {
        // Reset so the FontFile destructor does not free a face that was never made.
        file->face = nullptr;
        Log::Message(Log::LT_ERROR, "Failed to load font face from '%s'.", path.c_str());
        return false;
    }
    // The Unicode charmap is selected so HasCharacter can look up code points.
    FT_Select_Charmap(file->face, FT_ENCODING_UNICODE);
    file->family = StringUtilities::ToLower(file->face->family_name ? file->face->family_name : "");
    file->style = (file->face->style_flags & FT_STYLE_FLAG_ITALIC) ? Style::FontStyle::Italic : Style::FontStyle::Normal;
    // Weight comes from the caller, else from the OS/2 table's weight class when nonzero, else 700
    // for a bold-flagged face and 400 otherwise.
    if (weight != Style::FontWeight::Auto) {
        file->weight = int(weight);
    } else if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(file->face, FT_SFNT_OS2)); os2 && os2->usWeightClass) {
        file->weight = os2->usWeightClass;
    } else {
        file->weight = (file->face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    }
    file->fallback = fallback_face;
    if (fallback_face) {
        fallbacks_.push_back(file.get());
        // Glyphs that came out missing may now come from the new fallback.
        for (auto& [key, face] : sized_)
            face->ClearShapingCache();
    }
    files_.push_back(std::move(file));
    return true;
}

const FontFace* FontEngine::Sized(FontFile* file, float size)
{
    // Sizes map to quarter-pixel keys, e.g. 13.1 gives lround(52.4) = 52, so the face is made at
    // 13.0 and is shared with requests for 13.0.
    auto key = std::make_pair(file, size_key(size));
    auto it = sized_.find(key);
    if (it == sized_.end())
        it = sized_.emplace(key, std::make_unique<FontFace>(file, float(key.second) / 4.f)).first;
    return it->second.get();
}

const FontFace* FontEngine::GetFace(const String& family, Style::FontStyle style, Style::FontWeight weight, float size)
{
    // An empty family or a size that is not positive, including NaN, finds no face.
    if (family.empty() || !(size > 0))
        return nullptr;
    // Sizes above kMaxFontSize are clamped, so larger requests share the largest face.
    size = std::min(size, kMaxFontSize);
    const String name = StringUtilities::ToLower(family);
    FontFile* best = nullptr;
    int best_score = 0;
    for (const auto& f : files_) {
        if (f->family != name)
            continue;
        // Style first, then the nearest weight.
        const int score = (f->style == style ? 0 : 10000) + std::abs(f->weight - int(weight));
        // A style mismatch adds 10000. For example, asking for italic 700 with files normal 700
        // (score 10000) and italic 400 (score 300) picks italic 400. On a tie, the file loaded
        // first wins.
        if (!best || score < best_score) {
            best = f.get();
            best_score = score;
        }
    }
    return best ? Sized(best, size) : nullptr;
}

Vector<const FontFace*> FontEngine::GetFallbacks(float size)
{
    size = std::min(size, kMaxFontSize);
    Vector<const FontFace*> out;
    // Fallbacks come in load order, each at the same clamped quarter-pixel size as the primary
    // face.
    for (FontFile* f : fallbacks_)
        out.push_back(Sized(f, size));
    return out;
}

void FontEngine::ReleaseTextures()
{
    for (auto& [key, face] : sized_)
        face->ReleaseTextures();
}

FontEngine& font_engine()
{
    // Created on first use and owned by the core state.
    if (!core().font_engine)
        core().font_engine = std::make_unique<FontEngine>();
    return *core().font_engine;
}

} // namespace Rml
