/*
 * Tests a status light that turns from one look to another when its value leaves the range given
 * by a predicate. The fixture builds a float light with two distinct backgrounds and a limit of
 * -1.0; the tests set values directly on it and read its state, its text or pixels of a rendering.
 * No editor or processor is involved.
 */
#include "editor/ValueInScopedView.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvala::test;
using Light = ValueInScopedView<float>;

struct StatusLight : testing::Test
{
    StatusLight()
    {
        ensureJuceStarted();
        light.setColour (Light::inScopeBackgroundColourId, inColour);
        light.setColour (Light::outOfScopeBackgroundColourId, outColour);
        light.setColour (Light::inScopeTextColourId, juce::Colours::white);
        light.setColour (Light::outOfScopeTextColourId, juce::Colours::black);
        // True means in scope, and the limit belongs to it: -1.0 is in, -0.99 is out.
        light.setScopePredicate ([] (const float& v) { return v <= -1.0f; });
        light.setBounds (0, 0, 80, 22);
    }

    // Declared before the light, so it exists before the light is built and is destroyed after it.
    ScopedLatoLookAndFeel lato;
    const juce::Colour inColour { 0xff203040 }, outColour { 0xffc04040 };
    Light light { "TP-OVER", "OVER" };
};

TEST_F (StatusLight, ShowsTheInScopeLookUntilAValueLeavesTheScope)
{
    const auto background = [this] (const juce::String& name) { return pixelAt (renderToPng (light, name), { 3, 3 }); };
    const auto text = [this] (const juce::String& name) {
        // Searches inside the outline only, and takes the pixel at 3, 3 as background, so the
        // width found is that of the text.
        return boundsOfPixelsUnlike (renderToPng (light, name), { 2, 2, 76, 18 }, pixelAt (render (light), { 3, 3 }), 40);
    };

    // Without a value yet, the light counts as in scope.
    EXPECT_TRUE (light.isInScope());
    EXPECT_TRUE (coloursClose (background ("empty"), inColour));
    const auto longText = text ("empty-text");

    light.setValue (Light::reflectedValueID, -1.0); // at the limit: in scope
    EXPECT_TRUE (light.isInScope());
    light.setValue (Light::reflectedValueID, -0.99);
    EXPECT_FALSE (light.isInScope());
    EXPECT_TRUE (coloursClose (background ("over"), outColour));
    EXPECT_LT (text ("over-text").getWidth(), longText.getWidth()) << "the shorter exceeds text";
}

TEST_F (StatusLight, AnEmptyExceedsTextShowsTheInScopeText)
{
    ValueInScopedView<bool> gate ("GATE 10");
    // The predicate is negated, so true puts this light out of scope.
    gate.setScopePredicate ([] (const bool& gated) { return ! gated; });
    gate.setValue (ValueInScopedView<bool>::reflectedValueID, true);
    EXPECT_FALSE (gate.isInScope());
    EXPECT_EQ (gate.getValue (ValueInScopedView<bool>::valueExceedsScopeTextID).toString(), "GATE 10");
}

TEST_F (StatusLight, ATwoPixelLightDrawsOnlyItsOutlineAndText)
{
    light.setSize (2, 22);
    const auto image = render (light);
    // At a width of 2 the outline's two sides leave no room for a fill.
    EXPECT_FALSE (coloursClose (pixelAt (image, { 1, 10 }), inColour, 20)) << "no background fill";
}

} // namespace
