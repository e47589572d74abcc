// Elements: the frontend tree beside the library tree, state styles, enabled state, texts, images and
// the library events turned into frontend events.
#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/Input.h"
#include "tivraui/document.h"
#include "tivraui/image.h"
#include "tivraui/label.h"
#include "tivraui/text_input.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;
using Rml::PropertyId;

namespace {

class Probe : public Element {
public:
    // The fixed 100 by 40 px size gives each probe a layout box, so mouse positions can hit it.
    Probe(ResourceId id, Element* parent, uint32_t mask, bool consume_arrows = false)
        : Element(id, parent, mask, "div", false), consume_arrows_(consume_arrows)
    {
        set_width(100, Unit::Px);
        set_height(40, Unit::Px);
    }
    // Returns true, consuming the key, only for arrow keys and only when consume_arrows is set.
    // The range test relies on the library's four arrow identifiers running contiguously from
    // KI_LEFT to KI_DOWN.
    bool handle_navigation_key(Rml::Event& event) override
    {
        const int key = event.GetParameter<int>("key_identifier", 0);
        return consume_arrows_ && key >= Rml::Input::KI_LEFT && key <= Rml::Input::KI_DOWN;
    }
    // The context open on the thread is recorded with each event, so a test can check which
    // context dispatch bound.
    void process_event(const Event& event) override
    {
        events.push_back(event);
        open_during_events.push_back(get_current_context());
    }
    std::vector<Event> of(EventType type) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.type == type)
                out.push_back(e);
        return out;
    }
    std::vector<Event> events;
    std::vector<ContextId> open_during_events;

private:
    bool consume_arrows_;
};

// The list is global so that the captureless sink lambda can append to it.
std::vector<std::pair<uint32_t, uint32_t>> g_queued_callbacks; // (callback, event type)

// Creates a frontend div in the given context. The text flag decides whether the element accepts
// text.
Element* div(ContextId context, Element* parent, bool text = false)
{
    return context.create_element<Element>(parent, 0u, std::string_view("div"), text);
}

} // namespace

TEST_F(UITest, FrontendTreeFollowsTheLibraryTree)
{
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    Element* a = div(context, root);
    Element* b = div(context, root);
    Element* child = div(context, a);
    EXPECT_EQ(child->get_library_element()->GetParentNode(), a->get_library_element());
    // set_parent moves the library node as well as the frontend link, and drops child from a's
    // child list.
    child->set_parent(b);
    EXPECT_EQ(child->get_library_element()->GetParentNode(), b->get_library_element());
    EXPECT_TRUE(a->get_children().empty());
    EXPECT_EQ(b->get_children(), std::vector<Element*>{child});

    // A null parent leaves the element detached from the library tree. set_parent then has no
    // effect on it.
    Element* loose = div(context, nullptr);
    EXPECT_EQ(loose->get_library_element()->GetParentNode(), nullptr) << "owns its library element";
    loose->set_parent(a);
    EXPECT_EQ(loose->get_library_element()->GetParentNode(), nullptr) << "an element without a parent cannot be given one";

    // remove_child returns false for an element that isn't a direct child. With false as the
    // second argument, the element is detached but stays a live resource.
    EXPECT_FALSE(root->remove_child(child->get_resource_id(), true)) << "not a child of the root";
    EXPECT_TRUE(b->remove_child(child->get_resource_id(), false));
    EXPECT_EQ(get_resource(child->get_resource_id()), child) << "removed without destroying";

    Label* label = context.create_element<Label>(root, LabelStyle::Normal);
    Element* under_label = div(context, label);
    // Children created under a text-carrying element are not recorded there. clear_children
    // therefore finds nothing to destroy.
    EXPECT_TRUE(label->get_children().empty()) << "text-carrying elements do not track children";
    label->clear_children();
    EXPECT_EQ(get_resource(under_label->get_resource_id()), under_label);

    const ResourceId b_id = b->get_resource_id();
    root->remove_child(b_id, true);
    // The root had a, b and the label. Destroying b leaves 2 children and removes b's node from
    // the document. child had already left b and stays alive.
    EXPECT_EQ(root->get_children().size(), 2u);
    EXPECT_EQ(context.get_document()->GetElementById(b->get_id().c_str()), nullptr);
    EXPECT_EQ(label->add_option("x", "y"), nullptr) << "options only go into select elements";
    context.close();
}

TEST_F(UITest, StateStylesApplyInOrderWhenTheirStatesAreAllActive)
{
    const ContextId context = open_new_context();
    Element* e = div(context, context.get_root_element());
    e->set_opacity(1.f);
    Style* hover = context.create_style();
    hover->set_opacity(0.5f);
    Style* hover_focus = context.create_style();
    hover_focus->set_opacity(0.25f);
    auto opacity = [e] { return e->get_library_element()->GetLocalProperty(PropertyId::Opacity)->Get<float>(); };

    // The hover state is active before any style is registered for it.
    e->set_style_enabled("hover", true);
    e->add_style(hover, "hover");
    EXPECT_FLOAT_EQ(opacity(), 1.f) << "adding a style does not apply it";
    e->set_style_enabled("hover", true);
    EXPECT_FLOAT_EQ(opacity(), 1.f) << "enabling an active state does not reapply";
    // hover_focus applies only while both hover and focus are active. Applicable styles are
    // applied in the order they were added.
    e->add_style_for_states(hover_focus, {"hover", "focus"});
    e->apply_styles();
    EXPECT_FLOAT_EQ(opacity(), 0.5f);
    e->set_style_enabled("focus", true);
    EXPECT_FLOAT_EQ(opacity(), 0.25f) << "later styles win";
    e->set_style_enabled("focus", false);
    EXPECT_FLOAT_EQ(opacity(), 0.5f);
    e->set_style_enabled("hover", false);
    EXPECT_FLOAT_EQ(opacity(), 1.f) << "the element's own value comes back";
    EXPECT_FALSE(e->is_style_enabled("hover"));
    context.close();
}

TEST_F(UITest, DisablingAParentDisablesDescendantsUntilReEnabled)
{
    const ContextId context = open_new_context();
    Element* parent = div(context, context.get_root_element());
    Element* middle = context.create_element<Probe>(parent, event_bit(EventType::Enable));
    Element* leaf = div(context, middle);
    auto disabled = [](Element* e) { return e->get_library_element()->HasAttribute("disabled"); };
    // Disabling the parent sets the disabled attribute on every descendant.
    parent->set_enabled(false);
    EXPECT_TRUE(disabled(middle) && disabled(leaf));
    EXPECT_FALSE(leaf->is_enabled());
    middle->set_enabled(false);
    // The middle element's own disable was set before the parent was re-enabled. Its subtree
    // therefore stays disabled until that own setting is cleared.
    parent->set_enabled(true);
    EXPECT_FALSE(disabled(parent));
    EXPECT_TRUE(disabled(middle) && disabled(leaf)) << "the middle element's own setting still holds";
    middle->set_enabled(true);
    EXPECT_FALSE(disabled(leaf));
    // The probe gets one Enable event with active false when the parent disables it. It gets one
    // with active true when its own re-enable makes it enabled. Re-enabling the parent, while the
    // middle was still disabled itself, sent none.
    const auto enables = static_cast<Probe*>(middle)->of(EventType::Enable);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_FALSE(std::get<EventEnable>(enables[0].data).active);
    EXPECT_TRUE(std::get<EventEnable>(enables[1].data).active);
    context.close();
}

TEST_F(UITest, TextsAreEscapedLabelsAndImagesKeepTheirDefaults)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a & b", "a &amp; b"}, {"<i>\"x\"</i>", "&lt;i&gt;&quot;x&quot;&lt;/i&gt;"}, {"one\ntwo", "one<br/>two"}, {"it's", "it's"}};
    for (const auto& c : cases)
        EXPECT_EQ(escape_text(c.in), c.out) << c.in;

    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    Label* plain = context.create_element<Label>(root, "Tom & Jerry", LabelStyle(4));
    EXPECT_TRUE(plain->get_properties().count(PropertyId::Display));
    EXPECT_FALSE(plain->get_properties().count(PropertyId::FontSize)) << "no typography for an unknown label style";
    Element* no_text = div(context, root);
    // The div was created without the text flag, so set_text is dropped.
    no_text->set_text("ignored");
    Span* span = context.create_element<Span>(root, "<b>&");
    // false selects the password type.
    TextInput* password = context.create_element<TextInput>(root, false);
    password->set_text("secret");
    EXPECT_EQ(password->get_input_text(), "secret");
    EXPECT_EQ(password->get_library_element()->GetAttribute<Rml::String>("type", ""), "password");
    // An empty source still writes an src attribute, set to the empty string rather than left
    // absent.
    Image* image = context.create_element<Image>(root, "");
    EXPECT_EQ(image->get_library_element()->GetAttribute<Rml::String>("src", "unset"), "");
    EXPECT_EQ(image->get_type_name(), "ImageView");
    // process_updates applies the pending texts and update() lays out the document before the
    // inner RML is read.
    context.process_updates();
    update();
    EXPECT_EQ(plain->get_library_element()->GetInnerRML(), "Tom &amp; Jerry");
    EXPECT_EQ(no_text->get_library_element()->GetInnerRML(), "");
    EXPECT_EQ(span->get_library_element()->GetInnerRML(), "&lt;b&gt;&amp;");
    context.close();
}

TEST_F(UITest, LibraryEventsBecomeFrontendEvents)
{
    // The sink receives each queued UI callback with the event that triggered it, and stores the
    // callback value and the event type.
    set_ui_callback_sink([](ResourceId, const Event& event, const UICallback& callback) {
        g_queued_callbacks.emplace_back(callback.callback, uint32_t(event.type));
    });
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    const uint32_t mask = event_bit(EventType::Click) | event_bit(EventType::MouseButton) | event_bit(EventType::Navigate) |
                          event_bit(EventType::MenuAction) | event_bit(EventType::Text) | event_bit(EventType::Focus);
    Probe* probe = context.create_element<Probe>(root, mask);
    Probe* consumer = context.create_element<Probe>(root, event_bit(EventType::Navigate) | event_bit(EventType::MenuAction), true);
    // inner is 10 px tall at the top of the probe, so the mouse position (20, 5) falls on inner
    // rather than the probe itself.
    Element* inner = div(context, probe);
    inner->set_height(10, Unit::Px);
    probe->enable_focus();
    consumer->enable_focus();
    probe->register_callback(context, 0x80001000, 1);
    probe->register_callback(context, 0x80002000, 2);
    // The context is closed before any input is fed in. Dispatch has to open the element's context
    // itself for each event.
    context.close();
    update();

    // Events arrive with the context closed, as on the present thread.
    library->ProcessMouseMove(20, 5, 0);
    // Button 1 reports as MouseButton::Right and button 0 makes the click. The two presses and two
    // releases give four MouseButton events.
    library->ProcessMouseButtonDown(1, 0);
    library->ProcessMouseButtonUp(1, 0);
    library->ProcessMouseButtonDown(0, 0);
    library->ProcessMouseButtonUp(0, 0);
    const auto clicks = probe->of(EventType::Click);
    ASSERT_EQ(clicks.size(), 1u) << "a click on a child bubbles to the element";
    EXPECT_FLOAT_EQ(std::get<EventClick>(clicks[0].data).x, 20.f);
    EXPECT_FLOAT_EQ(std::get<EventClick>(clicks[0].data).y, 5.f);
    const auto buttons = probe->of(EventType::MouseButton);
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(std::get<EventMouseButton>(buttons[0].data).button, MouseButton::Right);
    EXPECT_TRUE(std::get<EventMouseButton>(buttons[0].data).pressed);
    EXPECT_FALSE(std::get<EventMouseButton>(buttons[1].data).pressed);
    // Both registered callbacks are queued for each masked event, the first registered coming
    // first.
    EXPECT_EQ(g_queued_callbacks.front(), std::make_pair(0x80001000u, uint32_t(EventType::MouseButton)));
    EXPECT_EQ(g_queued_callbacks[1].first, 0x80002000u) << "callbacks queue in registration order";
    EXPECT_EQ(try_close_current_context(), kNullContext) << "dispatch restores the thread's binding";
    for (ContextId open : probe->open_during_events)
        EXPECT_EQ(open, context);

    probe->events.clear();
    // With the probe focused, the up arrow becomes Navigate Up and Return becomes MenuAction
    // Accept.
    ASSERT_TRUE(probe->get_library_element()->Focus());
    library->ProcessKeyDown(Rml::Input::KI_UP, 0);
    library->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
    ASSERT_EQ(probe->of(EventType::Navigate).size(), 1u);
    EXPECT_EQ(std::get<EventNavigate>(probe->of(EventType::Navigate)[0].data).direction, NavDirection::Up);
    ASSERT_EQ(probe->of(EventType::MenuAction).size(), 1u);
    EXPECT_EQ(std::get<EventMenuAction>(probe->of(EventType::MenuAction)[0].data).action, MenuAction::Accept);

    ASSERT_TRUE(consumer->get_library_element()->Focus());
    // The consumer returns true for this arrow from handle_navigation_key, so neither event type
    // is produced.
    library->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
    EXPECT_TRUE(consumer->of(EventType::Navigate).empty() && consumer->of(EventType::MenuAction).empty())
        << "a consumed arrow key gives neither event";

    probe->events.clear();
    // A change event makes a Text event only when the element has input text. Before
    // set_input_text there is none.
    probe->get_library_element()->DispatchEvent("change", {});
    EXPECT_TRUE(probe->of(EventType::Text).empty()) << "no value attribute, no text event";
    probe->set_input_text("typed");
    probe->get_library_element()->DispatchEvent("change", {});
    ASSERT_EQ(probe->of(EventType::Text).size(), 1u);
    EXPECT_EQ(std::get<EventText>(probe->of(EventType::Text)[0].data).text, "typed");
    // The sink is reset so later tests don't append to the global list.
    set_ui_callback_sink(nullptr);
}
