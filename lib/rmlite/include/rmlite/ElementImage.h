#pragma once
#include "Element.h"

namespace Rml {

// <img src="...">: a replaced element showing a texture, tinted by image-color.
class ElementImage : public Element {
public:
    explicit ElementImage(const String& tag);
    ~ElementImage() override;
    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;
    void OnRenderContent(ElementPainter& painter) override;

private:
    bool LoadTexture();
    TextureHandle texture_ = 0;
    Vector2i texture_size_;
    bool texture_dirty_ = true;
};

} // namespace Rml
