/*
 * Feeds a clock view with seconds and offers a frame-rate menu on right-click. Changes of the host
 * range, the measured range or the relative-time setting lead to update(), which reads the current
 * values and lets secondsToShow() pick the two points in time. The menu's answer arrives later at
 * chooseFrameRate(), which writes the frame settings to the same view.
 */
#include "ui/controllers/TimeViewController.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/ProductConstants.h"

namespace
{
struct FrameRate
{
    const char* text;
    int id;
};

// After the first entry, each id is the rate times 1000 and doubles as the menu item id;
// chooseFrameRate() divides it back, so 29970 becomes 29.97.
constexpr FrameRate frameRates[] { { "NONE", TimeViewController::noFramesId }, { "23.976", 23976 }, { "25", 25000 },
                                   { "29.97", 29970 },                             { "30", 30000 },    { "60", 60000 } };
} // namespace

TimeViewController::TimeViewController (TimeView& viewToFeed, juce::ValueTree settingsToUse, Audio::Engine& engineToUse)
    : view (viewToFeed),
      settings (std::move (settingsToUse)),
      engine (engineToUse),
      showRelativeTime (settings, UIKeys::showRelativeTime, nullptr, false),
      parameters (engine.getRealtimeParameters())
{
    propertyListener.listenTo (showRelativeTime, [this] { update(); }, ValueTreePropertyListener::whenChanged);
    view.setColour (TimeView::textColourId, juce::Colours::lightgrey);
    rangeListener.listenTo (parameters.hostTimeRange, std::function<void()> ([this] { update(); }), true, 50);
    rangeListener.listenTo (parameters.measuredTimeRange, std::function<void()> ([this] { update(); }), true, 50);
}

TimeViewController::~TimeViewController()
{
    masterReference.clear();
}

std::optional<double> TimeViewController::secondsToShow (const Audio::TimeRange& h, const Audio::TimeRange& m,
                                                         Audio::RealtimeParameters::MeasurementState state, bool relative)
{
    Audio::Time earlier;
    Audio::Time later;
    // A host range with two distinct valid ends is used as it stands: 48000 to 144000 at 48000 Hz
    // shows 2 s relative or 3 s absolute.
    if (h.start.isValid() && h.end.isValid() && h.start.samples != h.end.samples)
    {
        earlier = h.start;
        later = h.end;
    }
    else
    {
        Audio::Time e;
        // Without such a host range the second point comes from the measurement. While measuring,
        // or when the measured range is empty, the later of the two ends counts; otherwise the
        // measured end does, even if the host is further on.
        if (! (m.start.isValid() && m.end.isValid()))
            e = h.end;
        else if (state == Audio::RealtimeParameters::measuring || m.end.samples == m.start.samples)
            e = m.end.samples > h.end.samples ? m.end : h.end;
        else
            e = m.end;

        // Ordering the points keeps a relative time from going negative here. With the host
        // resting at 480000, a measurement no longer running that ended at 96000, and 48000 Hz,
        // the difference is 384000 samples, or 8 s.
        if (e.samples >= h.start.samples)
        {
            if (! h.start.isValid())
                return std::nullopt;
            earlier = h.start;
            later = e;
        }
        else
        {
            if (! e.isValid())
                return std::nullopt;
            earlier = e;
            later = h.start;
        }
    }

    if (! later.isValid())
        return std::nullopt;
    return (double) (later.samples - (relative ? earlier.samples : 0)) / later.sampleRate;
}

void TimeViewController::update()
{
    showRelativeTime.forceUpdateOfCachedValue();
    // Without a result the view keeps the time it last received.
    if (const auto seconds = secondsToShow (parameters.hostTimeRange.value.load(), parameters.measuredTimeRange.value.load(),
                                            parameters.measurementState.value.load(), showRelativeTime.get()))
        view.setValue (TimeView::ViewableIDs::timeInSec, *seconds);
}

juce::PopupMenu TimeViewController::createMenu() const
{
    juce::PopupMenu rates;
    // Outside an offline instance the submenu stays empty, and JUCE shows an empty submenu as
    // disabled.
    if (engine.isOfflineInstance())
        for (const auto& rate : frameRates)
            rates.addItem (rate.id, rate.text);

    juce::PopupMenu menu;
    menu.addSubMenu ("FPS", rates, true);
    return menu;
}

void TimeViewController::chooseFrameRate (int id)
{
    // A dismissed JUCE menu answers 0, so noFramesId has to stay above 0 for this test to drop it.
    if (id < noFramesId || id > 60000)
        return;
    view.setValue (TimeView::ViewableIDs::showFPS, id != noFramesId);
    view.setValue (TimeView::ViewableIDs::framesPerSecond, (double) id / 1000.0);
}

void TimeViewController::mouseUp (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;

    // The choice arrives after this handler has returned; the controller may be gone then.
    juce::WeakReference<TimeViewController> self (this);
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (event.eventComponent), [self] (int id)
    {
        if (auto* controller = self.get())
            Audio::guarded ("clock frame rate", [&] { controller->chooseFrameRate (id); });
    });
}
