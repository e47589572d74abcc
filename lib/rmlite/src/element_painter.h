#pragma once
// Turns laid-out documents into geometry and draws it through the render interface.

#include <map>
#include <optional>
#include "rmlite/Element.h"
#include "rmlite/Matrix4.h"

namespace Rml {

class ElementDocument;
class FontFace;
class RenderInterface;

class ElementPainter {
public:
    explicit ElementPainter(RenderInterface* render_interface);
    ~ElementPainter();

    // Draws the documents in order; geometry is rebuilt for documents that changed.
    void Render(const Vector<ElementDocument*>& documents);

    // Used by elements that draw content of their own.
    // Text lines relative to the element being painted.
    void AddText(const FontFace* face, const Vector<TextLine>& lines, float letter_spacing, Colourb colour, float opacity);
    // A filled rectangle in context coordinates.
    void AddRectangle(Rectanglef rect, Colourb colour, float opacity);
    // A textured rectangle in context coordinates.
    void AddImage(TextureHandle texture, Rectanglef rect, Colourb colour, float opacity);
    // Border-box origin of the element being painted, in context coordinates.
    Vector2f GetOrigin() const;

private:
    struct Batch {
        Vector<Vertex> vertices;
        Vector<int> indices;
        TextureHandle texture = 0;
        const FontFace* font_face = nullptr;
        int font_page = -1;
        CompiledGeometryHandle compiled = 0;
    };
    struct Command {
        size_t batch;
        Vector2f translation;
        std::optional<Rectanglei> scissor;
        std::optional<Matrix4f> transform;
    };
    struct DocumentGeometry {
        Vector<Batch> batches;
        Vector<Command> commands;
    };

    // Where an element's parent puts it: the parent's border origin less its scroll, clip and transform.
    struct PaintState {
        Vector2f parent_origin;
        std::optional<Rectanglei> clip;
        std::optional<Matrix4f> transform;
        Vector2f scroll; // scrolling of all ancestors, which fixed elements undo
    };
    struct Frame {
        Vector2f origin;                  // the element's border origin
        std::optional<Matrix4f> transform; // including the element's own
        PaintState children;
    };
    struct Layer {
        float z;
        Element* element;
        PaintState state;
    };

    void Build(ElementDocument* document, DocumentGeometry& out);
    Frame Enter(Element* e, const PaintState& state) const;
    void PaintBox(Element* e, const PaintState& state, const Frame& frame);
    void PaintLayer(Element* e, const PaintState& state);
    void PaintInFlow(Element* e, const PaintState& state);
    void PaintScrollbars(Element* e, const PaintState& state, const Frame& frame);
    void CollectLayers(Element* e, const PaintState& state, Vector<Layer>& layers) const;
    void Release(DocumentGeometry& geometry);
    Batch& NewBatch(TextureHandle texture, const FontFace* face = nullptr, int page = -1);

    RenderInterface* render_interface_;
    std::map<ElementDocument*, DocumentGeometry> documents_;

    // State while building one document.
    DocumentGeometry* building_ = nullptr;
    Vector2f origin_;
    std::optional<Rectanglei> clip_;
    std::optional<Matrix4f> transform_;
};

// Background and border geometry of a box with per-side widths and colours and per-corner radii.
void generate_box_geometry(Vector<Vertex>& vertices, Vector<int>& indices, Vector2f offset, Vector2f size,
    const float border_widths[4], const Colourb border_colours[4], const float radii[4], Colourb background, float opacity);

} // namespace Rml
