/*
 * Locates option files and reads and writes them as JSON. Reading checks nesting depth in one pass
 * before parsing, and hands each candidate text (the file or its backup) to the parser through the
 * platform's backup-aware reader. Writing formats the document, passes it to the platform's
 * backup-aware writer and reports any failure.
 */
#include "tivra/config/json_file.hpp"

#include <platform/safe_file.h>
#include <sorvane/error.hpp>
#include <tivra/config_path.hpp>

#include <cstdio>
#include <sstream>
#include <nlohmann/json.hpp>

namespace tivra::config {

std::filesystem::path get_config_folder(bool is_mod_config) {
    std::filesystem::path folder = tivra::get_config_path();
    if (is_mod_config) {
        folder /= "mod_config";
    }
    return folder;
}

std::string dump_json(const nlohmann::json& document) {
    // Invalid UTF-8 in a string becomes U+FFFD rather than failing the whole file.
    return document.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool json_depth_within(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); at++) {
        const char c = text[at];
        if (in_string) {
            // A backslash inside a string skips the next byte, so an escaped quote never ends the
            // string, and brackets inside strings are never counted.
            if (c == '\\') {
                at++;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            // With limit 64, 65 opening brackets in a row fail at the 65th. In "[[1],[2]] [" the
            // third ']' closes depth 1 and ends the scan, so trailing text is never checked.
            if (depth <= 1) {
                return true; // the first value ends here (or the text is malformed)
            }
            depth--;
        }
    }
    return true;
}

bool parse_json(std::string_view text, nlohmann::json& document, std::string* error) {
    if (!json_depth_within(text)) {
        if (error != nullptr) {
            *error = "arrays or objects nested deeper than " + std::to_string(max_json_depth) + " levels";
        }
        return false;
    }
    // Stream extraction parses one value and stops there, so trailing text is ignored.
    std::istringstream stream{std::string(text)};
    try {
        nlohmann::json parsed;
        stream >> parsed;
        // The document is assigned only after a whole value parsed, so a failure leaves it
        // unchanged.
        document = std::move(parsed);
        return true;
    } catch (const nlohmann::json::exception& failure) {
        if (error != nullptr) {
            *error = failure.what();
        }
        return false;
    }
}

bool read_json_file(const std::filesystem::path& path, nlohmann::json& document) {
    auto accept = [&document](std::string_view content, const std::filesystem::path& from) {
        std::string error;
        if (parse_json(content, document, &error)) {
            return true;
        }
        // Each candidate that fails to parse is named with its own path and error.
        std::fprintf(stderr, "Could not parse \"%s\": %s\n", from.c_str(), error.c_str());
        return false;
    };
    return platform::read_file_with_backup(path, accept) != platform::ReadSource::None;
}

bool write_json_to_file(const std::filesystem::path& path, const nlohmann::json& document) {
    std::string error;
    if (platform::write_file_with_backup(path, dump_json(document), &error)) {
        return true;
    }
    const std::string message = "Failed to write the settings file \"" + path.string() + "\". " + error;
    sorvane::report_error(message.c_str());
    return false;
}

} // namespace tivra::config
