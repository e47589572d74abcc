/*
 * Native versions of the game's EEPROM calls. Each read or write first checks that EEPROM saving
 * is allowed, which is fatal otherwise. It then turns a block number into a byte offset, moves
 * data through save_read or save_write and returns 0. The query call returns a code chosen by the
 * configured save type.
 */
#include "tivra/saves.hpp"

#include "sorvane/error.hpp"
#include "ultra/native_abi.hpp"

using namespace tivra::ultra;

namespace {

// Bytes per EEPROM block, and also the length of single-block reads and writes.
constexpr uint32_t eeprom_block_size = 8;

void require_eeprom(const char* function) {
    if (!tivra::eeprom_allowed()) {
        sorvane::report_error("Attempted to use EEPROM saving with other save type");
        sorvane::fatal_exit(__FILE__, __LINE__, function, 1);
    }
}

enum class Direction { Write, Read };

// One transfer between the guest's memory at a2 and the EEPROM from block a1 on.
void transfer(uint8_t* rdram, tivra_context* ctx, const char* function, Direction direction, uint32_t length) {
    require_eeprom(function);
    // Only the low byte of a1 names the block, so block 3 starts at byte 24.
    const uint32_t offset = (a1(ctx) & 0xFFu) * eeprom_block_size;
    if (direction == Direction::Write) {
        tivra::save_write(rdram, a2(ctx), offset, length);
    } else {
        tivra::save_read(rdram, a2(ctx), offset, length);
    }
    return_s32(ctx, 0);
}

} // namespace

TIVRA_FUNC void osEepromWrite_tivra(uint8_t* rdram, tivra_context* ctx) {
    transfer(rdram, ctx, __func__, Direction::Write, eeprom_block_size);
}

TIVRA_FUNC void osEepromLongWrite_tivra(uint8_t* rdram, tivra_context* ctx) {
    // The long variants take their byte count from a3 instead of one block.
    transfer(rdram, ctx, __func__, Direction::Write, a3(ctx));
}

TIVRA_FUNC void osEepromRead_tivra(uint8_t* rdram, tivra_context* ctx) {
    transfer(rdram, ctx, __func__, Direction::Read, eeprom_block_size);
}

TIVRA_FUNC void osEepromLongRead_tivra(uint8_t* rdram, tivra_context* ctx) {
    transfer(rdram, ctx, __func__, Direction::Read, a3(ctx));
}

TIVRA_FUNC void osEepromQueryType_tivra(uint8_t*, tivra_context* ctx) {
    switch (tivra::get_save_type()) {
    case tivra::SaveType::Eeprom4K:
        return_s32(ctx, 1);
        break;
    // Eeprom16K and AllKinds return the same code, and any other save type returns 0.
    case tivra::SaveType::Eeprom16K:
    case tivra::SaveType::AllKinds:
        return_s32(ctx, 2);
        break;
    default:
        return_s32(ctx, 0);
        break;
    }
}
