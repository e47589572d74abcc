/*
 * Shows an SVG file as an element's content. The src attribute is resolved against the owner
 * document's URL, and the file is parsed once with librsvg into a Document that holds the handle
 * and its intrinsic size. Layout calls GetIntrinsicDimensions, which triggers that load. At render
 * time the SVG is rasterized through Cairo at the rounded content-box size, converted to RGBA
 * bytes and uploaded as a texture, which is kept until the size or the render interface changes.
 * Changing src drops the document and texture and dirties layout, so the next call loads again.
 */
#include "rmlite/ElementSvg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

#include "core_state.h"
#include "element_painter.h"
#include "rml_builder.h"
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/Log.h"
#include "rmlite/RenderInterface.h"
#include "rmlite/SystemInterface.h"

namespace Rml {

// Owns one reference to the librsvg handle, dropped in the destructor. size is in pixels, or in
// view box units when the file gives no absolute size, and stays 0x0 when it has neither.
struct ElementSvg::Document {
    RsvgHandle* handle = nullptr;
    Vector2f size;
    ~Document()
    {
        if (handle)
            g_object_unref(handle);
    }
};

namespace {

// Cairo's premultiplied ARGB words to premultiplied RGBA bytes.
Vector<byte> to_rgba(cairo_surface_t* surface, Vector2i size)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Vector<byte> rgba(size_t(size.x) * size_t(size.y) * 4);
    for (int y = 0; y < size.y; ++y) {
        // Rows are addressed through the stride, which Cairo may pad beyond width*4. Each pixel is
        // one native-endian 32-bit word with alpha in the top byte.
        const auto* row = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int x = 0; x < size.x; ++x) {
            const uint32_t argb = row[x];
            byte* out = &rgba[(size_t(y) * size_t(size.x) + size_t(x)) * 4];
            // Bytes are only reordered and the values stay premultiplied, e.g. the word 0x80800000
            // becomes the bytes 0x80, 0, 0, 0x80.
            out[0] = byte(argb >> 16);
            out[1] = byte(argb >> 8);
            out[2] = byte(argb);
            out[3] = byte(argb >> 24);
        }
    }
    return rgba;
}

} // namespace

ElementSvg::ElementSvg(const String& tag) : Element(tag) {}

ElementSvg::~ElementSvg() { ReleaseTexture(); }

// Returns the texture to the render interface that made it, then clears handle, owner and size so
// OnRenderContent sees no cached texture.
void ElementSvg::ReleaseTexture()
{
    if (texture_ && texture_owner_)
        texture_owner_->ReleaseTexture(texture_);
    texture_ = 0;
    texture_owner_ = nullptr;
    texture_size_ = {};
}

ElementSvg::Document* ElementSvg::Load()
{
    // A finished attempt is returned as is, whether it succeeded or not. After a failure document_
    // is null and nothing is retried until src changes.
    if (load_attempted_)
        return document_.get();
    const String src = GetAttribute<String>("src", "");
    const ElementDocument* owner = GetOwnerDocument();
    // With no src or no owner document the attempt is not recorded, so a later call tries again.
    if (src.empty() || !owner)
        return nullptr;
    load_attempted_ = true;
    String path, text;
    // src is resolved relative to the owner document's source URL.
    system_interface()->JoinPath(path, owner->GetSourceURL(), src);
    if (!read_file(path, text)) {
        Log::Message(Log::LT_WARNING, "Could not read the SVG file '%s'.", path.c_str());
        return nullptr;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), gsize(text.size()), &error);
    if (!handle) {
        Log::Message(Log::LT_WARNING, "Could not parse the SVG file '%s': %s", path.c_str(), error ? error->message : "");
        if (error)
            g_error_free(error);
        return nullptr;
    }
    auto document = std::make_unique<Document>();
    document->handle = handle;
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        // Sizes in relative units or none at all: the view box gives the size.
        gboolean has_width = false, has_height = false, has_viewbox = false;
        RsvgLength w{}, h{};
        RsvgRectangle viewbox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
        // When there is no view box either, width and height stay 0 and the document is 0x0.
        if (has_viewbox) {
            width = viewbox.width;
            height = viewbox.height;
        }
    }
    document->size = {float(width), float(height)};
    document_ = std::move(document);
    return document_.get();
}

bool ElementSvg::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio)
{
    const Document* document = Load();
    dimensions = document ? document->size : Vector2f{};
    // The ratio is width over height, e.g. 200x100 gives 2, and a zero height gives 0. True is
    // returned even when nothing loaded, with zero dimensions.
    ratio = dimensions.y > 0 ? dimensions.x / dimensions.y : 0.f;
    return true;
}

void ElementSvg::OnAttributeChange(const ElementAttributes& changed)
{
    Element::OnAttributeChange(changed);
    // A new src discards the parsed document, lets Load try again and drops the texture. Layout is
    // dirtied because the intrinsic size may change.
    if (changed.count("src")) {
        document_.reset();
        load_attempted_ = false;
        ReleaseTexture();
        DirtyLayout();
    }
}

void ElementSvg::OnRenderContent(ElementPainter& painter)
{
    Context* context = GetContext();
    const Document* document = Load();
    if (!context || !document)
        return;
    const Vector2f content = box_.GetSize(BoxArea::Content);
    // The raster is the content box rounded to whole pixels, e.g. 99.6x50.2 becomes 100x50. An
    // empty box draws nothing.
    const Vector2i pixels{int(std::lround(content.x)), int(std::lround(content.y))};
    if (pixels.x <= 0 || pixels.y <= 0)
        return;
    RenderInterface* render_interface = context->GetRenderInterface();
    // Rasterizing is redone only when there is no texture, the pixel size changed or another
    // render interface is in use, since a texture belongs to the interface that made it.
    if (!texture_ || pixels != texture_size_ || render_interface != texture_owner_) {
        ReleaseTexture();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.x, pixels.y);
        cairo_t* cr = cairo_create(surface);
        // The viewport spans the whole surface, so the SVG is drawn at the raster size rather than
        // at its intrinsic size.
        const RsvgRectangle viewport{0, 0, double(pixels.x), double(pixels.y)};
        GError* error = nullptr;
        if (!rsvg_handle_render_document(document->handle, cr, &viewport, &error)) {
            Log::Message(Log::LT_WARNING, "Could not draw the SVG file '%s': %s",
                GetAttribute<String>("src", "").c_str(), error ? error->message : "");
            if (error)
                g_error_free(error);
        }
        // Cairo needs a flush before its pixel data is read directly.
        cairo_surface_flush(surface);
        const Vector<byte> rgba = to_rgba(surface, pixels);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        // Without a render interface no texture is made, so the next call rasterizes again.
        if (render_interface) {
            texture_ = render_interface->GenerateTexture(rgba, pixels);
            texture_owner_ = render_interface;
            texture_size_ = pixels;
        }
    }
    const Style::ComputedValues& cv = GetComputedValues();
    const Vector2f p0 = painter.GetOrigin() + box_.GetPosition(BoxArea::Content);
    // The image fills the content box in painter coordinates, using image_color and opacity from
    // the computed style.
    painter.AddImage(texture_, Rectanglef::FromPositionSize(p0, content), cv.image_color, cv.opacity);
}

} // namespace Rml
