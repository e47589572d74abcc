#pragma once
#include "ElementDocument.h"

namespace Rml {

class RenderInterface;
class ElementPainter;

class Context {
public:
    Context(const String& name, RenderInterface* render_interface);
    ~Context();

    const String& GetName() const { return name_; }
    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return dimensions_; }
    // Pixels per dp; re-resolves dp lengths and lays out again.
    void SetDensityIndependentPixelRatio(float dp_ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio_; }

    // Styles, layout and deferred unloads.
    bool Update();
    // Draws every visible document through the render interface.
    bool Render();

    ElementDocument* CreateDocument(const String& instancer_name = "body");
    ElementDocument* LoadDocument(const String& document_path);
    ElementDocument* LoadDocumentFromMemory(const String& document_rml,
        const String& source_url = "[document from memory]");
    void UnloadDocument(ElementDocument* document);
    void UnloadAllDocuments();
    int GetNumDocuments() const;
    ElementDocument* GetDocument(int index);
    ElementDocument* GetDocument(const String& id);
    Element* GetRootElement() { return root_.get(); }
    RenderInterface* GetRenderInterface() const { return render_interface_; }

private:
    friend class ElementDocument;
    ElementDocument* AddDocument(ElementPtr element, const String& source_url);
    void ReleaseUnloadedDocuments();
    static void notify_dp_ratio_change(Element* element);

    String name_;
    Vector2i dimensions_;
    float dp_ratio_ = 1.f;
    RenderInterface* render_interface_;
    ElementPtr root_;
    Vector<ElementPtr> unloaded_;
    UniquePtr<ElementPainter> painter_;
};

} // namespace Rml
