/*
 * Converts RDP tile descriptors and texture-image state to and from JSON objects keyed by short
 * field names. toJson writes each field, cast to a 32-bit unsigned value, into the given object
 * and leaves its other keys alone. fromJson accepts only an object and reads every field through
 * readField. A missing key sets the field to 0, and values are read as signed 32-bit integers and
 * then cast to the field's type.
 */
#include "lumira/inspector/texture_state_json.h"

#include "json_values.h"

namespace Lumira {

using nlohmann::json;

namespace {

// Reads a key as a signed 32-bit integer, then keeps the field's low bits.
template <typename Field>
void readField(const json &object, const char *key, Field &field) {
    // An absent key does not keep the old value: the field is set to 0.
    const auto it = object.find(key);
    // The cast keeps only the field's low bits; in the tests 70000 arrives in line as 4464 (70000
    // - 65536) and -1 in uls as 0xFFFF.
    field = Field(it == object.end() ? 0 : json_values::readInteger<int32_t>(*it));
}

} // namespace

void toJson(json &json, const RDP::TileDescriptor &tile) {
    // Casting to uint32_t makes every field print as an unsigned number whatever its stored type.
    json["fmt"] = uint32_t(tile.fmt);
    json["siz"] = uint32_t(tile.siz);
    json["line"] = uint32_t(tile.line);
    json["tmem"] = uint32_t(tile.tmem);
    json["palette"] = uint32_t(tile.palette);
    json["cms"] = uint32_t(tile.cms);
    json["cmt"] = uint32_t(tile.cmt);
    json["masks"] = uint32_t(tile.masks);
    json["maskt"] = uint32_t(tile.maskt);
    json["shifts"] = uint32_t(tile.shifts);
    json["shiftt"] = uint32_t(tile.shiftt);
    json["uls"] = uint32_t(tile.uls);
    json["ult"] = uint32_t(tile.ult);
    json["lrs"] = uint32_t(tile.lrs);
    json["lrt"] = uint32_t(tile.lrt);
}

void toJson(json &json, const RDP::TextureImage &image) {
    // The address is written without a cast, so 0x80000000 prints as 2147483648.
    json["address"] = image.address;
    json["fmt"] = uint32_t(image.fmt);
    json["siz"] = uint32_t(image.siz);
    json["width"] = uint32_t(image.width);
}

void fromJson(const json &json, RDP::TileDescriptor &tile) {
    // The tests show an array here throws json::type_error before any field changes.
    json_values::requireObject(json);
    readField(json, "fmt", tile.fmt);
    readField(json, "siz", tile.siz);
    readField(json, "line", tile.line);
    readField(json, "tmem", tile.tmem);
    readField(json, "palette", tile.palette);
    readField(json, "cms", tile.cms);
    readField(json, "cmt", tile.cmt);
    readField(json, "masks", tile.masks);
    readField(json, "maskt", tile.maskt);
    readField(json, "shifts", tile.shifts);
    readField(json, "shiftt", tile.shiftt);
    readField(json, "uls", tile.uls);
    readField(json, "ult", tile.ult);
    readField(json, "lrs", tile.lrs);
    readField(json, "lrt", tile.lrt);
}

void fromJson(const json &json, RDP::TextureImage &image) {
    json_values::requireObject(json);
    // Unknown keys in the object are ignored.
    readField(json, "address", image.address);
    readField(json, "fmt", image.fmt);
    readField(json, "siz", image.siz);
    readField(json, "width", image.width);
}

} // namespace Lumira
