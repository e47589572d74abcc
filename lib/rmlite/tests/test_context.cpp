// Contexts, documents, the element tree, instancers and plugins.

#include "test_support.h"

using namespace Rml;
using rmlite_test::EngineTest;

namespace {

// Appends a text entry for each plugin callback it receives. The class mask given to the
// constructor decides which callbacks the engine sends, as the test below checks.
class RecordingPlugin : public Plugin {
public:
    explicit RecordingPlugin(int classes) : classes_(classes) {}
    int GetEventClasses() override { return classes_; }
    void OnInitialise() override { events.push_back("initialise"); }
    void OnShutdown() override { events.push_back("shutdown"); }
    void OnContextCreate(Context* c) override { events.push_back("context+" + c->GetName()); }
    void OnContextDestroy(Context* c) override { events.push_back("context-" + c->GetName()); }
    void OnDocumentOpen(Context*, const String& path) override { events.push_back("open " + path); }
    void OnDocumentLoad(ElementDocument* d) override { events.push_back("load " + d->GetSourceURL()); }
    void OnDocumentUnload(ElementDocument* d) override { events.push_back("unload " + d->GetSourceURL()); }
    void OnElementCreate(Element* e) override { events.push_back("create " + e->GetTagName()); }
    void OnElementDestroy(Element* e) override { events.push_back("destroy " + e->GetTagName()); }
    std::vector<String> events;

private:
    int classes_;
};

// A custom element like the UI's colour tag: reacts to its attributes.
class ColourTag : public Element {
public:
    // Display is set as a local property at construction, so every tint element is inline whatever
    // the stylesheet says.
    explicit ColourTag(const String& tag) : Element(tag) { SetProperty("display", "inline"); }
    std::vector<ElementAttributes> changes;

protected:
    // Calls the base first so the element's usual attribute handling still runs, then records the
    // set of changes. A non-empty c becomes the local color; an empty value, which is what a
    // removal reports, leaves the colour as it was.
    void OnAttributeChange(const ElementAttributes& changed) override
    {
        Element::OnAttributeChange(changed);
        changes.push_back(changed);
        if (auto it = changed.find("c"); it != changed.end() && !it->second.IsEmpty())
            SetProperty("color", it->second.Get<String>());
    }
};

} // namespace

TEST_F(EngineTest, PluginsHearTheirEventClasses)
{
    // The EVT_ALL plugin hears every callback; the EVT_DOCUMENT plugin hears only document load
    // and unload, as the expected lists show.
    RecordingPlugin all(Plugin::EVT_ALL), documents(Plugin::EVT_DOCUMENT);
    Rml::RegisterPlugin(&all);
    Rml::RegisterPlugin(&documents);
    EXPECT_EQ(all.events, std::vector<String>{"initialise"}) << "registering after start-up initialises at once";
    EXPECT_TRUE(documents.events.empty());
    Context* c = Rml::CreateContext("second", {10, 10});
    ElementDocument* doc = c->LoadDocumentFromMemory("<rml><body><p/></body></rml>", "mem.rml");
    doc->Close();
    c->Update();
    Rml::RemoveContext("second");
    // Order checked here: elements are created before load, unload comes before element
    // destruction, body is destroyed before its child p, and the context goes last.
    EXPECT_EQ(documents.events, (std::vector<String>{"load mem.rml", "unload mem.rml"}));
    const std::vector<String> expected = {"initialise", "context+second", "create body", "create p", "load mem.rml",
        "unload mem.rml", "destroy body", "destroy p", "context-second"};
    EXPECT_EQ(all.events, expected);
    // Shutdown reaches the all-events plugin, while the document-only plugin still holds just its
    // two entries.
    Rml::Shutdown();
    EXPECT_EQ(all.events.back(), "shutdown");
    EXPECT_EQ(documents.events.size(), 2u);
}

TEST_F(EngineTest, InstancersMakeCustomElements)
{
    // Instancers outlive every element they made, so this one lives as long as the program.
    static ElementInstancerGeneric<ColourTag> instancer;
    // From here on, tint elements are built by this instancer, both from parsed markup and from
    // CreateElement.
    Factory::RegisterElementInstancer("tint", &instancer);
    ElementDocument* doc = Load("", "<p id='p'><tint id='t' c='red'>x</tint></p>");
    // The dynamic_cast confirms the element is the custom type and not a plain Element.
    auto* tag = dynamic_cast<ColourTag*>(doc->GetElementById("t"));
    ASSERT_NE(tag, nullptr);
    context->Update();
    EXPECT_EQ(tag->GetComputedValues().color, Colourb(255, 0, 0));
    // Setting c reports a change set holding that one attribute.
    tag->SetAttribute("c", String("blue"));
    ASSERT_FALSE(tag->changes.empty());
    EXPECT_EQ(tag->changes.back().size(), 1u) << "only the changed attribute is reported";
    tag->RemoveAttribute("c");
    ASSERT_EQ(tag->changes.back().count("c"), 1u);
    EXPECT_TRUE(tag->changes.back().at("c").IsEmpty()) << "removal reports an empty value";
    // SetInnerRML replaces p's children by parsing, which goes through the same instancer, and
    // #00ff00 comes out as green.
    doc->GetElementById("p")->SetInnerRML("<tint c='#00ff00'>y</tint>");
    context->Update();
    auto* again = dynamic_cast<ColourTag*>(doc->GetElementById("p")->GetChild(0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetComputedValues().color, Colourb(0, 255, 0));
    // CreateElement builds a detached element that has no parent until it is appended.
    ElementPtr made = doc->CreateElement("tint");
    EXPECT_NE(dynamic_cast<ColourTag*>(made.get()), nullptr);
    EXPECT_EQ(made->GetParentNode(), nullptr);
}

TEST_F(EngineTest, TreeOperationsKeepOwnershipAndOrder)
{
    // CreateDocument gives an empty document without loading any markup.
    ElementDocument* doc = context->CreateDocument();
    ASSERT_NE(doc, nullptr);
    Element* a = doc->AppendChild(doc->CreateElement("a"));
    Element* c = doc->AppendChild(doc->CreateElement("c"));
    // Passing false appends outside the DOM children. GetNumChildren counts only DOM children
    // unless called with true, and the extra ones are indexed after them.
    Element* hidden = doc->AppendChild(doc->CreateElement("bar"), false);
    Element* b = doc->InsertBefore(doc->CreateElement("b"), c);
    EXPECT_EQ(doc->GetNumChildren(), 3);
    EXPECT_EQ(doc->GetNumChildren(true), 4);
    EXPECT_EQ(doc->GetChild(1), b);
    EXPECT_EQ(doc->GetChild(3), hidden) << "non-DOM children follow the DOM ones";
    EXPECT_EQ(b->GetOwnerDocument(), doc);
    EXPECT_EQ(b->GetContext(), context);
    EXPECT_EQ(b->GetNextSibling(), c);
    EXPECT_EQ(b->GetPreviousSibling(), a);
    // Empty elements serialise self-closing, and the non-DOM bar is left out of the inner RML.
    EXPECT_EQ(doc->GetInnerRML(), "<a/><b/><c/>");

    // RemoveChild hands ownership back as an ElementPtr and clears the parent and owner document;
    // appending it under a sets the owner again.
    ElementPtr removed = doc->RemoveChild(b);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetParentNode(), nullptr);
    EXPECT_EQ(removed->GetOwnerDocument(), nullptr);
    Element* moved = a->AppendChild(std::move(removed));
    EXPECT_EQ(moved->GetOwnerDocument(), doc);
    EXPECT_TRUE(doc->Contains(moved));
    EXPECT_EQ(doc->RemoveChild(moved), nullptr) << "only direct children can be removed";
    // ReplaceChild returns ownership of the old child, and the text node's & is escaped when
    // serialised.
    ElementPtr replaced = doc->ReplaceChild(doc->CreateTextNode("t & u"), c);
    EXPECT_EQ(replaced.get(), c);
    EXPECT_EQ(doc->GetInnerRML(), "<a><b/></a>t &amp; u");

    moved->SetProperty("width", "5px");
    // The quote inside the value has to come out as &quot; in the serialised attribute.
    moved->SetAttribute("data-x", String("a\"b"));
    EXPECT_EQ(a->GetInnerRML(), "<b data-x=\"a&quot;b\" style=\"width: 5px;\"/>") << "local properties serialise as style";
    moved->RemoveAttribute("data-x");
    moved->RemoveProperty("width");
    // SetId changes what GetElementById finds.
    moved->SetId("bee");
    EXPECT_EQ(doc->GetElementById("bee"), moved);
    moved->SetClassNames("x y");
    EXPECT_TRUE(moved->IsClassSet("y"));
    EXPECT_EQ(moved->GetClassNames(), "x y");
    // An int attribute reads back either as an int or as its text.
    moved->SetAttribute("n", 5);
    EXPECT_EQ(moved->GetAttribute<int>("n", 0), 5);
    EXPECT_EQ(moved->GetAttribute<String>("n", ""), "5");
    EXPECT_TRUE(moved->HasAttribute("n"));
    // A missing attribute yields the default passed in.
    EXPECT_EQ(moved->GetAttribute<int>("absent", -1), -1);
}

TEST_F(EngineTest, DocumentsShowHideStackAndCloseLater)
{
    // Documents stack in load order: one at index 0, two at index 1.
    ElementDocument* one = context->LoadDocumentFromMemory("<rml><body id='one'/></rml>", "one");
    ElementDocument* two = context->LoadDocumentFromMemory("<rml><body id='two'/></rml>", "two");
    ASSERT_TRUE(one && two);
    context->Update();
    EXPECT_FALSE(one->IsVisible()) << "loaded documents start hidden";
    one->Show(ModalFlag::Modal);
    context->Update();
    EXPECT_TRUE(one->IsVisible());
    EXPECT_TRUE(one->IsModal());
    one->Hide();
    context->Update();
    EXPECT_FALSE(one->IsVisible());
    EXPECT_EQ(context->GetDocument(0), one);
    // PullToFront moves one to the top (index 1 of 2); PushToBack returns it to index 0.
    one->PullToFront();
    EXPECT_EQ(context->GetDocument(1), one);
    one->PushToBack();
    EXPECT_EQ(context->GetDocument(0), one);
    EXPECT_EQ(context->GetDocument("two"), two);
    // Close takes the document out of the count at once.
    two->Close();
    EXPECT_EQ(context->GetNumDocuments(), 1);
    EXPECT_EQ(two->GetSourceURL(), "two") << "a closed document lives until the next update";
    context->Update();
    // The fixture's context is named main, so a second main is refused and the existing one is
    // still found by name.
    EXPECT_EQ(Rml::CreateContext("main", {1, 1}), nullptr) << "context names are unique";
    EXPECT_EQ(Rml::GetContext("main"), context);
    EXPECT_EQ(Rml::GetNumContexts(), 1);
    context->SetDimensions({640, 480});
    EXPECT_EQ(context->GetDimensions(), Vector2i(640, 480));
}

TEST_F(EngineTest, ViewportUnitsFollowTheContext)
{
    // 50vw gives 400 here, which makes the starting context 800 wide; 2em at a font-size of 10px
    // gives 20px of padding.
    ElementDocument* doc = Load("body { display: block; width: 100%; height: 100%; } div { display: block; width: 50vw; height: 10vh; font-size: 10px; padding-left: 2em; } ",
        "<div id='d'/>");
    Element* d = doc->GetElementById("d");
    EXPECT_FLOAT_EQ(d->GetBox().GetSize().x, 400.f);
    EXPECT_FLOAT_EQ(d->GetBox().GetEdge(BoxArea::Padding, BoxEdge::Left), 20.f);
    // After resizing to 400 × 100 and calling Update, 50vw is 200, 10vh is 10, and the document at
    // 100% is 400 wide.
    context->SetDimensions({400, 100});
    context->Update();
    EXPECT_FLOAT_EQ(d->GetBox().GetSize().x, 200.f);
    EXPECT_FLOAT_EQ(d->GetBox().GetSize().y, 10.f);
    EXPECT_FLOAT_EQ(doc->GetBox().GetSize().x, 400.f);
}
