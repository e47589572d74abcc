#pragma once
// <input>: single-line text and password fields with a caret, selection, editing keys and the clipboard.

#include "ElementFormControl.h"

namespace Rml {

class ElementFormControlInput : public ElementFormControl {
public:
    explicit ElementFormControlInput(const String& tag);
    ~ElementFormControlInput() override;

    String GetValue() const override;
    // Sets the text (cut to maxlength) and puts the caret at its end; sends no change event.
    void SetValue(const String& value) override;
    // Selects the whole text.
    void Select();
    // Selection in characters; start and end are clamped and ordered.
    void SetSelectionRange(int selection_start, int selection_end);
    void GetSelection(int* selection_start, int* selection_end, String* selected_text) const;

    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;

protected:
    void OnAttributeChange(const ElementAttributes& changed_attributes) override;
    void ProcessDefaultAction(Event& event) override;
    void OnRenderContent(ElementPainter& painter) override;

private:
    bool IsTextField() const;
    bool IsPassword() const;
    // The text as drawn: bullets in place of a password's characters.
    String DisplayText() const;
    float TextWidth(size_t byte_end) const;
    size_t ByteAtX(float x) const;
    void MoveCaret(size_t position, bool extend);
    void ReplaceSelection(const String& text);
    bool HandleKey(int key, int modifiers);
    void KeepCaretVisible();
    // Caret position for a mouse x in context coordinates.
    size_t ByteAtMouse(float mouse_x);

    // Moving the pressed mouse over the field extends the selection.
    struct SelectionDrag : EventListener {
        explicit SelectionDrag(ElementFormControlInput* input) : input(input) {}
        void ProcessEvent(Event& event) override;
        ElementFormControlInput* input;
    };
    SelectionDrag selection_drag_{this};

    String value_;
    // Byte offsets on character boundaries; the selection runs between anchor and caret.
    size_t caret_ = 0;
    size_t anchor_ = 0;
    float text_scroll_ = 0;
    bool syncing_attribute_ = false;
};

} // namespace Rml
