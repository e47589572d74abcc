// Players and their devices: the card of one player (full on the controls page, compact while players
// are being assigned) and the modal in which each player presses a button to claim a device.
#pragma once

#include <functional>
#include <vector>

#include "tivraui/element.h"

namespace tivraui {

class Button;
class PillButton;
class Select;
class Svg;

class PlayerCard : public Element {
public:
    PlayerCard(ResourceId id, Element* parent, int player, bool compact);
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "PlayerCard"; }
    // Per frame, from the assign-players modal.
    void update();
    // 0 hidden, 1 keyboard, 2 controller, 3 empty slot, 4 waiting.
    int get_icon_state() const { return icon_state; }

    std::function<void(int player, int profile)> profile_changed_callback;
    std::function<void(int player)> edit_profile_callback;
    bool focus_request = false;

private:
    void update_device_icon();
    bool reads_in_progress_table() const;

    Element* square = nullptr;
    Svg* icon = nullptr;
    Select* select = nullptr;
    PillButton* add_player_pill = nullptr;
    Button* edit_button = nullptr;
    int player;
    bool compact;
    int icon_state = 0;
    bool was_next = false;
    bool focusing = false;
};

class AssignPlayersModal : public Element {
public:
    AssignPlayersModal(ResourceId id, Element* parent);
    ~AssignPlayersModal() override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "AssignPlayersModal"; }

    void create_player_cards();
    void update_buttons();
    bool is_open() const { return open; }
    const std::vector<PlayerCard*>& get_cards() const { return cards; }
    Button* get_keep_button() const { return keep_button; }
    Button* get_retry_button() const { return retry_button; }
    Button* get_confirm_button() const { return confirm_button; }

private:
    friend void open_assign_players_modal();
    friend void close_assign_players_modal();
    void set_focus_trap_enabled(bool on);
    void update_focus_trap(bool hold);

    bool open = false;
    Element* cards_container = nullptr;
    Element* focus_trap = nullptr;
    std::vector<PlayerCard*> cards;
    Button* keep_button = nullptr;
    Button* retry_button = nullptr;
    Button* confirm_button = nullptr;
};

// Made once at UI start-up, in a context of its own.
void init_assign_players_modal();
void open_assign_players_modal();
// From the input system's thread once the user kept or confirmed the assignment.
void close_assign_players_modal();
AssignPlayersModal* get_assign_players_modal();
ContextId get_assign_players_context();

} // namespace tivraui
