#pragma once
#include "Element.h"
#include "StyleSheet.h"

namespace Rml {

enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };

class ElementDocument : public Element {
public:
    explicit ElementDocument(const String& tag);
    ~ElementDocument() override;

    // Loaded documents start hidden; Show makes the document visible.
    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto);
    void Hide();
    // Unloads the document at the context's next update.
    void Close();
    void PullToFront();
    void PushToBack();
    bool IsModal() const { return modal_; }

    const StyleSheetContainer* GetStyleSheetContainer() const { return style_sheet_.get(); }
    void SetStyleSheetContainer(SharedPtr<StyleSheetContainer> style_sheet);
    const StyleSheet* GetStyleSheet() const { return style_sheet_ ? style_sheet_->GetCompiledStyleSheet() : nullptr; }
    // Re-reads the style sheet after it was changed in place.
    void ReloadStyleSheet();

    ElementPtr CreateElement(const String& name);
    ElementPtr CreateTextNode(const String& text);

    const String& GetSourceURL() const { return source_url_; }
    void SetSourceURL(const String& url) { source_url_ = url; }
    const String& GetTitle() const { return title_; }
    void SetTitle(const String& title) { title_ = title; }

    // The next (or previous) element in Tab order after current_element, wrapping around; null when none.
    Element* FindNextTabElement(Element* current_element, bool forward);

    // Brings style and layout up to date now.
    void UpdateDocument();
    bool IsLayoutDirty() const { return layout_dirty_; }

private:
    friend class Element;
    friend class Context;
    friend class LayoutEngine;
    friend class ElementPainter;
    SharedPtr<StyleSheetContainer> style_sheet_;
    String source_url_;
    String title_;
    bool modal_ = false;
    bool layout_dirty_ = true;
    bool geometry_dirty_ = true;
    bool closing_ = false;
    Context* context_ = nullptr;
};

} // namespace Rml
