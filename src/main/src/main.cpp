// The program's entry point. The command line holds nothing for this program.
#include "tivra/program/program.hpp"
#include "tivra/program/tessark_game.hpp"
#include "tivra/program/launcher_shell.hpp"

int main() {
    tivra::ui_shell::set_shell(tivra::program::launcher_shell());
    return tivra::program::run_program(tivra::program::tessark_game());
}
