// Reading and writing the value types of the preset JSON forms. Numbers accept JSON
// integers, floats and booleans; floats are written as the double of the 32-bit value, so
// they read back to the same float.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <string>

#include <nlohmann/json.hpp>

namespace Lumira::json_values {

// The JSON library's own type error for values outside the form.
inline void requireObject(const nlohmann::json &value) {
    if (!value.is_object()) {
        throw nlohmann::json::type_error::create(302, "type must be object, but is " + std::string(value.type_name()),
                                                 &value);
    }
}

inline void requireArray(const nlohmann::json &value) {
    if (!value.is_array()) {
        throw nlohmann::json::type_error::create(302, "type must be array, but is " + std::string(value.type_name()),
                                                 &value);
    }
}

// An integer field: a float is truncated (0 when it lies outside the 64-bit range), then
// the value keeps its low bits, as a cast from a 64-bit integer would.
template <typename T>
T readInteger(const nlohmann::json &value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (number > -9223372036854775808.0 && number < 9223372036854775808.0) {
            return T(int64_t(number));
        }
        if (number >= 0.0 && number < 18446744073709551616.0) {
            return T(uint64_t(number));
        }
        return T(0);
    }
    if (value.is_boolean()) {
        return T(value.get<bool>() ? 1 : 0);
    }
    // Integers convert directly; any other type throws the library's error.
    return T(value.get<uint64_t>());
}

// A float field. JSON holds no infinities or NaN, so values beyond the float range clamp
// to its largest finite value, and non-finite floats are written as the nearest finite one
// (NaN as 0): a written file always reads back.
inline float readFloat(const nlohmann::json &value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        constexpr double Largest = std::numeric_limits<float>::max();
        return float(number > Largest ? Largest : number < -Largest ? -Largest : number);
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0f : 0.0f;
    }
    return value.get<float>();
}

inline nlohmann::json writeFloat(float value) {
    if (std::isnan(value)) {
        return 0.0;
    }
    constexpr float Largest = std::numeric_limits<float>::max();
    return double(value > Largest ? Largest : value < -Largest ? -Largest : value);
}

template <typename T>
T readOr(const nlohmann::json &object, const char *key, T fallback) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return fallback;
    }
    if constexpr (std::is_same_v<T, float>) {
        return readFloat(*it);
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        return readInteger<T>(*it);
    } else {
        return it->get<T>();
    }
}

// Elements 0 to N-1 of an array; further elements are ignored.
template <typename Array>
Array readVector(const nlohmann::json &value) {
    Array result{};
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = readFloat(value.at(i));
    }
    return result;
}

template <typename Array>
Array readVectorOr(const nlohmann::json &object, const char *key, Array fallback) {
    const auto it = object.find(key);
    return it == object.end() ? fallback : readVector<Array>(*it);
}

template <typename Array>
nlohmann::json writeVector(const Array &value) {
    nlohmann::json array = nlohmann::json::array();
    for (float element : value) {
        array.push_back(writeFloat(element));
    }
    return array;
}

} // namespace Lumira::json_values
