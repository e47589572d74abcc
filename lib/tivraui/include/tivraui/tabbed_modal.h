// A modal with a strip of tabs in its header and one page per tab, built in the body when its tab is
// shown. A tab may refuse to be left or to let the modal close.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tivraui/modal.h"
#include "tivraui/tab_set.h"

namespace tivraui {

enum class TabCloseContext : int32_t { SwitchingTab, ClosingModal };

struct TabContext {
    virtual ~TabContext() = default;

    std::string name;
    std::string id;
    std::function<void(ContextId, Element*)> create_page;
    // Empty means the tab can always be left.
    std::function<bool(TabCloseContext)> can_close;
    std::function<void(TabCloseContext)> on_close;
};

class TabbedModal : public Modal {
public:
    TabbedModal(ResourceId id, Element* parent, ContextId context, ModalType type);
    // A new context holding a new tabbed modal.
    static TabbedModal* create(ModalType type) { return create_in_new_context<TabbedModal>(type); }

    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "TabbedModal"; }
    void open() override;
    // False, with nothing changed, when the active tab refuses.
    bool close() override;

    // Need the modal's context open on the calling thread.
    void add_tab(std::string name, std::string id, std::function<void(ContextId, Element*)> create_page,
        std::function<bool(TabCloseContext)> can_close = {}, std::function<void(TabCloseContext)> on_close = {});
    void add_tab(const TabContext& tab);
    // Ids that match no tab are ignored.
    void set_active_tab(std::string_view id);
    void set_active_tab_index(int index);
    void set_tab_visible(std::string_view id, bool visible);
    // Steps to the previous or next visible tab, wrapping.
    void cycle_tab(int delta);

    TabSet* get_tab_set() const { return tab_set; }
    int get_active_tab() const { return active_tab; }
    int get_displayed_tab() const { return displayed_tab; }

protected:
    void initialize_tab(TabContext& tab);

private:
    void on_tab_changed(int index);
    int find_tab(std::string_view id) const;

    std::vector<TabContext> tabs;
    TabSet* tab_set = nullptr;
    int displayed_tab = -1;
    int active_tab = -1;
};

} // namespace tivraui
