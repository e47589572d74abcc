// The UI library's side of the frontend: the library context that every UI context's document lives
// in, document creation and loading, and the base style sheet merged into every document.
#pragma once

#include <filesystem>
#include <string>

namespace Rml {
class Context;
class ElementDocument;
} // namespace Rml

namespace tivraui {

// The library context "main"; null before the UI starts. Set by the UI start-up (and by tests).
Rml::Context* get_library_context();
void set_library_context(Rml::Context* context);

// An empty document with a "body" root in the library context.
Rml::ElementDocument* create_empty_document();
// Null when the library cannot load the file; it reports why.
Rml::ElementDocument* load_document(const std::filesystem::path& path);

// Builds the base style sheet from the built-in rules and the sheet at path, and merges it into every
// document loaded from then on.
void init_styling(const std::filesystem::path& path);
// The built-in rules followed by the body rule made from typography preset 7 and the primary family.
std::string get_base_rcss();

void register_primary_font(const std::string& file, const std::string& family);
void register_font(const std::string& file);
const std::string& get_primary_font_family();
// Loads the primary font, then the further fonts, from the assets folder. Throws std::runtime_error
// when no primary font was registered.
void load_registered_fonts();

} // namespace tivraui
