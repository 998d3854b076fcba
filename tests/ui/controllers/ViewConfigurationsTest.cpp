/*
 * Checks the configurations a read-out can be given: their order and captions, the values they
 * bind to a view and the slots that offer them. A configuration is made by the factory and applied
 * to a view with configure. The view then fills at the bindings' first poll, so the tests settle
 * the bindings before they read a number. Published values and the active profile are the inputs,
 * and both can be changed while a view is bound.
 */
#include "ControllerTestSupport.h"
#include "support/Polls.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/ComponentViewConfiguratorConfigurationFactory.h"
#include "ui/controllers/ComponentViewFactory.h"
#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/views/LargeNumericView.h"
#include "ui/views/SmallNumericView.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Factory = ComponentViewConfiguratorConfigurationFactory;
using Configuration = ComponentViewConfigurator::Configuration;
namespace id = ParameterIdentifiers;

namespace
{
double shownNumber (const BaseNumericView& view)
{
    // The fallback stands for "no number yet" and differs from every value these tests publish.
    return (double) view.getValue (BaseNumericView::numberDisplayID, -999.0);
}

/** Waits for the bindings' first poll (1 ms after binding). */
void settleBindings() { ASSERT_TRUE (waitForFirstCalls()); }
} // namespace

TEST (ViewConfigurations, OfferedInMenuOrderWithTheirCaptions)
{
    TestEditor editor;
    std::vector<int> types;
    for (const auto type : Factory::getOfferedTypes())
        types.push_back ((int) type);
    // The enumerators' numeric values in menu order. They do not ascend, so the menu does not
    // simply follow the enumeration.
    EXPECT_EQ (types, (std::vector<int> { 0, 1, 4, 8, 7, 12, 2, 5, 3, 6, 9, 10, 11 }));

    juce::StringArray captions;
    for (const auto& configuration : Factory::createAll (editor))
        captions.add (configuration.getDisplayName());
    EXPECT_EQ (captions.joinIntoString ("|"),
               "IL Auto|M|S|IL|LRA|max. TP|max. M|max. S|M + max. M|S + max. S|Dia IL|Dia %|Dia LRA");
}

TEST (ViewConfigurations, CaptionsNameTheMainNumberFirstAndEachMeasurementOnce)
{
    const RealtimeParameterIdentifier maxM (id::momentaryLoudness(), ParameterIdentifiers::Modifier::max());
    const ViewValueIdentifier number (BaseNumericView::numberDisplayID), side (LargeNumericView::sideNumberDisplayID);
    struct Case
    {
        std::vector<ComponentViewConfigurator::Binding> bindings;
        const char* caption;
    };
    // The side number is listed first in the first case, yet the main number leads the caption. A
    // measurement bound twice is named once. Of two bindings to the main number, the later one
    // leads.
    const Case cases[] = {
        { { { side, maxM, nullptr }, { number, id::shortTermLoudness(), nullptr } }, "S + max. M" },
        { { { number, id::momentaryLoudnessPpm(), nullptr }, { number, id::momentaryLoudnessPpm(), nullptr } }, "M" },
        { { { number, id::momentaryLoudness(), nullptr }, { number, id::shortTermLoudness(), nullptr } }, "S + M" },
    };
    for (const auto& c : cases)
    {
        Configuration configuration;
        configuration.bindings = c.bindings;
        EXPECT_EQ (configuration.getDisplayName(), c.caption);
    }
}

TEST (ViewConfigurations, IntegratedAutoShowsTheDialogueLoudnessOnlyAboveTheSpeechTarget)
{
    TestEditor editor;
    auto& p = editor.published();
    auto& profile = editor.engine.getProfileManager().getActiveProfile();
    // Read from the profile, so the cases hold whatever target it carries.
    const float target = profile.getValue (id::dialogRatio()).value;

    struct Case
    {
        bool enabled;
        float ratio;
        bool dialogue;
    };
    // The ratio has to be above the target: equal is not enough. With the value disabled in the
    // profile even target + 30 leaves the integrated loudness chosen.
    for (const auto& c : { Case { true, target + 1.0f, true }, Case { true, target, false }, Case { false, target + 30.0f, false } })
    {
        profile.setValueEnabled (id::dialogRatio(), c.enabled);
        p.dialogRatio.value.store (c.ratio);
        const auto& chosen = ParameterToViewBinder::chooseLoudness (profile, p.dialogRatio, p.integrated, p.dialogIntegrated);
        // Addresses are compared because the function returns a reference to one of the two
        // parameters, which the caller can go on polling.
        EXPECT_EQ (&chosen, c.dialogue ? &p.dialogIntegrated : &p.integrated) << c.enabled << " " << c.ratio;
    }

    // Through a read-out: a profile edit chooses again without a new measured value.
    profile.setValueEnabled (id::dialogRatio(), false);
    // Two different numbers, so the read-out shows which parameter it is bound to. The ratio is
    // above the target already; the disabled value alone keeps the dialogue loudness away.
    p.integrated.value.store (-20.0f);
    p.dialogIntegrated.value.store (-30.0f);
    p.dialogRatio.value.store (target + 10.0f);
    LargeNumericView view;
    const auto configuration = Factory::create (Factory::Type::integratedAuto, editor);
    configuration.configure (view, configuration);
    settleBindings();
    EXPECT_EQ (shownNumber (view), -20.0);

    // No published value moves here, so the switch from -20 to -30 can come from the profile
    // alone.
    editor.engine.getProfileManager().getActiveProfile().setValueEnabled (id::dialogRatio(), true);
    EXPECT_TRUE (pumpUntil ([&] { return shownNumber (view) == -30.0; }));
    EXPECT_EQ (view.getNoNumberText(), "-");
}

TEST (ViewConfigurations, AViewShowsWhatItAcceptsAndIsJudgedForEveryBinding)
{
    TestEditor editor;
    auto& p = editor.published();
    p.momentaryPPMValue.value.store (-18.0f);
    p.momentaryMax.value.store (-12.0f);

    // Held by a unique_ptr so that the view can be destroyed in the middle of the test.
    auto small = std::make_unique<SmallNumericView>();
    const auto configuration = Factory::create (Factory::Type::momentaryAndMax, editor);
    configuration.configure (*small, configuration);
    settleBindings();

    EXPECT_EQ (shownNumber (*small), -18.0);
    EXPECT_FALSE (small->hasValue (LargeNumericView::sideNumberDisplayID)); // not accepted, not bound
    // Both bindings are registered for the colouring: the side number's colour is set too.
    EXPECT_TRUE (small->isColourSpecified (BaseNumericView::sideNumberColourId));

    // Deleting the view ends its polling: later value changes reach nothing.
    small.reset();
    p.momentaryPPMValue.value.store (-17.0f);
    p.momentaryMax.value.store (-11.0f);
    // Gives any timer left running several periods in which to fire. There is nothing to compare:
    // a poll that outlived the view would reach into a deleted object.
    pumpMessages (120);
}

TEST (ViewConfigurations, SlotsOfferWhatTheirReadOutCanShow)
{
    TestEditor editor;
    using Kind = ComponentViewFactory::Kind;
    Configuration correlation = Factory::create (Factory::Type::correlation, editor);
    const auto automatic = Factory::create (Factory::Type::integratedAuto, editor);
    const auto momentary = Factory::create (Factory::Type::momentary, editor);

    struct Case
    {
        const char* slot;
        const Configuration* configuration;
        std::optional<Kind> kind;
    };
    // The slot's name and the configuration together decide the kind, and an empty result means
    // that the slot does not offer the configuration. "IL Auto" needs a large slot. The
    // correlation goes into a small slot, but with a view kind of its own.
    const Case cases[] = {
        { "LargeView_1", &automatic, Kind::large }, { "SmallView_1", &automatic, std::nullopt },
        { "SmallView_2", &momentary, Kind::small }, { "LargeView_2", &correlation, std::nullopt },
        { "SmallView_1", &correlation, Kind::correlation },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ComponentViewFactory::kindFor (c.slot, *c.configuration), c.kind) << c.slot << " " << c.configuration->getDisplayName();
}
