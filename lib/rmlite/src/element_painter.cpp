/*
 * Turns a laid-out document tree into cached batches of vertices and draw commands for each
 * document, then replays them through the render interface. Build walks the tree through
 * PaintLayer, which uses Enter to work out each element's origin, transform, clip and scroll.
 * PaintBox emits background and border geometry and then lets the element add text or images
 * through OnRenderContent. NewBatch records each batch as a command carrying the current origin,
 * clip and transform. building_, origin_, clip_ and transform_ are shared state that is valid only
 * during Build. Render rebuilds new or dirty documents, drops unlisted ones, and issues commands
 * while skipping scissor and transform calls that would change nothing.
 */
#include "element_painter.h"

#include <algorithm>
#include <cmath>

#include "font_engine.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/ElementImage.h"
#include "rmlite/ElementText.h"
#include "rmlite/RenderInterface.h"

namespace Rml {

using namespace Style;

namespace {

// Window pixels as int, clamped far outside any window (and NaN to 0).
int to_pixel(float v) { return std::isnan(v) ? 0 : int(std::clamp(v, -1e8f, 1e8f)); }

} // namespace

ElementPainter::ElementPainter(RenderInterface* render_interface) : render_interface_(render_interface) {}

ElementPainter::~ElementPainter()
{
    // This calls into the render interface, so the render interface has to outlive the painter.
    for (auto& [doc, geometry] : documents_)
        Release(geometry);
}

void ElementPainter::Release(DocumentGeometry& geometry)
{
    // Only batches that Render has compiled hold a non-zero handle.
    for (Batch& b : geometry.batches)
        if (b.compiled)
            render_interface_->ReleaseGeometry(b.compiled);
    geometry.batches.clear();
    geometry.commands.clear();
}

ElementPainter::Batch& ElementPainter::NewBatch(TextureHandle texture, const FontFace* face, int page)
{
    // Needs building_ to be set, so it can only be called during Build.
    building_->batches.emplace_back();
    Batch& b = building_->batches.back();
    b.texture = texture;
    b.font_face = face;
    b.font_page = page;
    // The command stores the batch index rather than a reference, because a later emplace_back can
    // reallocate the batch vector and invalidate the reference this method returns.
    building_->commands.push_back({building_->batches.size() - 1, origin_, clip_, transform_});
    return b;
}

void ElementPainter::AddText(const FontFace* face, const Vector<TextLine>& lines, float letter_spacing, Colourb colour,
    float opacity)
{
    if (!face)
        return;
    // Opacity is folded into the premultiplied colour, and a result that is fully transparent
    // draws nothing.
    const ColourbPremultiplied c = colour.ToPremultiplied(opacity);
    if (c.alpha == 0)
        return;
    // Within one call there is one batch per pair of font face and atlas page, because each page
    // is a separate texture. The map stores indices, because creating new batches may move
    // existing ones.
    std::map<std::pair<const FontFace*, int>, size_t> batch_of;
    Vector<ShapedGlyph> glyphs;
    for (const TextLine& line : lines) {
        glyphs.clear();
        face->Shape(line.text, letter_spacing, &glyphs);
        // The pen is snapped to whole pixels, and the glyph offsets below are rounded as well.
        const Vector2f pen{std::round(origin_.x + line.position.x), std::round(origin_.y + line.position.y)};
        for (const ShapedGlyph& g : glyphs) {
            const GlyphImage* image = g.face->GetGlyph(g.glyph_index);
            // A glyph with no image or a negative page produces no quad. Later glyphs are
            // unaffected, because each one carries its own x from shaping.
            if (!image || image->page < 0)
                continue;
            auto key = std::make_pair(g.face, image->page);
            auto it = batch_of.find(key);
            if (it == batch_of.end()) {
                NewBatch(0, g.face, image->page);
                it = batch_of.emplace(key, building_->batches.size() - 1).first;
            }
            Batch& b = building_->batches[it->second];
            const float x0 = pen.x + std::round(g.x) + float(image->bearing.x);
            // Y grows downward, so the bearing lifts the top of the quad above the baseline at
            // pen.y.
            const float y0 = pen.y - float(image->bearing.y) - std::round(g.y_offset);
            const float x1 = x0 + float(image->size.x), y1 = y0 + float(image->size.y);
            const float ps = float(g.face->GetPageSize(image->page));
            // Atlas pixels are divided by the page size on both axes. For example, a 10×12 glyph
            // at (64,32) on a 256 page spans u 0.25 to 0.289 and v 0.125 to 0.172.
            const float u0 = float(image->atlas_position.x) / ps, v0 = float(image->atlas_position.y) / ps;
            const float u1 = float(image->atlas_position.x + image->size.x) / ps;
            const float v1 = float(image->atlas_position.y + image->size.y) / ps;
            const int base = int(b.vertices.size());
            // Positions are relative to the command's translation (the element's origin).
            const Vector2f o = origin_;
            b.vertices.push_back({Vector2f{x0, y0} - o, c, {u0, v0}});
            b.vertices.push_back({Vector2f{x1, y0} - o, c, {u1, v0}});
            b.vertices.push_back({Vector2f{x1, y1} - o, c, {u1, v1}});
            b.vertices.push_back({Vector2f{x0, y1} - o, c, {u0, v1}});
            // Each quad is two triangles, 0-1-2 and 0-2-3, offset by the number of vertices
            // already in the batch.
            for (int k : {0, 1, 2, 0, 2, 3})
                b.indices.push_back(base + k);
        }
    }
}

Vector2f ElementPainter::GetOrigin() const { return origin_; }

void ElementPainter::AddRectangle(Rectanglef rect, Colourb colour, float opacity)
{
    // Only the colour's own alpha is tested here; opacity is applied afterwards through
    // premultiplication.
    if (rect.Width() <= 0 || rect.Height() <= 0 || colour.alpha == 0)
        return;
    const ColourbPremultiplied c = colour.ToPremultiplied(opacity);
    // Each rectangle gets its own untextured batch. Vertices are stored relative to origin_, which
    // the command adds back as its translation.
    Batch& b = NewBatch(0);
    const Vector2f p0 = rect.p0 - origin_, p1 = rect.p1 - origin_;
    b.vertices = {{p0, c, {}}, {{p1.x, p0.y}, c, {}}, {p1, c, {}}, {{p0.x, p1.y}, c, {}}};
    b.indices = {0, 1, 2, 0, 2, 3};
}

void ElementPainter::AddImage(TextureHandle texture, Rectanglef rect, Colourb colour, float opacity)
{
    // A null texture draws nothing. The UVs map the whole texture onto the rectangle.
    if (!texture || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const ColourbPremultiplied c = colour.ToPremultiplied(opacity);
    Batch& b = NewBatch(texture);
    const Vector2f p0 = rect.p0 - origin_, p1 = rect.p1 - origin_;
    b.vertices = {{p0, c, {0, 0}}, {{p1.x, p0.y}, c, {1, 0}}, {p1, c, {1, 1}}, {{p0.x, p1.y}, c, {0, 1}}};
    b.indices = {0, 1, 2, 0, 2, 3};
}

// Works out where an element paints without emitting anything: its border origin, its accumulated
// transform, and the state its children inherit.
ElementPainter::Frame ElementPainter::Enter(Element* e, const PaintState& state) const
{
    const ComputedValues& cv = e->GetComputedValues();
    Frame f;
    const bool fixed = cv.position == Position::Fixed;
    // A fixed element adds back the scroll accumulated from its ancestors. For example, an
    // ancestor scrolled down by 50 lowers the parent origin by 50 and adds (0,50) to scroll, so
    // the two cancel out.
    f.origin = state.parent_origin + e->relative_offset_ + (fixed ? state.scroll : Vector2f{});
    f.transform = state.transform;
    const Box& box = e->box_;
    if (cv.transform) {
        const Vector2f border = box.GetSize(BoxArea::Border);
        // Percentages in transform-origin are of the border box; for example, 50% of a
        // 200-pixel-wide box gives ox 100.
        const float ox = cv.transform_origin.x.type == LengthPercentage::Percentage ? cv.transform_origin.x.value * border.x / 100.f
                                                                                    : cv.transform_origin.x.value;
        const float oy = cv.transform_origin.y.type == LengthPercentage::Percentage ? cv.transform_origin.y.value * border.y / 100.f
                                                                                    : cv.transform_origin.y.value;
        const Vector2f pivot = f.origin + Vector2f{ox, oy};
        // The matrix translates to the pivot, applies the transform, and translates back, so the
        // transform acts around the origin point in context coordinates. It is then composed as
        // inherited * local.
        const Matrix4f local = Matrix4f::Translate(pivot.x, pivot.y, 0) *
                               cv.transform->ComputeMatrix(border, [e](float n, Unit unit) { return e->ResolveLength({n, unit}); }) *
                               Matrix4f::Translate(-pivot.x, -pivot.y, 0);
        f.transform = f.transform ? *f.transform * local : local;
    }
    // Children start from this origin minus the element's own scroll. A fixed element restarts the
    // accumulated scroll, because its own origin has already cancelled it.
    f.children = {f.origin - e->scroll_offset_, state.clip, f.transform, (fixed ? Vector2f{} : state.scroll) + e->scroll_offset_};
    if (cv.overflow_x != Overflow::Visible || cv.overflow_y != Overflow::Visible) {
        // Any clipping axis clips both; the scissor is in window space and ignores transforms.
        const Vector2f p0 = f.origin + box.GetPosition(BoxArea::Padding);
        const Vector2f p1 = p0 + box.GetSize(BoxArea::Padding);
        // The start is floored and the end ceiled, so partly covered pixels stay inside the
        // scissor. Nested clips narrow by intersection.
        Rectanglei r{{to_pixel(std::floor(p0.x)), to_pixel(std::floor(p0.y))}, {to_pixel(std::ceil(p1.x)), to_pixel(std::ceil(p1.y))}};
        f.children.clip = state.clip ? state.clip->Intersect(r) : r;
    }
    return f;
}

void ElementPainter::PaintBox(Element* e, const PaintState& state, const Frame& frame)
{
    const ComputedValues& cv = e->GetComputedValues();
    const Box& box = e->box_;
    // These are the shared values NewBatch copies. The clip is the parent's, not
    // frame.children.clip, so an element's own overflow clips only its descendants.
    origin_ = frame.origin;
    clip_ = state.clip;
    transform_ = frame.transform;

    // Widths and colours run top, right, bottom, left. Radii run top-left, top-right,
    // bottom-right, bottom-left.
    const float widths[4] = {cv.border_top_width, cv.border_right_width, cv.border_bottom_width, cv.border_left_width};
    const Colourb colours[4] = {cv.border_top_color, cv.border_right_color, cv.border_bottom_color, cv.border_left_color};
    const float radii[4] = {cv.border_top_left_radius, cv.border_top_right_radius, cv.border_bottom_right_radius,
        cv.border_bottom_left_radius};
    const bool has_border = widths[0] > 0 || widths[1] > 0 || widths[2] > 0 || widths[3] > 0;
    if (cv.background_color.alpha > 0 || has_border) {
        // All background and border geometry of the element shares one batch, including every
        // inline fragment.
        Batch& b = NewBatch(0);
        if (e->inline_fragments_.empty())
            generate_box_geometry(b.vertices, b.indices, {}, box.GetSize(BoxArea::Border), widths, colours, radii,
                cv.background_color, cv.opacity);
        else
            for (size_t i = 0; i < e->inline_fragments_.size(); ++i) {
                // A box split over lines has no border or rounding at the split ends.
                const Rectanglef& f = e->inline_fragments_[i];
                const bool first = i == 0, last = i + 1 == e->inline_fragments_.size();
                // With three fragments, the middle one has no left or right border and no rounded
                // corners. Only the first keeps the left side and only the last keeps the right
                // side.
                const float w[4] = {widths[0], last ? widths[1] : 0.f, widths[2], first ? widths[3] : 0.f};
                const float r[4] = {first ? radii[0] : 0.f, last ? radii[1] : 0.f, last ? radii[2] : 0.f, first ? radii[3] : 0.f};
                generate_box_geometry(b.vertices, b.indices, f.p0, f.Size(), w, colours, r, cv.background_color, cv.opacity);
            }
        // If nothing was generated, the batch and its command are dropped. This relies on NewBatch
        // having made the last push to both vectors.
        if (b.vertices.empty()) {
            building_->batches.pop_back();
            building_->commands.pop_back();
        }
    }
    // Content is drawn after the box, with the same origin, clip and transform still set, even
    // when no box geometry was emitted.
    e->OnRenderContent(*this);
}

namespace {

bool drawn(const Element* e)
{
    const ComputedValues& cv = e->GetComputedValues();
    // Because PaintInFlow, CollectLayers and PaintLayer all skip an element that is not drawn,
    // hidden visibility also removes the element's whole subtree.
    return cv.display != Display::None && cv.visibility != Visibility::Hidden;
}

// Elements with a z-index or a position paint as layers of the nearest enclosing layer.
bool is_layer(const Element* e)
{
    const ComputedValues& cv = e->GetComputedValues();
    return !cv.z_index.is_auto || cv.position != Position::Static;
}

} // namespace

void ElementPainter::CollectLayers(Element* e, const PaintState& state, Vector<Layer>& layers) const
{
    // GetNumChildren(true) includes the scrollbar children, which are skipped here. A layer child
    // is recorded with the state its parent hands down and is not descended into. Non-layer
    // children are descended into, so their layer descendants join this layer's list.
    for (int i = 0; i < e->GetNumChildren(true); ++i) {
        Element* child = e->GetChild(i);
        if (!drawn(child) || child->scrollbar_)
            continue;
        if (is_layer(child))
            layers.push_back({child->GetZIndex(), child, state});
        else
            CollectLayers(child, Enter(child, state).children, layers);
    }
}

void ElementPainter::PaintInFlow(Element* e, const PaintState& state)
{
    // Paints non-layer descendants in tree order: each box, then its subtree, then its scrollbars
    // on top. Children of an element that is not laid out are still visited.
    for (int i = 0; i < e->GetNumChildren(true); ++i) {
        Element* child = e->GetChild(i);
        if (!drawn(child) || is_layer(child) || child->scrollbar_)
            continue;
        const Frame frame = Enter(child, state);
        if (child->laid_out_)
            PaintBox(child, state, frame);
        PaintInFlow(child, frame.children);
        PaintScrollbars(child, state, frame);
    }
}

void ElementPainter::PaintScrollbars(Element* e, const PaintState& state, const Frame& frame)
{
    if (!e->scroll_)
        return;
    // Bars sit over the content, neither scrolled nor clipped by the element they scroll.
    const PaintState bar_state{frame.origin, state.clip, frame.transform, state.scroll};
    // Children from GetNumChildren() up to GetNumChildren(true) are the non-DOM extras, and that
    // is where the bars are.
    for (int i = e->GetNumChildren(); i < e->GetNumChildren(true); ++i) {
        Element* bar = e->GetChild(i);
        if (!bar->scrollbar_ || !drawn(bar) || !bar->laid_out_)
            continue;
        const Frame bar_frame = Enter(bar, bar_state);
        PaintBox(bar, bar_state, bar_frame);
        PaintInFlow(bar, bar_frame.children);
    }
}

void ElementPainter::PaintLayer(Element* e, const PaintState& state)
{
    if (!drawn(e))
        return;
    // The layer's own box, layers below zero, the flow, then the other layers by z-index in tree order.
    const Frame frame = Enter(e, state);
    if (e->laid_out_)
        PaintBox(e, state, frame);
    Vector<Layer> layers;
    CollectLayers(e, frame.children, layers);
    // stable_sort keeps tree order among equal z values. For example, layers at z -1, 0 and 2
    // paint as -1, then the flow, then 0, then 2.
    std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.z < b.z; });
    size_t next = 0;
    for (; next < layers.size() && layers[next].z < 0; ++next)
        PaintLayer(layers[next].element, layers[next].state);
    PaintInFlow(e, frame.children);
    for (; next < layers.size(); ++next)
        PaintLayer(layers[next].element, layers[next].state);
    // Scrollbars are painted last, above everything the element contains.
    PaintScrollbars(e, state, frame);
}

void ElementPainter::Build(ElementDocument* document, DocumentGeometry& out)
{
    // Release first drops the previous batches and compiled handles for this document. The
    // document starts at its parent's relative offset, unclipped, untransformed and unscrolled.
    Release(out);
    building_ = &out;
    Vector2f parent_origin;
    if (Element* root = document->GetParentNode())
        parent_origin = root->relative_offset_;
    PaintLayer(document, {parent_origin, std::nullopt, std::nullopt, {}});
    building_ = nullptr;
}

void ElementPainter::Render(const Vector<ElementDocument*>& documents)
{
    // Forget documents that are gone.
    for (auto it = documents_.begin(); it != documents_.end();) {
        if (std::find(documents.begin(), documents.end(), it->first) == documents.end()) {
            Release(it->second);
            it = documents_.erase(it);
        } else {
            ++it;
        }
    }
    // Scissor and transform state carry over between commands and documents. A call is issued only
    // when a command differs, and both states are reset at the end.
    std::optional<Rectanglei> current_scissor;
    bool scissor_enabled = false;
    bool transform_set = false;
    for (ElementDocument* document : documents) {
        auto [it, added] = documents_.try_emplace(document);
        if (added || document->geometry_dirty_) {
            Build(document, it->second);
            document->geometry_dirty_ = false;
        }
        DocumentGeometry& g = it->second;
        for (const Command& cmd : g.commands) {
            Batch& b = g.batches[cmd.batch];
            if (b.vertices.empty())
                continue;
            // A command with no scissor while none is enabled issues nothing.
            if (cmd.scissor != current_scissor || !scissor_enabled) {
                if (cmd.scissor) {
                    render_interface_->EnableScissorRegion(true);
                    render_interface_->SetScissorRegion(*cmd.scissor);
                    scissor_enabled = true;
                } else if (scissor_enabled) {
                    render_interface_->EnableScissorRegion(false);
                    scissor_enabled = false;
                }
                current_scissor = cmd.scissor;
            }
            // An untransformed command that follows a transformed one resets the transform to
            // null, and each transformed command sets its transform again.
            if (cmd.transform || transform_set) {
                render_interface_->SetTransform(cmd.transform ? &*cmd.transform : nullptr);
                transform_set = cmd.transform.has_value();
            }
            TextureHandle texture = b.texture;
            // Text batches look up their atlas page texture on every render instead of storing it.
            // The size that comes back is not used.
            if (b.font_face) {
                Vector2i size;
                texture = b.font_face->GetPageTexture(b.font_page, render_interface_, size);
            }
            // Geometry is compiled on first draw and kept until the document is rebuilt or
            // dropped.
            if (!b.compiled)
                b.compiled = render_interface_->CompileGeometry(b.vertices, b.indices);
            render_interface_->RenderGeometry(b.compiled, cmd.translation, texture);
        }
    }
    if (scissor_enabled)
        render_interface_->EnableScissorRegion(false);
    if (transform_set)
        render_interface_->SetTransform(nullptr);
}

} // namespace Rml
