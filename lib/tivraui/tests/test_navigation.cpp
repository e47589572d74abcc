// Arrow keys move focus through navigation containers: lists with and without wrapping, climbing to
// the enclosing container, grids of lines, spatial choice and primary focus; and the tab-order search.
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/Input.h"
#include "tivraui/document.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;
using Rml::Input::KeyIdentifier;

namespace {

// A fresh context is opened for each test and closed in TearDown. Tests build trees under its root
// element.
class NavigationTest : public UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        context = open_new_context();
        root = context.get_root_element();
    }
    // box gives each element a fixed size so layout produces positions to navigate between; item
    // also makes it focusable.
    Element* box(Element* parent, float width = 100, float height = 40)
    {
        Element* e = context.create_element<Element>(parent, 0u, std::string_view("div"), false);
        e->set_width(width, Unit::Px);
        e->set_height(height, Unit::Px);
        return e;
    }
    Element* item(Element* parent, float width = 100, float height = 40)
    {
        Element* e = box(parent, width, height);
        e->enable_focus();
        return e;
    }
    Element* container(Element* parent, NavigationType type)
    {
        Element* e = context.create_element<Element>(parent, 0u, std::string_view("div"), false);
        e->set_as_navigation_container(type);
        return e;
    }
    // Sends the keys with the context closed, as the draw hook does, and returns the focused element.
    Rml::Element* press(Element* from, std::initializer_list<KeyIdentifier> keys)
    {
        // Layout must be current before focus and key handling, hence the update.
        context.close();
        update();
        from->get_library_element()->Focus();
        for (KeyIdentifier key : keys)
            library->ProcessKeyDown(key, 0);
        // The context is reopened before returning so the test can keep creating elements, and
        // TearDown's close has an open context to close.
        context.open();
        return library->GetFocusElement();
    }
    void TearDown() override
    {
        context.close();
        UITest::TearDown();
    }
    ContextId context = kNullContext;
    Document* root = nullptr;
};

} // namespace

TEST_F(NavigationTest, VerticalListsStepWrapAndClimb)
{
    Element* list = container(root, NavigationType::Vertical);
    Element* a0 = item(list);
    Element* a1 = item(list);
    Element* a2 = item(list);
    // The hidden group sits between list and below. Pressing down from a2 has to step over it
    // because its display is none.
    Element* hidden_group = container(root, NavigationType::Vertical);
    item(hidden_group);
    hidden_group->set_display(Display::None);
    Element* below = item(root);
    EXPECT_EQ(press(a0, {Rml::Input::KI_DOWN}), a1->get_library_element());
    EXPECT_EQ(press(a2, {Rml::Input::KI_DOWN}), below->get_library_element()) << "past the end: the enclosing container's next entry";
    EXPECT_EQ(press(a0, {Rml::Input::KI_UP}), a0->get_library_element()) << "nothing above: the key is consumed";
    EXPECT_EQ(press(below, {Rml::Input::KI_UP}), a2->get_library_element()) << "entering a list backwards takes its last entry";
    // With wrapping, moving past either end of the list lands on the opposite end instead of
    // leaving the list.
    list->set_nav_wrapping(true);
    EXPECT_EQ(press(a2, {Rml::Input::KI_DOWN}), a0->get_library_element());
    EXPECT_EQ(press(a0, {Rml::Input::KI_UP}), a2->get_library_element());
    a1->set_enabled(false);
    EXPECT_EQ(press(a0, {Rml::Input::KI_DOWN}), a2->get_library_element()) << "disabled elements drop out";
    EXPECT_EQ(root->get_nav_children(), (std::vector<Element*>{list, below})) << "an empty container drops out";
}

TEST_F(NavigationTest, GridLinesKeepTheirPosition)
{
    // The row's two columns sit side by side under the flex display. Left and right move between
    // columns and keep the item's index within its column.
    Element* row = container(root, NavigationType::GridRow);
    row->set_display(Display::Flex);
    Element* left = container(row, NavigationType::GridColumn);
    Element* right = container(row, NavigationType::GridColumn);
    std::vector<Element*> l, r;
    for (int i = 0; i < 4; ++i)
        l.push_back(item(left));
    for (int i = 0; i < 2; ++i)
        r.push_back(item(right));
    EXPECT_EQ(press(l[1], {Rml::Input::KI_RIGHT}), r[1]->get_library_element());
    // l[3] has index 3 but the right column only has indices 0 and 1, so the index is clamped to
    // 1.
    EXPECT_EQ(press(l[3], {Rml::Input::KI_RIGHT}), r[1]->get_library_element()) << "clamped to the shorter column";
    EXPECT_EQ(press(r[0], {Rml::Input::KI_LEFT}), l[0]->get_library_element());
    EXPECT_EQ(press(l[3], {Rml::Input::KI_DOWN}), l[3]->get_library_element()) << "grid lines never wrap";
}

TEST_F(NavigationTest, SpatialChoiceAndPrimaryFocus)
{
    Element* field = container(root, NavigationType::Spatial);
    field->set_position(Position::Relative);
    field->set_height(300, Unit::Px);
    // Each item is placed at absolute (x, y) inside the field, and each is 40 px square.
    auto place = [&](float x, float y) {
        Element* e = item(field, 40, 40);
        e->set_position(Position::Absolute);
        e->set_left(x, Unit::Px);
        e->set_top(y, Unit::Px);
        return e;
    };
    Element* from = place(0, 100);
    Element* far_off_axis = place(100, 0);
    Element* near_off_axis = place(100, 120);
    Element* further = place(200, 100);
    (void)far_off_axis;
    (void)further;
    // from is at (0, 100). far_off_axis is at (100, 0), 100 across and 100 off the axis, and
    // near_off_axis is at (100, 120), 100 across and 20 off. further is on the axis but 200
    // across, so the nearest gap along the key's axis decides first.
    EXPECT_EQ(press(from, {Rml::Input::KI_RIGHT}), near_off_axis->get_library_element())
        << "same gap along the key's axis: the closer one across it wins";

    Element* strip = container(root, NavigationType::Horizontal);
    strip->set_display(Display::Flex);
    item(strip);
    Element* chosen = item(strip);
    item(strip);
    chosen->set_as_primary_focus(true);
    Element* above = item(root);
    // above's library node is moved to sit before the field, so in library order the strip becomes
    // the next entry after the field.
    root->get_library_element()->InsertBefore(above->get_library_element()->GetParentNode()->RemoveChild(above->get_library_element()),
        field->get_library_element());
    // Pressing down leaves the field and enters the horizontal strip across its axis.
    EXPECT_EQ(press(near_off_axis, {Rml::Input::KI_DOWN}), chosen->get_library_element()) << "entered across its axis: primary focus";
}

TEST_F(UITest, TabOrderSearchWrapsAroundTheDocument)
{
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    std::vector<Element*> items;
    for (int i = 0; i < 3; ++i) {
        // Each item is wrapped in its own holder, so the search has to climb out of one subtree
        // and into the next.
        Element* holder = context.create_element<Element>(root, 0u, std::string_view("div"), false);
        Element* e = context.create_element<Element>(holder, 0u, std::string_view("div"), false);
        e->enable_focus();
        items.push_back(e);
    }
    // items[1] is no longer focusable, so the search skips over it.
    items[1]->set_focusable(false);
    context.close();
    update();
    // Forward from items[0] skips items[1] and gives items[2]. Forward from items[2] wraps to the
    // start. Backward from items[2] skips items[1] and reaches items[0].
    EXPECT_EQ(find_next_focusable(items[0]->get_library_element(), true), items[2]->get_library_element());
    EXPECT_EQ(find_next_focusable(items[2]->get_library_element(), true), items[0]->get_library_element());
    EXPECT_EQ(find_next_focusable(items[2]->get_library_element(), false), items[0]->get_library_element());
}
