// Slider values: rounding to the step, formats, limits of the keys, callbacks only for the user's changes.
#include <cmath>

#include "rmlite/Context.h"
#include "tivraui/document.h"
#include "tivraui/slider.h"
#include "ui_test_support.h"

using namespace tivraui;
using tivraui_test::UITest;

TEST_F(UITest, SliderValuesFormatsAndSteps)
{
    const ContextId context = open_new_context();
    Document* root = context.get_root_element();
    Slider* number = context.create_element<Slider>(root, SliderType::Double);
    Slider* percent = context.create_element<Slider>(root, SliderType::Percent);
    // Both sliders start at 50. Later checks show the range runs from 0 to 100: left navigation
    // stops at 0, right navigation stops at 100, and clicks past either end of the bar give 0 and
    // 100.
    EXPECT_EQ(number->format_value(), "50");
    EXPECT_EQ(percent->format_value(), "50%");
    EXPECT_FLOAT_EQ(number->circle_position(), 50.f);

    std::vector<double> reported;
    number->add_value_changed_callback([&](double v) { reported.push_back(v); });
    number->set_step_value(5);
    // Step 5 snaps to the nearest multiple, with halves going away from zero: 12/5 = 2.4 gives 10,
    // 12.5/5 = 2.5 gives 15, and -7.5/5 = -1.5 gives -10.
    const std::pair<double, double> rounding[] = {{12, 10}, {12.5, 15}, {7.5, 10}, {-7.5, -10}};
    for (const auto& [in, out] : rounding) {
        number->set_value(in);
        EXPECT_DOUBLE_EQ(number->get_value(), out) << in;
    }
    EXPECT_TRUE(reported.empty()) << "the program's changes are not reported";
    // The value itself may leave the range, but circle_position stops at 100 for a value of 150.
    number->set_value(150);
    EXPECT_DOUBLE_EQ(number->get_value(), 150) << "not clamped";
    EXPECT_FLOAT_EQ(number->circle_position(), 100.f);

    // 3/5 = 0.6 rounds to 1, giving 5. The first Left drops the value to 0. The second Left is
    // already at the minimum and changes nothing.
    number->set_value(3);
    EXPECT_DOUBLE_EQ(number->get_value(), 5);
    number->process_event(Event::navigate(NavDirection::Left));
    number->process_event(Event::navigate(NavDirection::Left));
    EXPECT_DOUBLE_EQ(number->get_value(), 0);
    number->set_value(100);
    number->process_event(Event::navigate(NavDirection::Right));
    EXPECT_EQ(reported, (std::vector<double>{0})) << "one report per actual change; none at the maximum";

    // The percent text drops the fraction: 99.9 shows as 99 and -0.5 shows as 0 with no sign.
    percent->set_value(99.9);
    EXPECT_EQ(percent->format_value(), "99%");
    percent->set_value(-0.5);
    EXPECT_EQ(percent->format_value(), "0%");
    // Step 0 leaves 1.255 unsnapped. As a double it sits just below 1.255, so two decimals give
    // 1.25.
    number->set_precision(2);
    number->set_step_value(0);
    number->set_value(1.255);
    EXPECT_EQ(number->format_value(), "1.25");

    // An empty range gives a resting circle, not a position of NaN.
    number->set_min_value(10);
    // With min equal to max the range has zero width. Both the value inside it (10) and one
    // outside it (11) must still give a finite position.
    number->set_max_value(10);
    number->set_value(10);
    EXPECT_FLOAT_EQ(number->circle_position(), 0.f);
    number->set_value(11);
    EXPECT_TRUE(std::isfinite(number->circle_position()));
    // A uint32_t input reads back as the same number through the double getter.
    number->set_input_value(uint32_t(7));
    EXPECT_DOUBLE_EQ(number->get_input_value_double(), 7);
    context.close();
}

TEST_F(UITest, SliderFollowsClicksOnItsBar)
{
    const ContextId context = open_new_context();
    Slider* slider = context.create_element<Slider>(context.get_root_element(), SliderType::Integer);
    slider->set_width(400, Unit::Px);
    std::vector<double> reported;
    slider->add_value_changed_callback([&](double v) { reported.push_back(v); });
    // Closing the context and calling update lays out the 400 px bar, so set_value_from_x works
    // against real geometry. The context is reopened before the slider is driven.
    context.close();
    update();
    context.open();
    // Positions past either end clamp to 0 and 100. Unlike set_value, these changes reach the
    // callback.
    slider->set_value_from_x(-50);
    EXPECT_DOUBLE_EQ(slider->get_value(), 0) << "left of the bar: the minimum";
    slider->set_value_from_x(5000);
    EXPECT_DOUBLE_EQ(slider->get_value(), 100);
    EXPECT_EQ(reported, (std::vector<double>{0, 100}));
    context.close();
}
