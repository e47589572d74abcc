// The one prompt of the UI: a header, a text and up to two buttons above everything else. Opening a
// prompt while one is shown replaces it; the replaced prompt counts as cancelled.
#pragma once

#include <functional>
#include <string>

#include "tivraui/button.h"

namespace tivraui {

void init_prompt();
void open_choice_prompt(const std::string& header, const std::string& content, const std::string& confirm_label,
    const std::string& cancel_label, std::function<void()> confirm_action, std::function<void()> cancel_action,
    ButtonStyle confirm_style, ButtonStyle cancel_style, uint8_t focused_button);
void open_info_prompt(const std::string& header, const std::string& content, const std::string& button_label, std::function<void()> action,
    ButtonStyle style);
void open_notification_prompt(const std::string& header, const std::string& content);
// Runs the cancel action of a shown prompt and hides it.
void close_prompt();
bool is_prompt_open();
// "Are you sure you want to quit?": Quit asks the runtime to end the program.
void open_quit_game_prompt();
// The prompt's buttons: 0 confirm, 1 cancel.
Button* get_prompt_button(int index);

} // namespace tivraui
