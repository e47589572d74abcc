// Option files on disk: their folder, and JSON read with a fall-back to the ".bak" copy
// and written through a temporary file that replaces the file only once it is complete.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace tivra::config {

// The configuration folder, or its "mod_config" folder for mod configurations.
std::filesystem::path get_config_folder(bool is_mod_config);

// The text of an option file: 4-space indentation, members in ascending byte order of
// their keys, non-ASCII characters unescaped, no line break at the end.
std::string dump_json(const nlohmann::json& document);

// The deepest nesting of arrays and objects accepted in a JSON file from outside the
// program. Far beyond any file the program writes; shallow enough that nothing walking a
// parsed value recursively can exhaust the stack.
constexpr std::size_t max_json_depth = 64;

// True when no array or object in the text's first value nests deeper than `limit`.
// Reads the text once, without recursion, before anything is parsed.
bool json_depth_within(std::string_view text, std::size_t limit = max_json_depth);

// Parses one JSON value from the start of the text; text after it is ignored, comments
// are not accepted, nesting beyond `max_json_depth` is refused. Fills `error` when the
// text does not parse.
bool parse_json(std::string_view text, nlohmann::json& document, std::string* error = nullptr);

// True when the file, or else its ".bak" copy, parsed. A file that exists but does not
// parse is named on the standard error stream.
bool read_json_file(const std::filesystem::path& path, nlohmann::json& document);

// Writes the document through the temporary-file and backup rule; a failure is reported
// and the previous file and its backup stay as they were.
bool write_json_to_file(const std::filesystem::path& path, const nlohmann::json& document);

} // namespace tivra::config
