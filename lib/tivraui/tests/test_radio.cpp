// Radios: the checked option, clicks reporting changes once, indices past the options, enabling.
#include "tivraui/document.h"
#include "tivraui/radio.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;

// Adding the first option checks it at index 0 without firing the index-changed callback; later
// options leave the checked one alone.
TEST_F(UITest, RadioChecksOneOptionAndReportsClicks)
{
    const ContextId context = open_new_context();
    Radio* radio = context.create_element<Radio>(context.get_root_element());
    std::vector<uint32_t> reported;
    radio->add_index_changed_callback([&](uint32_t i) { reported.push_back(i); });
    radio->add_option("Low");
    EXPECT_EQ(radio->get_index(), 0u);
    EXPECT_TRUE(radio->get_options()[0]->is_style_enabled("checked"));
    radio->add_option("Medium");
    radio->add_option("High");
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(radio->get_options()[0]->is_primary_focus());

    // Only a click that changes the index reports it, so two clicks on option 2 yield one report
    // of 2.
    radio->get_options()[2]->process_event(Event::click(0, 0));
    radio->get_options()[2]->process_event(Event::click(0, 0));
    EXPECT_EQ(reported, std::vector<uint32_t>{2}) << "a second click on the checked option reports nothing";
    EXPECT_FALSE(radio->get_options()[0]->is_style_enabled("checked"));
    EXPECT_TRUE(radio->get_options()[2]->is_style_enabled("checked"));

    // set_index keeps an index past the last option as given, unchecks all three, and fires no
    // callback, so reported stays at one entry.
    radio->set_index(5);
    EXPECT_EQ(radio->get_index(), 5u);
    for (RadioOption* option : radio->get_options())
        EXPECT_FALSE(option->is_style_enabled("checked")) << "an index past the options checks none";
    EXPECT_EQ(reported.size(), 1u);
    // A fractional input value is cut down to a whole index: 1.9 gives 1.
    radio->set_input_value(1.9);
    EXPECT_EQ(radio->get_input_value_u32(), 1u);

    // Enabling the radio enables every option again, even one that was turned off on its own
    // before.
    radio->get_options()[1]->set_enabled(false);
    radio->set_enabled(false);
    radio->set_enabled(true);
    for (RadioOption* option : radio->get_options())
        EXPECT_TRUE(option->is_enabled()) << "enabling the radio enables every option";
    // Options are linked sideways: option 1's nav-left points at option 0 by its id with a #
    // prefix.
    EXPECT_EQ(radio->get_options()[1]->get_library_element()->GetProperty(Rml::PropertyId::NavLeft)->Get<Rml::String>(),
        "#" + radio->get_options()[0]->get_id());
    context.close();
}
