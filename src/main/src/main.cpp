// The program's entry point. The command line holds nothing for this program.
#include "tivra/program/program.hpp"
#include "tivra/program/tessark_game.hpp"

int main() {
    return tivra::program::run_program(tivra::program::tessark_game());
}
