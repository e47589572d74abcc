#pragma once
// <svg src="...">: an SVG file (relative to the document) rasterised at the element's pixel size, again whenever
// that size changes, and drawn like an image (tinted by image-color, transformed like any element).

#include "Element.h"

namespace Rml {

class RenderInterface;

class ElementSvg : public Element {
public:
    explicit ElementSvg(const String& tag);
    ~ElementSvg() override;
    // The size the file gives itself, in px.
    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;
    void OnRenderContent(ElementPainter& painter) override;

private:
    struct Document;
    // Parses the file named by src once per change of src; null when it cannot be read.
    Document* Load();
    void ReleaseTexture();

    UniquePtr<Document> document_;
    bool load_attempted_ = false;
    RenderInterface* texture_owner_ = nullptr;
    TextureHandle texture_ = 0;
    Vector2i texture_size_;
};

} // namespace Rml
