#include "tivra/saves.hpp"

#include "sorvane/error.hpp"
#include "ultra/native_abi.hpp"

using namespace tivra::ultra;

namespace {

constexpr uint32_t eeprom_block_size = 8;

void require_eeprom(const char* function) {
    if (!tivra::eeprom_allowed()) {
        sorvane::report_error("Attempted to use EEPROM saving with other save type");
        sorvane::fatal_exit(__FILE__, __LINE__, function, 1);
    }
}

uint32_t block_offset(const tivra_context* ctx) {
    return (a1(ctx) & 0xFFu) * eeprom_block_size;
}

} // namespace

TIVRA_FUNC void osEepromWrite_tivra(uint8_t* rdram, tivra_context* ctx) {
    require_eeprom(__func__);
    tivra::save_write(rdram, a2(ctx), block_offset(ctx), eeprom_block_size);
    return_s32(ctx, 0);
}

TIVRA_FUNC void osEepromLongWrite_tivra(uint8_t* rdram, tivra_context* ctx) {
    require_eeprom(__func__);
    tivra::save_write(rdram, a2(ctx), block_offset(ctx), a3(ctx));
    return_s32(ctx, 0);
}

TIVRA_FUNC void osEepromRead_tivra(uint8_t* rdram, tivra_context* ctx) {
    require_eeprom(__func__);
    tivra::save_read(rdram, a2(ctx), block_offset(ctx), eeprom_block_size);
    return_s32(ctx, 0);
}

TIVRA_FUNC void osEepromLongRead_tivra(uint8_t* rdram, tivra_context* ctx) {
    require_eeprom(__func__);
    tivra::save_read(rdram, a2(ctx), block_offset(ctx), a3(ctx));
    return_s32(ctx, 0);
}

TIVRA_FUNC void osEepromQueryType_tivra(uint8_t*, tivra_context* ctx) {
    switch (tivra::get_save_type()) {
    case tivra::SaveType::Eeprom4K:
        return_s32(ctx, 1);
        break;
    case tivra::SaveType::Eeprom16K:
    case tivra::SaveType::AllKinds:
        return_s32(ctx, 2);
        break;
    default:
        return_s32(ctx, 0);
        break;
    }
}
