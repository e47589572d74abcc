/*
 * Shows error boxes through SDL's simple message box with no parent window, handed to callers only
 * as the MessageBoxes interface.
 */
#include <SDL2/SDL_messagebox.h>

#include "tivraui/program_config.h"

namespace tivraui {

namespace {

class SdlMessageBoxes : public MessageBoxes {
public:
    void show_error(const std::string& title, const std::string& message) override
    {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
    }
};

} // namespace

std::unique_ptr<MessageBoxes> make_sdl_message_boxes() { return std::make_unique<SdlMessageBoxes>(); }

} // namespace tivraui
