#include "rmlite/ElementImage.h"

#include "core_state.h"
#include "element_painter.h"
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/SystemInterface.h"

namespace Rml {

ElementImage::ElementImage(const String& tag) : Element(tag) {}
ElementImage::~ElementImage() = default;

bool ElementImage::LoadTexture()
{
    texture_dirty_ = false;
    texture_ = 0;
    texture_size_ = {};
    const String src = GetAttribute<String>("src", "");
    Context* context = GetContext();
    if (src.empty() || !context)
        return false;
    String path;
    const ElementDocument* doc = GetOwnerDocument();
    system_interface()->JoinPath(path, doc ? doc->GetSourceURL() : String(), src);
    const LoadedTexture t = load_texture(context->GetRenderInterface(), path);
    texture_ = t.handle;
    texture_size_ = t.dimensions;
    return texture_ != 0;
}

bool ElementImage::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio)
{
    if (texture_dirty_)
        LoadTexture();
    dimensions = {float(texture_size_.x), float(texture_size_.y)};
    ratio = texture_size_.y > 0 ? float(texture_size_.x) / float(texture_size_.y) : 0.f;
    return true;
}

void ElementImage::OnAttributeChange(const ElementAttributes& changed)
{
    Element::OnAttributeChange(changed);
    if (changed.count("src")) {
        texture_dirty_ = true;
        DirtyLayout();
    }
}

void ElementImage::OnRenderContent(ElementPainter& painter)
{
    const Vector2f p0 = painter.GetOrigin() + box_.GetPosition(BoxArea::Content);
    const Style::ComputedValues& cv = GetComputedValues();
    painter.AddImage(texture_, Rectanglef::FromPositionSize(p0, box_.GetSize()), cv.image_color, cv.opacity);
}

} // namespace Rml
