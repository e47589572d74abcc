/*
 * Glue between this UI layer and the document library. It remembers the library context used to
 * create and load documents, records font files to load later, and builds a base style sheet.
 * init_styling combines generated body rules, from typography 7 and the primary font family, and
 * fixed rules with an asset style sheet, and registers a plugin that merges that base into each
 * document as it loads. register_primary_font has to run before the first get_base_rcss call,
 * because that text is built once, and load_registered_fonts throws if no primary font was
 * registered.
 */
#include "tivraui/ui_library.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "rmlite/Context.h"
#include "rmlite/Core.h"
#include "rmlite/ElementDocument.h"
#include "rmlite/Plugin.h"
#include "rmlite/StyleSheet.h"
#include "tivraui/program_config.h"
#include "tivraui/theme.h"

namespace tivraui {

namespace {

Rml::Context* g_library_context = nullptr;
std::string g_primary_font_file;
std::string g_primary_font_family;
std::vector<std::string> g_font_files;
Rml::SharedPtr<Rml::StyleSheetContainer> g_base_style_sheet;

// Colors here are palette names such as PrimaryL, used as color values.
constexpr const char* kFixedRules = R"(
*, *:before, *:after {
  box-sizing: border-box;
}

div, p, h1 { display: block; }

em { font-style: italic; }
strong { font-weight: bold; }
select { text-align: left; }

p { text-align: left; }

input.text,
input.password,
select,
textarea {
  height: auto;
}

input.radio {
  flex: 0;
  width: 0dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}

input.checkbox {
  width: 20dp;
  height: 20dp;
  nav-up: auto;
  nav-right: auto;
  nav-down: auto;
  nav-left: auto;
  tab-index: auto;
  focus: auto;
}

scrollbarvertical, scrollbarhorizontal {
  margin: 0;
  border: 0;
}
scrollbarvertical slidertrack, scrollbarhorizontal slidertrack {
  background: PrimaryL;
  opacity: 0.05;
}
scrollbarvertical sliderbar, scrollbarhorizontal sliderbar {
  border-radius: 5dp;
  background: PrimaryL;
  opacity: 0.1;
}
scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) {
  opacity: 0.2;
}
scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active {
  opacity: 0.3;
}
scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, scrollbarhorizontal sliderarrowinc {
  width: 0;
  height: 0;
}

scrollbarvertical {
  width: 12dp;
}
scrollbarvertical slidertrack {
  width: 12dp;
}
scrollbarvertical sliderbar {
  width: 12dp;
}

scrollbarhorizontal {
  height: 12dp;
}
scrollbarhorizontal slidertrack {
  height: 12dp;
}
scrollbarhorizontal sliderbar {
  height: 12dp;
}
)";

// Gives every loaded document the base rules after its own.
class BaseStylePlugin : public Rml::Plugin {
public:
    // The plugin asks only for document events, so OnDocumentLoad is its one hook.
    int GetEventClasses() override { return EVT_DOCUMENT; }
    void OnDocumentLoad(Rml::ElementDocument* document) override
    {
        // Documents loaded before init_styling keep their own sheets unchanged.
        if (!g_base_style_sheet)
            return;
        const Rml::StyleSheetContainer* own = document->GetStyleSheetContainer();
        // With no sheet of its own the base is combined with an empty container, so both branches
        // hand the document a combined container.
        document->SetStyleSheetContainer(own ? own->CombineStyleSheetContainer(*g_base_style_sheet)
                                             : g_base_style_sheet->CombineStyleSheetContainer(Rml::StyleSheetContainer()));
    }
};

BaseStylePlugin g_plugin;

// Example: "a/b\\c.rcss" gives "c.rcss"; a path with no separator is returned whole.
std::string file_name_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

Rml::Context* get_library_context() { return g_library_context; }
void set_library_context(Rml::Context* context) { g_library_context = context; }

// Needs set_library_context to have been called with a live context.
Rml::ElementDocument* create_empty_document() { return g_library_context->CreateDocument("body"); }

Rml::ElementDocument* load_document(const std::filesystem::path& path)
{
    // The path's UTF-8 bytes are copied into a std::string, so non-ASCII paths reach the library
    // as UTF-8.
    const std::u8string utf8 = path.u8string();
    return g_library_context->LoadDocument(std::string(utf8.begin(), utf8.end()));
}

std::string get_base_rcss()
{
    // Built once on the first call; later changes to typography 7 or the font family do not reach
    // this text.
    static const std::string text = [] {
        const Typography t = *theme::get_typography(7);
        std::ostringstream out;
        // Values are cast to int, so a fractional 1.8 becomes 1dp.
        out << "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: " << int(t.font_size)
            << "dp;\n  letter-spacing: " << int(t.letter_spacing) << "dp;\n  line-height: " << int(t.line_height)
            << "dp;\n  font-style: " << (t.font_style ? "italic" : "normal") << ";\n  font-weight: " << uint32_t(t.font_weight)
            << ";\n  font-family: \"" << g_primary_font_family << "\";\n}\n\n" << kFixedRules;
        return out.str();
    }();
    return text;
}

void init_styling(const std::filesystem::path& path)
{
    auto base = std::make_shared<Rml::StyleSheetContainer>();
    // The base rules are loaded first and the asset file is merged on top of them.
    base->LoadStyleSheetContainer(get_base_rcss(), "tivraui base styles");
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    Rml::StyleSheetContainer assets;
    assets.LoadStyleSheetContainer(contents.str(), file_name_of(path.string()));
    base->MergeStyleSheetContainer(assets);
    g_base_style_sheet = std::move(base);
    // The library forgets its plugins when it shuts down; registering afresh keeps one entry.
    Rml::UnregisterPlugin(&g_plugin);
    Rml::RegisterPlugin(&g_plugin);
}

void register_primary_font(const std::string& file, const std::string& family)
{
    g_primary_font_file = file;
    g_primary_font_family = family;
}

void register_font(const std::string& file) { g_font_files.push_back(file); }

const std::string& get_primary_font_family() { return g_primary_font_family; }

void load_registered_fonts()
{
    // Throws before loading anything, so no font is loaded without the primary one.
    if (g_primary_font_file.empty())
        throw std::runtime_error("No primary font was registered with tivraui::register_primary_font");
    Rml::LoadFontFace(get_asset_path(g_primary_font_file.c_str()).string());
    // Extra fonts load in registration order, after the primary font.
    for (const std::string& file : g_font_files)
        Rml::LoadFontFace(get_asset_path(file.c_str()).string());
}

} // namespace tivraui
