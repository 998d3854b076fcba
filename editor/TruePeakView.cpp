// The true-peak panel of the editor: one bar meter per measured channel with its maximum and its
// held true peak.

#include "editor/Peer.h"
#include "editor/styles/BarMeterStyles.h"
#include "engine/base/FailureReport.h"
#include "profiles/ProfileManagerChangeListener.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/controllers/TruePeakViewController.h"
#include "ui/toolkit/ComponentOwnedObjectDeleteHelper.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/views/BaseNumericView.h"

namespace
{
using Bar = StandardBarMeterView::ViewableIDs;

/** Colours the maximum read-out of channel `channel`: the true-peak scale's top colour while the
    channel's maximum exceeds the profile's enabled limit, the read-out colour otherwise; underlines
    it while the channel holds the overall maximum (several channels may). Shows the channel's
    maximum once the engine is prepared. */
void colourMaximum (Audio::Engine& engine, CachedValuePool& settings, BaseNumericView& view, int channel, bool valueChanged)
{
    const auto& parameters = engine.getRealtimeParameters();
    // The index was fixed when the panel was built, so it is checked against the array again on
    // each update.
    if (channel >= parameters.maxTruePeaks.size())
        return;
    const auto& profile = engine.getProfileManager().getActiveProfile();
    const auto* limit = profile.findValue (ParameterIdentifiers::maxTruePeak());
    if (limit == nullptr)
    {
        reportMissingProfileValue ("the true-peak read-outs");
        return;
    }
    // Until the engine is prepared nothing is written, which leaves a new read-out on its "-"
    // placeholder.
    if (! engine.isPrepared())
        return;

    // Each value is loaded once, so colour, underline and number all rest on the same maximum. The
    // two loads may still belong to different updates; >= below accepts a channel maximum already
    // above the overall one.
    const float overall = parameters.overallMaxTruePeak.value.load();
    const float maximum = parameters.maxTruePeaks[channel].value.load();
    const auto colours = settings.barMeterTruePeakColorDescription.get().colours;
    // The limit itself is still allowed: with a limit of -1, a maximum of -1 keeps the normal
    // colour and -0.9 counts as over.
    const bool over = maximum > limit->value && profile.isValueEnabled (ParameterIdentifiers::maxTruePeak());
    view.setColour (BaseNumericView::numberColourId, over && ! colours.empty() ? colours.back() : Palette::readoutText);
    view.setNumberUnderlined (maximum >= overall);
    // Only a change of the channel's own maximum writes the number; a change of the overall
    // maximum or of the profile can alter just the colour and the underline.
    if (valueChanged)
        view.setValue (BaseNumericView::numberDisplayID, (double) maximum);
    view.repaint();
}
} // namespace

// Builds the panel anew from the engine's current channels: it empties the section, adds one slot
// per channel, connects each slot's views to the engine's parameters and to the true-peak
// controller, then fixes the section's width. A layout without the section is left alone.
void Peer::setupTruePeakView()
{
    auto* section = layoutRoot.getContentRoot()->findSection ("*/TruePeakView");
    if (section == nullptr)
        return;
    section->deleteAllChildSections();
    section->setComponent (nullptr, false);

    auto collection = std::make_unique<BarMeterCollection>();
    auto& truePeaks = getTruePeakViewController();
    truePeaks.addView (&collection->getGridView());

    const auto& parameters = engine.getRealtimeParameters();
    const auto names = engine.getChannelNames();
    // The smaller count keeps i inside maxTruePeaks: 6 active channels with 8 entries give 6
    // slots.
    const int count = std::min (engine.getActiveChannels().countNumberOfSetBits(), parameters.maxTruePeaks.size());
    auto factory = Styles::BarMeterView::StandardMutable::getFactory (settings.barMeterTruePeakColorDescription);

    for (int i = 0; i < count; ++i)
    {
        // The order is top, left, bottom, right. The outer sides get 10 and the sides facing a
        // neighbour 13: of two channels, the first has 10 left and 13 right, the second 13 and 10.
        // A single channel has 10 on both sides.
        const juce::BorderSize<int> margins { 0, i == 0 ? 10 : 13, 0, i == count - 1 ? 10 : 13 };
        auto* slot = collection->addMeterSlot ("CH" + juce::String (i), 12, margins, 32, factory.get());
        if (slot == nullptr)
            continue;
        slot->setLabelText (i < names.size() ? names[i] : juce::String());

        // A slot's views go by index: 0 is the maximum, 1 the held peak, 2 the bar. A view that is
        // absent or of another type is skipped, and the rest of the slot is still connected.
        if (auto* maximum = dynamic_cast<BaseNumericView*> (slot->getView (0)))
        {
            maximum->setNoNumberText ("-");
            // The safe pointer turns null when the read-out is deleted, so a late callback does
            // nothing. The Peer is captured as a plain pointer and has to outlive these callbacks.
            const auto update = [this, i, safeView = juce::Component::SafePointer<BaseNumericView> (maximum)] (bool valueChanged) {
                Audio::guardedOnce ("the true-peak read-outs", [&] {
                    if (auto* view = safeView.getComponent())
                        colourMaximum (engine, settings, *view, i, valueChanged);
                });
            };
            // Each read-out also follows the overall maximum, because another channel can take its
            // underline away: at -3 it holds the overall maximum until a second channel reaches
            // -1, although its own value never changed.
            for (auto* parameter : { &parameters.maxTruePeaks[i], &parameters.overallMaxTruePeak })
            {
                auto listener = std::make_unique<RealtimeParameterChangeListener<float>>();
                const bool own = parameter == &parameters.maxTruePeaks[i];
                listener->listenTo (*parameter, [update, own] (const RealtimeParameter<float>&) { update (own); }, true, 30);
                tulmar::ComponentOwnedObjectDeleteHelper<RealtimeParameterChangeListener<float>>::attach (*maximum, std::move (listener));
            }
            // A profile change can move the limit or switch it off, so the colour is worked out
            // again for the same number.
            auto profileListener = std::make_unique<Processing::ProfileManagerChangeListener> (
                engine.getProfileManager(), [update] (Processing::ProfileManagerChangeListener::ChangeType) { update (false); });
            tulmar::ComponentOwnedObjectDeleteHelper<Processing::ProfileManagerChangeListener>::attach (*maximum, std::move (profileListener));
            truePeaks.addView (maximum);
        }
        if (auto* held = dynamic_cast<BaseNumericView*> (slot->getView (1)))
        {
            held->setNoNumberText ("-");
            ParameterToViewBinder::bind (*held, BaseNumericView::numberDisplayID, parameters.truePeaksHoldPPM[i], 30);
            truePeaks.addView (held);
        }
        if (auto* bar = slot->getView (2))
        {
            ParameterToViewBinder::bind (*bar, Bar::barMax, parameters.truePeaksPPM[i], 30);
            // The needle follows the same parameter as the held read-out, so the two show the same
            // peak.
            ParameterToViewBinder::bind (*bar, Bar::barNeedleMax, parameters.truePeaksHoldPPM[i], 30);
            truePeaks.addView (bar);
        }
    }

    // Read once all slots are in, as the width comes from the collection's layout. Setting it as
    // both minimum and maximum makes the section's width fixed.
    const int width = juce::jlimit (0, tulmar::Layout::Constraints::unbounded,
                                    collection->getLayoutRoot().getContentRoot()->getConstraints().minWidth);
    section->setMinWidth (width);
    section->setMaxWidth (width);
    // release() gives up the pointer, and the section takes the collection over; nothing may use
    // `collection` after this.
    section->setComponent (collection.release(), true);
}
