/*
 * Creates elements and style sheets. Element creation looks up an instancer by name: ones
 * registered in the core state win, then a fixed set of built-in instancers for #text, body, img,
 * input, select and svg, then a plain Element instancer. Each created element remembers its
 * instancer, so ElementDeleter can hand it back to the same one for release. Markup strings are
 * parsed as XML and built under a parent, and style sheets load from a string or from a whole
 * file.
 */
#include "rmlite/Factory.h"

#include <fstream>
#include <sstream>

#include "core_state.h"
#include "rml_builder.h"
#include "rmlite/Core.h"
#include "rmlite/ElementInstancer.h"
#include "rmlite/Log.h"
#include "xml_parser.h"

namespace Rml {

namespace {

// The built-in instancers are static objects, one per kind, used for every element of that kind.
ElementInstancerGeneric<Element> plain_instancer;
ElementInstancerGeneric<ElementText> text_instancer;
ElementInstancerGeneric<ElementDocument> document_instancer;
ElementInstancerGeneric<ElementImage> image_instancer;
ElementInstancerGeneric<ElementFormControlInput> input_instancer;
ElementInstancerGeneric<ElementFormControlSelect> select_instancer;
ElementInstancerGeneric<ElementSvg> svg_instancer;

ElementInstancer* builtin_instancer(const String& tag)
{
    if (tag == "#text")
        return &text_instancer;
    if (tag == "body")
        return &document_instancer;
    if (tag == "img")
        return &image_instancer;
    if (tag == "input")
        return &input_instancer;
    if (tag == "select")
        return &select_instancer;
    if (tag == "svg")
        return &svg_instancer;
    return nullptr;
}

} // namespace

// Elements made through an instancer are released by that instancer. Others are deleted directly.
void ElementDeleter::operator()(Element* element) const
{
    if (!element)
        return;
    if (element->instancer_)
        element->instancer_->ReleaseElement(element);
    else
        delete element;
}

void Factory::RegisterEventListenerInstancer(EventListenerInstancer* instancer)
{
    core().event_listener_instancer = instancer;
}

// A later registration under the same name replaces the earlier one.
void Factory::RegisterElementInstancer(const String& name, ElementInstancer* instancer)
{
    core().instancers[name] = instancer;
}

ElementInstancer* Factory::GetElementInstancer(const String& tag)
{
    auto it = core().instancers.find(tag);
    if (it != core().instancers.end())
        return it->second;
    // A registered instancer takes precedence over a built-in one for the same tag.
    if (ElementInstancer* builtin = builtin_instancer(tag))
        return builtin;
    return &plain_instancer;
}

ElementPtr Factory::InstanceElement(Element* parent, const String& instancer_name, const String& tag,
    const XMLAttributes& attributes)
{
    // An empty instancer_name means the tag itself selects the instancer.
    ElementInstancer* instancer = GetElementInstancer(instancer_name.empty() ? tag : instancer_name);
    ElementPtr element = instancer->InstanceElement(parent, tag, attributes);
    if (!element) {
        Log::Message(Log::LT_ERROR, "The instancer for '%s' made no element.", tag.c_str());
        return nullptr;
    }
    // Recording the instancer lets ElementDeleter return the element to it.
    element->instancer_ = instancer;
    // Attributes are applied after the instancer has made the element, then plugins registered for
    // element events are told of it.
    element->SetAttributes(attributes);
    for_each_plugin(Plugin::EVT_ELEMENT, [&](Plugin* p) { p->OnElementCreate(element.get()); });
    return element;
}

bool Factory::InstanceElementText(Element* parent, const String& text)
{
    if (!parent)
        return false;
    const ElementDocument* document = parent->GetOwnerDocument();
    // The owner document's URL names the source in parse messages. Without a document, a fixed
    // label is used.
    const String source = document ? document->GetSourceURL() : String("[inner rml]");
    const std::optional<XmlNode> root = parse_xml(text, source);
    // Malformed markup adds no children and returns false.
    if (!root)
        return false;
    build_children(parent, *root, source);
    return true;
}

SharedPtr<StyleSheetContainer> Factory::InstanceStyleSheetString(const String& string)
{
    auto container = std::make_shared<StyleSheetContainer>();
    container->LoadStyleSheetContainer(string, "[style sheet from memory]");
    return container;
}

SharedPtr<StyleSheetContainer> Factory::InstanceStyleSheetFile(const String& file_name)
{
    // The file is read in binary mode so the text reaches the parser byte for byte. The file name
    // is passed as the source for messages.
    std::ifstream in(file_name, std::ios::binary);
    if (!in) {
        Log::Message(Log::LT_ERROR, "Failed to open style sheet '%s'.", file_name.c_str());
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto container = std::make_shared<StyleSheetContainer>();
    container->LoadStyleSheetContainer(ss.str(), file_name);
    return container;
}

} // namespace Rml
