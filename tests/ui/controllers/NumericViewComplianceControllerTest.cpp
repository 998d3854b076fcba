#include "ControllerTestSupport.h"
#include "support/Polls.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/views/SmallNumericView.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace orvala::test;
namespace id = ParameterIdentifiers;

namespace
{
const int number = BaseNumericView::numberColourId;
const int outline = BaseNumericView::outlineColourId;

/** Waits for a settings change to be delivered and for the 50 Hz poll to pick a change up. */
void settle() { ASSERT_TRUE (drainMessages() && waitForPolls (50)); }

/** Collects what is written to standard error meanwhile. */
struct CapturedErrors
{
    CapturedErrors() : previous (std::cerr.rdbuf (text.rdbuf())) {}
    ~CapturedErrors() { std::cerr.rdbuf (previous); }
    std::ostringstream text;
    std::streambuf* previous;
};
} // namespace

TEST (NumericViewComplianceController, AValueOutOfToleranceTurnsNumberAndOutlineToTheAlarmColourAndBack)
{
    TestEditor editor;
    auto& p = editor.published();
    const auto alarm = juce::Colours::red; // the last range of the example colours
    p.overallMaxTruePeak.value.store (-3.0f);

    SmallNumericView view;
    editor.compliance->registerView (&view, number, { p.overallMaxTruePeak });
    EXPECT_EQ (view.findColour (number), NumericViewComplianceController::neutralColour);
    EXPECT_EQ (view.findColour (outline), NumericViewComplianceController::neutralOutline);

    p.overallMaxTruePeak.value.store (0.5f); // above the profile's maximum of -1 dBTP
    settle();
    EXPECT_EQ (view.findColour (number), alarm);
    EXPECT_EQ (view.findColour (outline), alarm);

    // Another alarm colour in the settings recolours a view in alarm.
    auto colours = exampleLoudnessColours();
    colours.colours.back() = juce::Colours::orange;
    editor.settings.setProperty (UIKeys::barMeterLoudnessColorDescription,
                                 juce::VariantConverter<ColoredScaleDescription>::toVar (colours), nullptr);
    settle();
    EXPECT_EQ (view.findColour (number), juce::Colours::orange);

    p.overallMaxTruePeak.value.store (-2.0f);
    settle();
    EXPECT_EQ (view.findColour (number), NumericViewComplianceController::neutralColour);
    EXPECT_EQ (view.findColour (outline), NumericViewComplianceController::neutralOutline);
}

TEST (NumericViewComplianceController, OnlyTheValueTheSpeechRatioMakesRelevantIsJudged)
{
    TestEditor editor;
    auto& p = editor.published();
    auto& profile = editor.engine.getProfileManager().getActiveProfile();
    profile.setValueEnabled (id::dialogRatio(), true);
    const float threshold = profile.getValue (id::dialogRatio()).value;
    p.measurementState.value.store (Audio::RealtimeParameters::paused);

    p.integrated.value.store (-10.0f);       // far from its target
    p.dialogIntegrated.value.store (-23.0f); // on target
    p.dialogRatio.value.store (threshold + 10.0f);

    SmallNumericView view;
    editor.compliance->registerView (&view, number, { p.integrated, p.dialogIntegrated });
    EXPECT_EQ (view.findColour (number), NumericViewComplianceController::neutralColour);

    p.dialogRatio.value.store (threshold - 10.0f); // now the integrated loudness counts
    settle();
    EXPECT_EQ (view.findColour (number), juce::Colours::red);
}

TEST (NumericViewComplianceController, ARegistrationDiesWithItsView)
{
    TestEditor editor;
    auto& p = editor.published();
    p.overallMaxTruePeak.value.store (0.5f);

    // Two views one after the other at the same address.
    alignas (SmallNumericView) std::byte storage[sizeof (SmallNumericView)];

    // The first is in alarm through its side number only, then deleted.
    auto* first = new (storage) SmallNumericView();
    editor.compliance->registerView (first, BaseNumericView::sideNumberColourId, { p.overallMaxTruePeak });
    editor.compliance->registerView (first, number, { p.momentaryMax });
    EXPECT_EQ (first->findColour (outline), juce::Colours::red);
    first->~SmallNumericView();

    // The second, registered for a compliant value only, inherits nothing.
    auto* second = new (storage) SmallNumericView();
    editor.compliance->registerView (second, number, { p.momentaryMax });
    settle();
    EXPECT_FALSE (second->isColourSpecified (BaseNumericView::sideNumberColourId));
    EXPECT_EQ (second->findColour (outline), NumericViewComplianceController::neutralOutline);
    second->~SmallNumericView();
}

TEST (NumericViewComplianceController, AProfileThatCannotJudgeLeavesTheViewsAndIsReportedOnce)
{
    TestEditor editor;
    auto& p = editor.published();
    p.measurementState.value.store (Audio::RealtimeParameters::paused);
    p.integrated.value.store (-10.0f);
    SmallNumericView view;
    editor.compliance->registerView (&view, number, { p.integrated });
    ASSERT_EQ (view.findColour (number), juce::Colours::red);

    // The empty profile has no speech-ratio rule to tell whether the integrated loudness counts.
    CapturedErrors errors;
    editor.engine.getProfileManager().activeProfileId = "no such profile";
    p.integrated.value.store (-23.0f);
    settle();
    p.integrated.value.store (-24.0f);
    settle();

    EXPECT_EQ (view.findColour (number), juce::Colours::red);
    const auto text = errors.text.str();
    const std::string line = std::string ("compliance colouring failed: ") + Processing::Profile::valueNotFoundText;
    EXPECT_NE (text.find (line), std::string::npos) << text;
    EXPECT_EQ (text.find (line), text.rfind (line)) << text;
}
