/*
 * Draws an image element from its src attribute. The texture is found by joining src onto the
 * owner document's source URL and loading it through the context's render interface each time it
 * is needed. Layout reads the texture's pixel size as the intrinsic size, and painting draws the
 * same texture. A change to src marks layout dirty, so the next layout and paint use the new
 * texture.
 */
#include "rmlite/ElementImage.h"

#include "core_state.h"
#include "element_painter.h"
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/SystemInterface.h"

namespace Rml {

ElementImage::ElementImage(const String& tag) : Element(tag) {}
ElementImage::~ElementImage() = default;

LoadedTexture ElementImage::Texture()
{
    const String src = GetAttribute<String>("src", "");
    Context* context = GetContext();
    // With no src or no context, a value-initialized texture is returned, and AddImage draws
    // nothing for a null handle.
    if (src.empty() || !context)
        return {};
    String path;
    const ElementDocument* doc = GetOwnerDocument();
    system_interface()->JoinPath(path, doc ? doc->GetSourceURL() : String(), src);
    // The engine keeps one texture per source; a released texture loads again here.
    return load_texture(context->GetRenderInterface(), path);
}

bool ElementImage::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio)
{
    const Vector2i size = Texture().dimensions;
    dimensions = {float(size.x), float(size.y)};
    // A zero height gives a ratio of 0 instead of dividing by zero; for example, 200×100 gives 2.
    ratio = size.y > 0 ? float(size.x) / float(size.y) : 0.f;
    return true;
}

void ElementImage::OnAttributeChange(const ElementAttributes& changed)
{
    Element::OnAttributeChange(changed);
    if (changed.count("src"))
        DirtyLayout();
}

void ElementImage::OnRenderContent(ElementPainter& painter)
{
    const Vector2f p0 = painter.GetOrigin() + box_.GetPosition(BoxArea::Content);
    const Style::ComputedValues& cv = GetComputedValues();
    // Image colour and opacity come from the computed style, and the texture is fetched again on
    // every paint.
    painter.AddImage(Texture().handle, Rectanglef::FromPositionSize(p0, box_.GetSize()), cv.image_color, cv.opacity);
}

} // namespace Rml
