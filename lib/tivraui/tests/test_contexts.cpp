// Context keys, the open/close discipline, resources, fatal misuse and the update pass.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "rmlite/Context.h"
#include "rmlite/ElementDocument.h"
#include "tivraui/document.h"
#include "tivraui/label.h"
#include "tivraui/slot_map.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;

namespace {

// Counts the events it receives and, when asked, queues itself again from its update handler.
class Probe : public Element {
public:
    // The frontend element is a library div that carries no text, with the given event mask.
    Probe(ResourceId id, Element* parent, uint32_t mask = 0) : Element(id, parent, mask, "div", false) {}
    // Every event is stored. When requeue is set, an Update event queues the element again from
    // inside the handler. This shows whether a re-queue lands in the running pass or the next one.
    void process_event(const Event& event) override
    {
        events.push_back(event);
        if (event.type == EventType::Update && requeue)
            queue_update();
    }
    // Counts stored events of one type; the bool comparison adds 0 or 1 per event.
    int count(EventType type) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.type == type;
        return n;
    }
    std::vector<Event> events;
    bool requeue = false;
};

// Each destruction increments a counter the test owns, so the test can see whether and how often
// the context destroyed the resource.
class Tracked : public Style {
public:
    Tracked(ResourceId id, int* destroyed) : Style(id), destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }

private:
    int* destroyed_;
};

// Message boxes go to stderr so that death tests can match them.
class StderrMessageBoxes : public MessageBoxes {
public:
    // EXPECT_EXIT matches its regular expression against the child's stderr, so the box text is
    // written there. The title argument is dropped.
    void show_error(const std::string&, const std::string& message) override { std::fprintf(stderr, "box: %s\n", message.c_str()); }
};

} // namespace

// Keys hold the slot index in the low 20 bits and the version from bit 20 up, starting at version
// 1. Freed slots wait in a queue and are only reused once more than 64 are waiting. After 64
// erases, the next insert still gets the fresh index 66. After the 65th erase, the insert takes
// slot 0, the oldest freed, at version 2.
TEST(SlotMapTest, ReusesFreedSlotsOnlyAfterMoreThan64AndNeverResolvesStaleKeys)
{
    SlotMap<int> map;
    std::vector<uint32_t> keys;
    for (int i = 0; i < 66; ++i)
        keys.push_back(*map.insert(i));
    EXPECT_EQ(keys[0], 1u << 20) << "index 0, version 1";
    EXPECT_EQ(keys[5], 5u | (1u << 20));
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(map.erase(keys[size_t(i)]));
    EXPECT_FALSE(map.erase(keys[0])) << "erasing twice";
    // A freed slot must not resolve under its old key. It must not resolve under the next version
    // either, until an insert actually fills it.
    EXPECT_EQ(map.find(keys[0]), nullptr);
    // The freed key carries the new version; it still must not resolve to the empty slot.
    EXPECT_EQ(map.find(keys[0] + (1u << 20)), nullptr);
    EXPECT_EQ(*map.insert(100) & 0xFFFFF, 66u) << "64 queued keys are not yet enough for reuse";
    ASSERT_TRUE(map.erase(keys[64]));
    const uint32_t reused = *map.insert(7);
    EXPECT_EQ(reused, keys[0] + (1u << 20)) << "oldest freed slot, next version";
    EXPECT_EQ(*map.find(reused), 7);
    EXPECT_EQ(map.find(keys[0]), nullptr);
    // 66 inserted, 65 erased and 2 inserted again, leaving 3 live entries.
    EXPECT_EQ(map.size(), 66u - 65u + 2u);
}

// Once a slot's version has reached the highest value the key allows, the map must stop handing
// that slot out. Handing it out again would let a stale key from an earlier version match it.
TEST(SlotMapTest, RetiresASlotWhoseVersionNoLongerFitsTheKey)
{
    SlotMap<int> map;
    std::vector<uint32_t> keys;
    for (int i = 0; i < 65; ++i)
        keys.push_back(*map.insert(i));
    for (uint32_t key : keys)
        map.erase(key);
    // With 65 keys queued each insert takes the oldest and the erase queues it again one version on,
    // so the 65 slots take turns; slot 0 reaches the last version that fits in 1022 rounds.
    uint32_t last_of_slot0 = 0;
    for (int i = 0; i < 65 * 1022; ++i) {
        const uint32_t key = *map.insert(i);
        if ((key & 0xFFFFF) == 0)
            last_of_slot0 = key;
        map.erase(key);
    }
    // The initial erase loop already moved slot 0 to version 2, so its 1022 turns carry versions 2
    // through 1023. Erasing the last of those would need version 1024, which the map refuses.
    EXPECT_EQ(last_of_slot0 >> 20, 1023u);
    // None of 200 further inserts may land on index 0; freed slots and fresh indices must cover
    // all of them.
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(*map.insert(i) & 0xFFFFF, 0u) << "slot 0 is retired";
}

// The first context and its root both get index 0 at version 1. The first element created in the
// context takes index 1 and has kElementFlag set. Its library element id is the type name joined
// to that full key. A style's key has the flag clear, and dereferencing a ResourceId yields the
// resource.
TEST_F(UITest, KeysOfTheFirstContextRootElementAndStyle)
{
    const ContextId context = create_context();
    EXPECT_EQ(context.slot_id, 1u << 20);
    context.open();
    EXPECT_EQ(context.get_root_element()->get_resource_id().slot_id, 1u << 20);
    Label* label = context.create_element<Label>(context.get_root_element(), "hello", LabelStyle::Normal);
    const uint32_t expected = 1u | (1u << 20) | kElementFlag;
    EXPECT_EQ(label->get_resource_id().slot_id, expected);
    EXPECT_EQ(label->get_library_element()->GetId(), "Label-" + std::to_string(expected));
    EXPECT_EQ(get_resource(label->get_resource_id()), label);
    Style* style = context.create_style();
    EXPECT_EQ(style->get_resource_id().slot_id & kElementFlag, 0u);
    EXPECT_FALSE(style->is_element());
    EXPECT_EQ(&*style->get_resource_id(), style);
    EXPECT_EQ(get_context_from_document(context.get_document()), context);
    EXPECT_EQ(get_context_from_document(nullptr), kNullContext);
    context.close();
}

TEST_F(UITest, ContextPropertiesOfAnUnknownIdAreFalse)
{
    // No context was ever created with this id. The getters report false, and the setter is
    // silently ignored rather than being a fatal error.
    const ContextId bogus{0x12345};
    EXPECT_FALSE(bogus.captures_input());
    EXPECT_FALSE(bogus.captures_mouse());
    bogus.set_captures_input(true);
    const ContextId context = create_context();
    // A new context starts out capturing input. Clearing the mouse flag leaves the input flag
    // untouched.
    EXPECT_TRUE(context.captures_input());
    context.set_captures_mouse(false);
    EXPECT_FALSE(context.captures_mouse());
    EXPECT_TRUE(context.captures_input());
}

TEST_F(UITest, OpenIfNotAlreadyAndTryClose)
{
    const ContextId context = create_context();
    // open_if_not_already returns true only when this call did the opening.
    // try_close_current_context returns the context it closed, or kNullContext when nothing was
    // open.
    EXPECT_TRUE(context.open_if_not_already());
    EXPECT_FALSE(context.open_if_not_already());
    EXPECT_EQ(get_current_context(), context);
    EXPECT_EQ(try_close_current_context(), context);
    EXPECT_EQ(try_close_current_context(), kNullContext);
}

// Opening a context that another thread holds blocks until that thread closes it. The other thread
// can therefore only note "other opened" after main has noted "main closing" and closed. The
// started flag just makes sure the other thread is running before main closes.
TEST_F(UITest, ASecondThreadWaitsForTheContextToClose)
{
    const ContextId context = create_context();
    std::mutex order_mutex;
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        std::lock_guard lock(order_mutex);
        order.push_back(what);
    };
    context.open();
    std::atomic<bool> started = false;
    std::thread other([&] {
        started = true;
        context.open();
        note("other opened");
        context.close();
    });
    while (!started)
        std::this_thread::yield();
    note("main closing");
    context.close();
    other.join();
    EXPECT_EQ(order, (std::vector<std::string>{"main closing", "other opened"}));
}

TEST_F(UITest, DestroyedResourcesStopResolvingAndAreDestroyedOnce)
{
    int destroyed = 0;
    const ContextId context = open_new_context();
    // create_resource_id only reserves a key. Lookups return null until add_resource fills it.
    const ResourceId id = context.create_resource_id(false);
    EXPECT_EQ(get_resource(id), nullptr) << "reserved but not filled";
    context.add_resource(id, std::make_unique<Tracked>(id, &destroyed));
    const ResourceId kept = context.create_resource_id(false);
    context.add_resource(kept, std::make_unique<Tracked>(kept, &destroyed));
    // destroy_resource destroys the object at once. destroy_all_contexts then destroys only what
    // remains, so the counter ends at 2 and not 3.
    context.destroy_resource(id);
    EXPECT_EQ(destroyed, 1);
    context.close();
    destroy_all_contexts();
    EXPECT_EQ(destroyed, 2);
}

// Each EXPECT_EXIT runs its statement in a child process. The stderr message boxes are installed
// inside that statement so the child uses them.
TEST_F(UITest, ContextMisuseIsFatal)
{
    const ContextId context = create_context();
    // The pattern needs the box text, a literal period, and then the name context_error somewhere
    // later in stderr; (.|\n) lets the match cross line breaks.
    auto fatal = [](const char* message) { return std::string("box: Fatal error in mod - ") + message + "\\.\n(.|\n)*context_error"; };
    auto boxes = [] { set_message_boxes(std::make_unique<StderrMessageBoxes>()); };
    EXPECT_EXIT((boxes(), context.open(), context.open()), testing::ExitedWithCode(1),
        fatal("Attempted to open a UI context without closing another UI context"));
    EXPECT_EXIT((boxes(), context.close()), testing::ExitedWithCode(1), fatal("Attempted to close a UI context without one being open"));
    EXPECT_EXIT((boxes(), ContextId{0x77}.open()), testing::ExitedWithCode(1), fatal("Attempted to open an invalid UI context"));
    EXPECT_EXIT((boxes(), context.create_style()), testing::ExitedWithCode(1),
        fatal("Attempted to create a UI resource with no open UI context"));
    EXPECT_EXIT(
        {
            boxes();
            const ContextId other = create_context();
            context.open();
            other.close();
        },
        testing::ExitedWithCode(1), fatal("Attempted to close a different UI context than the one that's open"));
    EXPECT_EXIT(
        {
            boxes();
            context.open();
            Style* style = context.create_style();
            const ResourceId id = style->get_resource_id();
            context.destroy_resource(id);
            get_resource(id);
        },
        testing::ExitedWithCode(1), fatal("Failed to get a UI resource from the current open UI context"));
    EXPECT_EXIT(
        {
            boxes();
            context.open();
            const ResourceId id = context.create_style()->get_resource_id();
            context.destroy_resource(id);
            context.destroy_resource(id);
        },
        testing::ExitedWithCode(1), fatal("Attempted to destroy a UI resource that doesn't exist in the current context"));
    // A ContextErrorType value that the handler has no message for falls back to the generic text.
    EXPECT_EXIT((boxes(), context_error(ContextErrorType(21))), testing::ExitedWithCode(1), fatal("Unknown UI context error"));
}

// The probe was queued at creation and twice more, yet gets one Update. The queued style id and
// the removed element gone must both be passed over without harm. Only the last set_text reaches
// the label, escaped, with the newline turned into <br/>.
TEST_F(UITest, UpdatePassDeliversEachQueuedElementOnceThenAppliesTexts)
{
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    Probe* probe = context.create_element<Probe>(root);
    Probe* gone = context.create_element<Probe>(root);
    Label* label = context.create_element<Label>(root, 7u);
    Style* style = context.create_style();
    probe->queue_update();
    probe->queue_update();
    context.queue_update(style->get_resource_id());
    root->remove_child(gone->get_resource_id(), true);
    label->set_text("first");
    label->set_text("a & b <c>\nd");
    EXPECT_EQ(label->get_library_element()->GetInnerRML(), "") << "texts wait for the pass";
    context.process_updates();
    EXPECT_EQ(probe->count(EventType::Update), 1) << "queued at creation and twice more: one event";
    EXPECT_EQ(label->get_library_element()->GetInnerRML(), "a &amp; b &lt;c&gt;<br/>d");

    // With requeue on, each pass delivers exactly one Update. The re-queue made inside the handler
    // is held for the following process_updates call.
    probe->requeue = true;
    probe->queue_update();
    context.process_updates();
    EXPECT_EQ(probe->count(EventType::Update), 2) << "a handler's own re-queue waits for the next pass";
    context.process_updates();
    EXPECT_EQ(probe->count(EventType::Update), 3);
    context.close();
}

TEST_F(UITest, FocusedElementIsFoundAmongTheResources)
{
    const ContextId context = open_new_context();
    Element* a = context.create_element<Element>(context.get_root_element(), 0u, std::string_view("div"), false);
    a->enable_focus();
    // Before layout the element cannot take focus, so nothing is focused. After update, focus()
    // succeeds and the context maps the library's focused node back to a.
    EXPECT_EQ(context.get_focused_element(), nullptr);
    update();
    ASSERT_TRUE(a->focus());
    EXPECT_EQ(context.get_focused_element(), a);
    context.close();
}
