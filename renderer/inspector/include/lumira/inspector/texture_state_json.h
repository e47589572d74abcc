// The JSON form of the RDP's tile descriptors and texture image, as texture dumps store
// them: one unsigned integer per field, the value the state holds, unconverted.
#pragma once

#include <nlohmann/json.hpp>

#include "lumira/displaylist/rdp.h"

namespace Lumira {

// Sets the record's keys on the value, making a null value an object.
void toJson(nlohmann::json &json, const RDP::TileDescriptor &tile);
void toJson(nlohmann::json &json, const RDP::TextureImage &image);

// Each key reads as a signed 32-bit integer (absent: 0) narrowed to the field's width. A
// value that is not an object, or a key that is not a number or boolean, throws the JSON
// library's error.
void fromJson(const nlohmann::json &json, RDP::TileDescriptor &tile);
void fromJson(const nlohmann::json &json, RDP::TextureImage &image);

} // namespace Lumira
