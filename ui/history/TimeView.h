#pragma once

#include "ui/toolkit/GlyphMetricsCache.h"
#include "ui/views/ComponentView.h"

/** The clock read-out of the main panel: one time in seconds as hours, minutes, seconds and
    tenths ("01:02:05:5", "-" before a negative time), centred in a framed box and scaled to fill
    it, with fixed-width digits so that it does not jitter. A change of 0.1 s or less is not taken
    over. Values from any thread (see `AbstractView`); painting on the message thread. */
class TimeView : public ComponentView
{
public:
    struct ViewableIDs
    {
        /** The time shown, seconds (may be negative). */
        static const juce::Identifier timeInSec;
        /** Stored and compared, not shown. */
        static const juce::Identifier framesPerSecond;
        /** Stored and compared, not shown. */
        static const juce::Identifier showFPS;
    };

    enum ColourIds
    {
        textColourId = 0xffff001
    };

    TimeView();
    ~TimeView() override;

    /** The text for the stored time. */
    juce::String getText() const;

protected:
    bool valueDiffers (ViewValueIdentifier id, const juce::var& stored, const juce::var& incoming) override;
    void valueChanged (ViewValueIdentifier id) override;
    void paintView (juce::Graphics& g) override;

private:
    GlyphMetricsCache glyphs;
};
