#pragma once
// <select> with <option value> children: the chosen option shows in a "selectvalue" part; a "selectbox" part
// holds the options and opens below it. Parts are non-DOM children styled by RCSS ("select selectbox { ... }").

#include "ElementFormControl.h"

namespace Rml {

class ElementFormControlSelect : public ElementFormControl {
public:
    explicit ElementFormControlSelect(const String& tag);

    // The chosen option's "value"; empty when none is chosen.
    String GetValue() const override;
    // Chooses the first option with this value; none is chosen when no option has it.
    void SetValue(const String& value) override;
    // Chooses an option by index (clamped to the options); sends no change event.
    void SetSelection(int selection);
    int GetSelection() const { return selection_; }
    Element* GetOption(int index);
    int GetNumOptions();
    // Adds an option before index before (-1 for the end); returns its index.
    int Add(const String& rml, const String& value, int before = -1, bool selectable = true);
    int Add(ElementPtr element, int before = -1);
    void Remove(int index);
    void RemoveAll();

    void ShowSelectBox();
    void HideSelectBox();
    // Closes the box and returns to the option chosen when it opened.
    void CancelSelectBox();
    bool IsSelectBoxVisible() const { return open_; }

protected:
    void OnChildAdd(Element* child) override;
    void ProcessDefaultAction(Event& event) override;

private:
    void Choose(int index, bool send_change);
    void UpdateValuePart();
    int Step(int from, int direction);
    bool Selectable(int index);

    Element* value_part_ = nullptr;
    Element* arrow_part_ = nullptr;
    Element* box_part_ = nullptr;
    int selection_ = -1;
    int selection_on_open_ = -1;
    bool open_ = false;
};

} // namespace Rml
