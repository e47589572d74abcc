/*
 * Provides an element inspector panel inside a host context. Initialise loads the panel document,
 * registers one static State as a plugin and attaches it as a mousedown listener on the host root.
 * A click inside the panel picks the element stored under the clicked row's data-node index, and a
 * click elsewhere picks the clicked element. Each pick rebuilds the panel from every other
 * document of the host: first the element tree, then the chosen element's properties. Destroying
 * the host context or shutting down the engine resets the state, and Shutdown also closes the
 * panel and unregisters the plugin.
 */
#include "rmlite/Debugger.h"

#include "rmlite/Core.h"
#include "rmlite/StringUtilities.h"

namespace Rml::Debugger {
namespace {

// Deep or large trees are cut so the panel stays usable.
constexpr int kMaxDepth = 32;
// AddNode checks this cap before each push, so nodes never holds more than kMaxNodes entries and
// data-node indices stay below it.
constexpr size_t kMaxNodes = 2000;

// Refresh replaces the children of the div with id "content", so that id must stay in this markup.
const char* kDebuggerRml = R"(<rml><head><style>
    body { display: block; position: absolute; right: 0; top: 0; width: 420dp; height: 100%; z-index: 1000000;
           overflow-y: auto; background-color: #202228e8; color: #e0e0e0; font-size: 12dp; padding: 4dp; }
    div, p, h2 { display: block; }
    h2 { color: #ffd070; margin: 6dp 0 2dp 0; }
    .node { white-space: pre; }
    .node:hover { background-color: #ffffff30; }
    .chosen { background-color: #4060a0; }
    .property { white-space: pre; color: #b0d0ff; }
</style></head><body id="rmlite-debugger"><div id="content"/></body></rml>)";

// Serves both as the plugin, to hear of context destruction and engine shutdown, and as the
// mousedown listener.
class State : public Plugin, public EventListener {
public:
    int GetEventClasses() override { return EVT_BASIC; }
    // Only the host context matters here; once it is gone, the cached document, element and node
    // pointers would point into freed memory, so they are cleared.
    void OnContextDestroy(Context* context) override
    {
        if (context == host)
            Reset();
    }
    // The engine drops every plugin when it shuts down.
    void OnShutdown() override
    {
        Reset();
        // Clearing the flag lets a later Initialise register the plugin again after the engine
        // restarts.
        registered = false;
    }

    // Clicks are ignored while the panel is hidden. A click in the panel walks up from the target
    // to the nearest row carrying data-node and picks the element stored at that index. Clicks in
    // the panel that hit no such row do nothing.
    void ProcessEvent(Event& event) override
    {
        Element* target = event.GetTargetElement();
        if (!document || !visible)
            return;
        if (document->Contains(target)) {
            for (Element* e = target; e && e != document; e = e->GetParentNode())
                if (e->HasAttribute("data-node")) {
                    // The default of -1 and the size check reject a missing or out-of-range index.
                    const int index = e->GetAttribute<int>("data-node", -1);
                    if (index >= 0 && size_t(index) < nodes.size())
                        Choose(nodes[size_t(index)]);
                    return;
                }
            return;
        }
        Choose(target);
    }

    // The listener is removed only when the host, the panel and the root are all present. The
    // panel document is not closed here; only the pointers to it are dropped.
    void Reset()
    {
        if (host && document && host->GetRootElement())
            host->GetRootElement()->RemoveEventListener("mousedown", this, true);
        host = nullptr;
        document = nullptr;
        chosen = nullptr;
        visible = false;
        nodes.clear();
    }

    // Picking always rebuilds the panel, so the highlight and the property list follow at once.
    void Choose(Element* element)
    {
        chosen = element;
        Refresh();
    }

    // Fills the panel from the live tree; the chosen element is dropped if it left the tree.
    void Refresh()
    {
        nodes.clear();
        bool chosen_alive = false;
        String tree;
        // The panel's own document is skipped so the inspector never lists itself. chosen_alive
        // turns true only if the walk meets the chosen element. An element cut off by kMaxDepth or
        // kMaxNodes is therefore dropped from the choice as well.
        for (int i = 0; i < host->GetNumDocuments(); ++i) {
            ElementDocument* doc = host->GetDocument(i);
            if (doc != document)
                AddNode(doc, 0, tree, chosen_alive);
        }
        if (!chosen_alive)
            chosen = nullptr;
        String rml = "<h2>Elements</h2>" + tree + "<h2>Properties</h2>";
        if (chosen)
            rml += Describe(chosen);
        // The rows from the previous refresh are destroyed here. nodes holds pointers to tree
        // elements, not to rows, so it stays valid.
        document->GetElementById("content")->SetInnerRML(rml);
    }

    // Each row's data-node equals the element's position in nodes, which is its pre-order
    // position. For a document holding a div that holds a p, the rows read 0, 1, 2. Labels are
    // indented two spaces per level and RML-encoded so the tag text shows literally. Text nodes
    // are skipped, and elements past the caps are silently left out.
    void AddNode(Element* e, int depth, String& out, bool& chosen_alive)
    {
        if (nodes.size() >= kMaxNodes || depth > kMaxDepth)
            return;
        // The |= keeps the flag set once any earlier node has matched.
        chosen_alive |= e == chosen;
        String label(size_t(depth) * 2, ' ');
        label += "<" + e->GetTagName();
        if (!e->GetId().empty())
            label += " id=\"" + e->GetId() + "\"";
        if (!e->GetClassNames().empty())
            label += " class=\"" + e->GetClassNames() + "\"";
        label += ">";
        out += "<p class=\"node" + String(e == chosen ? " chosen" : "") + "\" data-node=\"" + std::to_string(nodes.size()) +
               "\">" + StringUtilities::EncodeRml(label) + "</p>";
        nodes.push_back(e);
        for (int i = 0; i < e->GetNumChildren(); ++i)
            if (e->GetChild(i)->GetTagName() != "#text")
                AddNode(e->GetChild(i), depth + 1, out, chosen_alive);
    }

    // Lists the tag, the active pseudo-classes, the border-box offset and size, and every locally
    // set property tagged "(local)". It then lists a fixed set of properties as
    // Element::GetProperty resolves them; a name that gives no property is skipped.
    static String Describe(Element* e)
    {
        auto line = [](const String& name, const String& value) {
            return "<p class=\"property\">" + StringUtilities::EncodeRml(name + ": " + value) + "</p>";
        };
        String pseudo;
        StringUtilities::JoinString(pseudo, e->GetActivePseudoClasses(), ' ');
        const Vector2f offset = e->GetAbsoluteOffset(BoxArea::Border);
        String out = line("tag", e->GetTagName()) + line("pseudo-classes", pseudo) +
                     line("offset", std::to_string(offset.x) + ", " + std::to_string(offset.y)) +
                     line("size", std::to_string(e->GetOffsetWidth()) + " x " + std::to_string(e->GetOffsetHeight()));
        for (const auto& [id, property] : e->GetLocalStyleProperties().GetProperties())
            out += line(StyleSheetSpecification::GetPropertyName(id) + " (local)", property.ToString());
        for (const char* name : {"display", "position", "width", "height", "color", "background-color", "font-size",
                 "visibility", "overflow-x", "overflow-y", "z-index"})
            if (const Property* p = e->GetProperty(name))
                out += line(name, p->ToString());
        return out;
    }

    Context* host = nullptr;
    ElementDocument* document = nullptr;
    Element* chosen = nullptr;
    Vector<Element*> nodes;
    bool registered = false;
    bool visible = false;
};

// One function-local static instance backs every entry point, so at most one debugger exists per
// process.
State& state()
{
    static State s;
    return s;
}

} // namespace

// Fails on a null host, when a host is already attached, or when the panel markup fails to load.
// The plugin is registered only while the registered flag is clear. A re-Initialise after the host
// is destroyed reuses the existing registration, while one after Shutdown or engine shutdown
// registers again.
bool Initialise(Context* host_context)
{
    State& s = state();
    if (!host_context || s.host)
        return false;
    ElementDocument* document = host_context->LoadDocumentFromMemory(kDebuggerRml, "[debugger]");
    if (!document)
        return false;
    s.host = host_context;
    s.document = document;
    if (!s.registered) {
        RegisterPlugin(&s);
        s.registered = true;
    }
    host_context->GetRootElement()->AddEventListener("mousedown", &s, true);
    return true;
}

void Shutdown()
{
    State& s = state();
    // Close must come before Reset, because Reset drops the document pointer; Close asks the
    // context to unload the panel.
    if (s.host && s.document)
        s.document->Close();
    s.Reset();
    if (s.registered) {
        UnregisterPlugin(&s);
        s.registered = false;
    }
}

// Does nothing before Initialise. Refresh runs before Show, so the panel appears already filled.
void SetVisible(bool visibility)
{
    State& s = state();
    if (!s.document)
        return;
    s.visible = visibility;
    if (visibility) {
        s.Refresh();
        s.document->Show(ModalFlag::None, FocusFlag::None);
    } else {
        s.document->Hide();
    }
}

bool IsVisible()
{
    return state().visible;
}

} // namespace Rml::Debugger
