// The program's entry point. The command line holds nothing for this program.
#include "tivra/program/program.hpp"
#include "tivra/program/tessark_game.hpp"
#include "tivra/program/tivraui_shell.hpp"

int main() {
    tivra::ui_shell::set_shell(tivra::program::tivraui_shell());
    return tivra::program::run_program(tivra::program::tessark_game());
}
