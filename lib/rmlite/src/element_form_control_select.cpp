/*
 * Implements a drop-down select built from three generated children. The value part shows the
 * chosen option's inner RML, the arrow part sits beside it, and the box part holds the options,
 * hidden with display none until opened. selection_ indexes the box part's children and is -1 for
 * none. Choose is the one path that moves the checked pseudo-class, refreshes the value part and
 * value attribute, and may dispatch change. Opening records selection_on_open_ so Escape or blur
 * can restore it.
 */
#include "rmlite/ElementFormControlSelect.h"

#include <algorithm>

#include "rmlite/Factory.h"
#include "rmlite/Input.h"

namespace Rml {

ElementFormControlSelect::ElementFormControlSelect(const String& tag) : ElementFormControl(tag)
{
    value_part_ = AppendChild(Factory::InstanceElement(this, "*", "selectvalue", {}), false);
    arrow_part_ = AppendChild(Factory::InstanceElement(this, "*", "selectarrow", {}), false);
    box_part_ = AppendChild(Factory::InstanceElement(this, "*", "selectbox", {}), false);
    // The box starts hidden and is shown by removing this property in ShowSelectBox.
    box_part_->SetProperty(PropertyId::Display, Property(Style::Display::None));
}

void ElementFormControlSelect::OnChildAdd(Element* child)
{
    ElementFormControl::OnChildAdd(child);
    // Options from RML move into the box; the select keeps no DOM children.
    if (child->GetParentNode() != this || child == value_part_ || child == arrow_part_ || child == box_part_ || !box_part_)
        return;
    ElementPtr moved = RemoveChild(child);
    // A child that is not an option is taken out of the select and not added anywhere.
    if (child->GetTagName() != "option")
        return;
    Element* option = box_part_->AppendChild(std::move(moved));
    // The first selectable option is chosen when nothing is selected yet. An option with
    // "selected" always wins, so a later one overrides an earlier one.
    if (selection_ < 0 || option->HasAttribute("selected")) {
        if (option->HasAttribute("selected") || Selectable(GetNumOptions() - 1))
            Choose(GetNumOptions() - 1, false);
    }
}

int ElementFormControlSelect::GetNumOptions() { return box_part_->GetNumChildren(); }

Element* ElementFormControlSelect::GetOption(int index) { return box_part_->GetChild(index); }

bool ElementFormControlSelect::Selectable(int index)
{
    Element* option = GetOption(index);
    return option && !option->HasAttribute("disabled");
}

// With no option chosen, the value is an empty string.
String ElementFormControlSelect::GetValue() const
{
    Element* option = box_part_->GetChild(selection_);
    return option ? option->GetAttribute<String>("value", "") : String();
}

void ElementFormControlSelect::SetValue(const String& value)
{
    for (int i = 0; i < GetNumOptions(); ++i)
        if (GetOption(i)->GetAttribute<String>("value", "") == value) {
            Choose(i, false);
            return;
        }
    // A value that matches no option clears the selection.
    Choose(-1, false);
}

void ElementFormControlSelect::SetSelection(int selection)
{
    const int n = GetNumOptions();
    // Out-of-range indices clamp. With 3 options, 7 becomes 2 and −4 becomes 0. With no options
    // the result is −1. Clamping does not skip disabled options.
    Choose(n == 0 ? -1 : std::clamp(selection, 0, n - 1), false);
}

void ElementFormControlSelect::Choose(int index, bool send_change)
{
    // Compared before selection_ changes, so re-choosing the current option neither rewrites the
    // attribute nor sends change.
    const bool changed = index != selection_;
    if (Element* old = GetOption(selection_))
        old->SetPseudoClass("checked", false);
    selection_ = index;
    if (Element* option = GetOption(selection_))
        option->SetPseudoClass("checked", true);
    UpdateValuePart();
    // Listeners of change read the value from the attribute too.
    if (changed || !HasAttribute("value"))
        SetAttribute("value", GetValue());
    // Only user choices pass send_change, so programmatic selection never dispatches change.
    if (changed && send_change)
        DispatchEvent(EventId::Change, {{"value", Variant(GetValue())}});
}

void ElementFormControlSelect::UpdateValuePart()
{
    Element* option = GetOption(selection_);
    value_part_->SetInnerRML(option ? option->GetInnerRML() : String());
}

int ElementFormControlSelect::Add(const String& rml, const String& value, int before, bool selectable)
{
    ElementPtr option = Factory::InstanceElement(this, "option", "option", {{"value", Variant(value)}});
    if (!selectable)
        option->SetAttribute("disabled", String());
    option->SetInnerRML(rml);
    return Add(std::move(option), before);
}

int ElementFormControlSelect::Add(ElementPtr element, int before)
{
    if (!element)
        return -1;
    const int n = GetNumOptions();
    // An index out of range appends. With 3 options, before 5 gives index 3.
    const int index = before < 0 || before >= n ? n : before;
    Element* option = index == n ? box_part_->AppendChild(std::move(element))
                                 : box_part_->InsertBefore(std::move(element), GetOption(index));
    // A selection at or after the insertion point moves up one, so it still refers to the same
    // option.
    if (selection_ >= index)
        ++selection_;
    // When nothing is selected, the first enabled option added becomes the selection. An option
    // carrying "selected" is chosen even when a selection exists.
    if (selection_ < 0 && !option->HasAttribute("disabled"))
        Choose(index, false);
    else if (option->HasAttribute("selected"))
        Choose(index, false);
    return index;
}

void ElementFormControlSelect::Remove(int index)
{
    Element* option = GetOption(index);
    if (!option)
        return;
    box_part_->RemoveChild(option);
    // When the chosen option is removed, the option now at that index is chosen, or the last one.
    // Setting −1 first stops Choose from clearing checked on whatever option now sits at the old
    // index, and makes it count as a change so the attribute updates.
    if (selection_ == index) {
        selection_ = -1;
        Choose(GetNumOptions() > 0 ? std::min(index, GetNumOptions() - 1) : -1, false);
    } else {
        // Options after the removed one move down by one, so the selection follows its option.
        if (selection_ > index)
            --selection_;
        UpdateValuePart();
    }
}

void ElementFormControlSelect::RemoveAll()
{
    // The box is closed and the selection cleared before removal, so neither selection_ nor the
    // checked state refers to a removed option.
    HideSelectBox();
    Choose(-1, false);
    while (GetNumOptions() > 0)
        box_part_->RemoveChild(GetOption(GetNumOptions() - 1));
}

void ElementFormControlSelect::ShowSelectBox()
{
    if (open_ || IsDisabled())
        return;
    open_ = true;
    // Remembered so that Escape or losing focus can restore the choice made before opening.
    selection_on_open_ = selection_;
    box_part_->RemoveProperty(PropertyId::Display);
    // The select and its value part both show the open state.
    SetPseudoClass("checked", true);
    value_part_->SetPseudoClass("checked", true);
}

void ElementFormControlSelect::HideSelectBox()
{
    if (!open_)
        return;
    open_ = false;
    box_part_->SetProperty(PropertyId::Display, Property(Style::Display::None));
    SetPseudoClass("checked", false);
    value_part_->SetPseudoClass("checked", false);
}

void ElementFormControlSelect::CancelSelectBox()
{
    if (!open_)
        return;
    HideSelectBox();
    Choose(selection_on_open_, false);
}

int ElementFormControlSelect::Step(int from, int direction)
{
    // Skips disabled options in the given direction. If none is found, it stays at from. Example:
    // options 0–3 with 2 disabled, going down from 1, gives 3.
    for (int i = from + direction; i >= 0 && i < GetNumOptions(); i += direction)
        if (Selectable(i))
            return i;
    return from;
}

void ElementFormControlSelect::ProcessDefaultAction(Event& event)
{
    ElementFormControl::ProcessDefaultAction(event);
    if (IsDisabled())
        return;
    switch (event.GetId()) {
    case EventId::Click: {
        // A click on an option picks it; anywhere else on the select opens or closes the box.
        Element* target = event.GetTargetElement();
        // A click on an option or anything inside it picks that option and closes the box, while a
        // disabled option ignores the click. A click on the box itself but outside every option
        // does nothing.
        if (box_part_->Contains(target) && target != box_part_) {
            for (int i = 0; i < GetNumOptions(); ++i)
                if (GetOption(i)->Contains(target)) {
                    if (!Selectable(i))
                        return;
                    HideSelectBox();
                    Choose(i, true);
                    return;
                }
            return;
        }
        if (target == box_part_)
            return;
        // Any other click on the select or its value and arrow parts toggles the box.
        open_ ? HideSelectBox() : ShowSelectBox();
        break;
    }
    case EventId::Keydown: {
        // Only keys aimed at the select or its descendants are handled.
        if (!Contains(event.GetTargetElement()))
            return;
        const int key = event.GetParameter<int>("key_identifier", 0);
        bool used = true;
        if (!open_) {
            if (key == Input::KI_RETURN || key == Input::KI_NUMPADENTER || key == Input::KI_SPACE)
                ShowSelectBox();
            else
                used = false;
        } else if (key == Input::KI_UP || key == Input::KI_DOWN) {
            // While the box is open, the arrows move the selection without a change event. The
            // choice is committed later.
            Choose(Step(selection_, key == Input::KI_UP ? -1 : 1), false);
        } else if (key == Input::KI_RETURN || key == Input::KI_NUMPADENTER || key == Input::KI_SPACE) {
            const int chosen = selection_;
            HideSelectBox();
            // The selection is restored to its value at opening before Choose runs. Change is then
            // sent only when the committed option differs from the one chosen before opening.
            selection_ = selection_on_open_;
            Choose(chosen, true);
        } else if (key == Input::KI_ESCAPE) {
            CancelSelectBox();
        } else {
            used = false;
        }
        // Keys the select used stop propagating, so they do not also act further up, for example
        // to move focus.
        if (used)
            event.StopPropagation();
        break;
    }
    case EventId::Blur:
        // A blur aimed at the select itself closes an open box and restores the earlier choice.
        if (event.GetTargetElement() == this)
            CancelSelectBox();
        break;
    default: break;
    }
}

} // namespace Rml
