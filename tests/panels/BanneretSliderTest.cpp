#include "panels/BanneretSlider.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{

juce::MouseEvent pressAt (juce::Component& component, juce::Point<int> position)
{
    const auto p = position.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, p, now, 1, false);
}

TEST (BanneretSlider, TrackLeavesRoomForTheBanners)
{
    orvala::test::ensureJuceStarted();
    tulmar::BanneretSlider slider;
    slider.setSize (20, 50);
    EXPECT_EQ (slider.getSliderArea(), juce::Rectangle<int> (3, 19, 14, 12));
    slider.setSize (200, 100);
    EXPECT_EQ (slider.getSliderArea(), juce::Rectangle<int> (30, 38, 140, 24));
    slider.setSize (0, 0);
    EXPECT_TRUE (slider.getSliderArea().isEmpty());
}

// 200 x 100 with thumbs at 0.1, 0.2 and 0.9: the track is (30, 38, 140, 24), the banners are 30
// wide: the first (15, 62) and the last (156, 62) below the track, the middle one (29, 0) above.
TEST (BanneretSlider, APressPicksTheBannerUnderItOrTheNearestThumbOnTheTrack)
{
    orvala::test::ensureJuceStarted();
    tulmar::BanneretSlider slider;
    slider.setSize (200, 100);
    for (const float value : { 0.1f, 0.2f, 0.9f })
        slider.addThumb() = value;

    const struct
    {
        juce::Point<int> position;
        std::optional<int> expected;
    } cases[] = {
        { { 31, 10 }, 1 },             // the middle banner, though thumb 0 lies nearer
        { { 20, 90 }, 0 },             // the first banner
        { { 180, 70 }, 2 },            // the last banner
        { { 100, 50 }, 1 },            // on the track: the nearest thumb
        { { 190, 10 }, std::nullopt }, // beside every banner and the track
        { { 100, 90 }, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slider.getNearestThumbIndex (pressAt (slider, c.position)), c.expected) << c.position.toString();
}

} // namespace
