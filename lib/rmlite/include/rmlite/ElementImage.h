#pragma once
#include "Element.h"

namespace Rml {

struct LoadedTexture;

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
    LoadedTexture Texture();
};

} // namespace Rml
