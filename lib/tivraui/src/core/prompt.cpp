// Lock order: the UI-state lock, then the prompt lock. Every prompt function takes both in that order,
// and the draw hook, which delivers button presses, already holds the UI-state lock.
#include "tivraui/prompt.h"

#include <mutex>

#include "tivra/game_status.hpp"
#include "tivraui/document.h"
#include "tivraui/label.h"
#include "tivraui/ui_state.h"

namespace tivraui {

namespace {

// The single shared prompt: the context and elements init_prompt builds, plus the actions waiting
// on its two buttons, all guarded by g_prompt_mutex.
struct PromptState {
    ContextId context = kNullContext;
    Label* header = nullptr;
    Label* content = nullptr;
    Element* buttons = nullptr;
    Button* confirm = nullptr;
    Button* cancel = nullptr;
    // Each action runs at most once: on_button moves it out before calling it, and opening a newer
    // prompt replaces it.
    std::function<void()> confirm_action;
    std::function<void()> cancel_action;
    // Counts openings, so a button can tell whether its own action opened a new prompt.
    uint64_t generation = 0;
};

PromptState g_prompt;
std::mutex g_prompt_mutex;

enum class Kind { Choice, Info, Notification };

// Keeps the calling thread's open context closed while the prompt works, as the lock order needs.
class ContextSwap {
public:
    // Closes whichever context this thread had open and remembers it, so the prompt's own context
    // can be opened and edited without nesting.
    ContextSwap() : previous_(try_close_current_context()) {}
    ~ContextSwap()
    {
        // Reopens that context on scope exit, including when prompt code throws, so callers get
        // their context back.
        if (previous_ != kNullContext)
            previous_.open();
    }
    ContextSwap(const ContextSwap&) = delete;
    ContextSwap& operator=(const ContextSwap&) = delete;

private:
    ContextId previous_;
};

// Runs the pressed button's action, then hides the prompt unless the action opened another prompt
// meanwhile.
void on_button(bool confirm)
{
    ContextSwap swap;
    std::lock_guard ui_lock(get_ui_mutex());
    std::function<void()> action;
    uint64_t generation;
    {
        std::lock_guard lock(g_prompt_mutex);
        // The action is taken out and the prompt lock released before it runs, because an action
        // that opens or closes a prompt locks g_prompt_mutex again and a std::mutex cannot be
        // taken twice by one thread.
        action = std::move(confirm ? g_prompt.confirm_action : g_prompt.cancel_action);
        (confirm ? g_prompt.confirm_action : g_prompt.cancel_action) = nullptr;
        // Example: generation 5 here and 6 after the action means the action opened a prompt, so
        // the hide below is skipped.
        generation = g_prompt.generation;
    }
    if (action)
        action();
    // A prompt that the action opened stays up.
    std::lock_guard lock(g_prompt_mutex);
    if (g_prompt.generation == generation && is_context_shown(g_prompt.context))
        hide_context(g_prompt.context);
}

// Fills the shared prompt for one of three kinds and shows it: Choice has both buttons, Info only
// the cancel slot, Notification no button row at all. init_prompt must have run first.
void open_prompt(Kind kind, const std::string& header, const std::string& content, const std::string& confirm_label,
    const std::string& cancel_label, std::function<void()> confirm_action, std::function<void()> cancel_action, ButtonStyle confirm_style,
    ButtonStyle cancel_style, uint8_t focused_button)
{
    ContextSwap swap;
    std::lock_guard ui_lock(get_ui_mutex());
    std::lock_guard lock(g_prompt_mutex);
    // Bumping the count lets an on_button call that is still running see that its prompt has been
    // replaced.
    ++g_prompt.generation;
    // The previous prompt's cancel action is kept so that, if that prompt is still on screen, it
    // can be told it was dismissed.
    std::function<void()> replaced_cancel = std::move(g_prompt.cancel_action);
    g_prompt.cancel_action = nullptr;
    // The context is opened only while its elements are edited and closed again before focus and
    // visibility are changed.
    g_prompt.context.open();
    g_prompt.header->set_text(header);
    g_prompt.content->set_text(content);
    g_prompt.buttons->set_display(kind == Kind::Notification ? Display::None : Display::Flex);
    g_prompt.confirm->set_display(kind == Kind::Choice ? Display::Flex : Display::None);
    g_prompt.cancel->set_display(kind == Kind::Notification ? Display::None : Display::Flex);
    if (kind == Kind::Choice)
        g_prompt.confirm->set_text(confirm_label);
    if (kind != Kind::Notification)
        g_prompt.cancel->set_text(cancel_label);
    // Actions for buttons that are hidden are dropped, so they can never run later.
    g_prompt.confirm_action = kind == Kind::Choice ? std::move(confirm_action) : nullptr;
    g_prompt.cancel_action = kind == Kind::Notification ? nullptr : std::move(cancel_action);
    if (kind == Kind::Choice)
        g_prompt.confirm->set_style(confirm_style);
    if (kind != Kind::Notification)
        g_prompt.cancel->set_style(cancel_style);
    g_prompt.context.close();

    // Any value but 0 focuses the cancel button, which is the only button an Info prompt shows.
    Button* focus = focused_button == 0 ? g_prompt.confirm : g_prompt.cancel;
    g_prompt.context.set_autofocus_element(focus);
    if (is_context_shown(g_prompt.context)) {
        // Replacing a prompt that is on screen runs the old one's cancel action, with both locks
        // still held; a hidden prompt is simply shown.
        if (replaced_cancel)
            replaced_cancel();
    } else {
        show_context(g_prompt.context);
    }
}

Element* div(ContextId context, Element* parent) { return context.create_element<Element>(parent, 0u, std::string_view("div"), false); }

} // namespace

// Builds the prompt's element tree once: a backdrop over the whole root, a centred window at most
// 700 dp wide, a header, a body and a row of two buttons. Must run before any open or close call.
void init_prompt()
{
    const ContextId context = create_context();
    std::lock_guard lock(g_prompt_mutex);
    context.open();
    g_prompt.context = context;
    Element* root = div(context, context.get_root_element());
    root->set_display(Display::Flex);
    root->set_flex_direction(FlexDirection::Column);
    root->set_background_color(64u, -1);
    // The backdrop and the centring box are both placed absolutely over the whole root, so the
    // window sits centred above the backdrop.
    Element* overlay = div(context, root);
    overlay->set_background_color(3u, -1);
    overlay->set_position(Position::Absolute);
    overlay->set_inset(0, Unit::Dp);
    Element* centre = div(context, root);
    centre->set_display(Display::Flex);
    centre->set_position(Position::Absolute);
    centre->set_inset(0, Unit::Dp);
    centre->set_align_items(AlignItems::Center);
    centre->set_justify_content(JustifyContent::Center);
    Element* window = div(context, centre);
    window->set_display(Display::Flex);
    window->set_position(Position::Relative);
    window->set_flex_with_basis(1, 1, 100, Unit::Percent);
    window->set_flex_direction(FlexDirection::Column);
    window->set_width(100, Unit::Percent);
    window->set_max_width(700, Unit::Dp);
    window->set_height_auto();
    window->set_margin_auto();
    window->set_border_width(theme::border_width, Unit::Dp);
    window->set_border_radius(theme::border_radius_large, Unit::Dp);
    window->set_border_color(75u, -1);
    window->set_background_color(4u, -1);
    g_prompt.header = context.create_element<Label>(window, LabelStyle::Huge);
    g_prompt.header->set_margin(24, Unit::Dp);
    g_prompt.content = context.create_element<Label>(window, LabelStyle::Normal);
    g_prompt.content->set_margin(24, Unit::Dp);
    // Zero top margin, so the gap between header and body is only the header's bottom margin.
    g_prompt.content->set_margin_top(0, Unit::Dp);
    g_prompt.buttons = div(context, window);
    g_prompt.buttons->set_display(Display::Flex);
    g_prompt.buttons->set_flex_direction(FlexDirection::Row);
    g_prompt.buttons->set_as_navigation_container(NavigationType::Horizontal);
    // With both buttons shown they sit at opposite ends; with only one shown it sits at the start
    // of the row.
    g_prompt.buttons->set_justify_content(JustifyContent::SpaceBetween);
    g_prompt.buttons->set_align_items(AlignItems::Center);
    g_prompt.buttons->set_padding(24, Unit::Dp);
    g_prompt.buttons->set_border_top_width(theme::border_width, Unit::Dp);
    g_prompt.buttons->set_border_top_color(57u, -1);
    g_prompt.confirm = context.create_element<Button>(g_prompt.buttons, "", ButtonStyle::Success, 72);
    g_prompt.confirm->set_min_width(185, Unit::Dp);
    // Presses go to the shared handler, which reads whichever actions are current when the press
    // arrives.
    g_prompt.confirm->add_pressed_callback([] { on_button(true); });
    g_prompt.cancel = context.create_element<Button>(g_prompt.buttons, "", ButtonStyle::Danger, 72);
    g_prompt.cancel->set_min_width(185, Unit::Dp);
    g_prompt.cancel->add_pressed_callback([] { on_button(false); });
    context.close();
}

void open_choice_prompt(const std::string& header, const std::string& content, const std::string& confirm_label,
    const std::string& cancel_label, std::function<void()> confirm_action, std::function<void()> cancel_action,
    ButtonStyle confirm_style, ButtonStyle cancel_style, uint8_t focused_button)
{
    open_prompt(Kind::Choice, header, content, confirm_label, cancel_label, std::move(confirm_action), std::move(cancel_action),
        confirm_style, cancel_style, focused_button);
}

void open_info_prompt(const std::string& header, const std::string& content, const std::string& button_label, std::function<void()> action,
    ButtonStyle style)
{
    // The single button is the cancel slot, so its action also runs when the prompt is replaced
    // while shown or closed with close_prompt.
    open_prompt(Kind::Info, header, content, {}, button_label, nullptr, std::move(action), style, style, 1);
}

void open_notification_prompt(const std::string& header, const std::string& content)
{
    // No buttons and no actions; it stays up until it is closed or replaced.
    open_prompt(Kind::Notification, header, content, {}, {}, nullptr, nullptr, ButtonStyle::Primary, ButtonStyle::Primary, 0);
}

// Dismisses a shown prompt as its cancel button would, running the cancel action while both locks
// are held; does nothing when no prompt is shown.
void close_prompt()
{
    ContextSwap swap;
    std::lock_guard ui_lock(get_ui_mutex());
    std::lock_guard lock(g_prompt_mutex);
    if (!is_context_shown(g_prompt.context))
        return;
    if (g_prompt.cancel_action)
        g_prompt.cancel_action();
    hide_context(g_prompt.context);
}

void open_quit_game_prompt()
{
    // Cancel only closes the prompt, and it starts focused.
    open_choice_prompt("Are you sure you want to quit?", "Any progress since your last save will be lost.", "Quit", "Cancel",
        [] { tivra::request_exit(); }, [] {}, ButtonStyle::Danger, ButtonStyle::Tertiary, 1);
}

// Reads visibility without taking either lock.
bool is_prompt_open() { return is_context_shown(g_prompt.context); }

// Any index other than 0 returns the cancel button.
Button* get_prompt_button(int index) { return index == 0 ? g_prompt.confirm : g_prompt.cancel; }

} // namespace tivraui
