/*
 * Restyles the true-peak views from three inputs: the active profile's maximum, the colour
 * description in the settings and the measurement state. A change to one of them ends in update(),
 * which works out one scale and one hot zone, gives the scale to each view it can cast and then
 * adds what the concrete type needs. Nothing is kept between runs, so update() can be repeated for
 * the whole list or for a single added view.
 */
#include "ui/controllers/TruePeakViewController.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/controllers/ApplyReferenceAndRoundTransformation.h"
#include "ui/history/TruePeakLayer.h"
#include "ui/toolkit/ProductConstants.h"
#include "engine/base/FailureReport.h"
#include "ui/views/BarMeterGridView.h"
#include "ui/views/ScaleToScaleMarksWithReferenceAndHotZone.h"
#include "ui/views/StandardBarMeterView.h"

namespace
{
constexpr float hotZoneHalfWidth = 6.0f;
} // namespace

TruePeakViewController::TruePeakViewController (ControllerHost& hostToUse)
    : host (hostToUse),
      settings (host.getSettings()),
      colours (settings, UIKeys::barMeterTruePeakColorDescription, nullptr),
      measurementState (host.getEngine().getRealtimeParameters().measurementState)
{
    stateListener.listenTo (measurementState, std::function<void()> ([this] { update (getViews()); }), true, 50);
    listenTo (colours);
    auto& profiles = host.getEngine().getProfileManager();
    // The hook is a member, so both subscriptions expire with the controller and the captured this
    // is not called afterwards.
    profiles.otherProfileActiveEvent.subscribe ([this] { update (getViews()); }, hook);
    profiles.activeProfileEditedEvent.subscribe ([this] { update (getViews()); }, hook);
}

TruePeakViewController::~TruePeakViewController() = default;

tulmar::ScaleDescription TruePeakViewController::createScale()
{
    // 0 dBTP lies on the straight line between the end points, 54 / 60 = 0.9, so each 6 dB step
    // takes a tenth of the scale.
    return tulmar::ScaleDescription ({ { -54.0f, 0.0f }, { 6.0f, 1.0f } }, "dBTP").withReferenceAndStep ({ 0.0f, 0.9f }, 6.0f);
}

juce::Range<float> TruePeakViewController::hotZoneFor (float truePeakMax, const tulmar::ScaleDescription& scale)
{
    const auto& points = scale.getPoints();
    // A maximum of -1 gives -7 to 5; a maximum of 3 gives -3 to 6, cut at the top of the scale.
    // The outer jmax for the end keeps the range from being reversed.
    const float begin = juce::jmax (points.front().value, truePeakMax - hotZoneHalfWidth);
    const float end = juce::jmax (begin, juce::jmin (points.back().value, truePeakMax + hotZoneHalfWidth));
    return { begin, end };
}

void TruePeakViewController::update (ViewList& views)
{
    Audio::guardedOnce ("true-peak scales", [&]
    {
        const auto* value = host.getEngine().getProfileManager().getActiveProfile().findValue (ParameterIdentifiers::maxTruePeak());
        if (value == nullptr)
            throw Processing::Profile::valueNotFoundText; // nothing changed yet: every view keeps its scale
        const float truePeakMax = value->value;

        // Rereads the tree, so the result does not depend on whether the cached value has already
        // heard of the change that led here.
        colours.forceUpdateOfCachedValue();
        const auto description = colours.get();
        const auto scale = createScale();
        const auto hot = hotZoneFor (truePeakMax, scale);
        const bool measuring = measurementState.value.load() == Audio::RealtimeParameters::measuring;

        for (auto& reference : views)
        {
            auto* view = dynamic_cast<ComponentView*> (reference.get());
            if (view == nullptr)
                continue;

            view->repaint();
            view->setScaleDescription (scale);
            ApplyReferenceAndRoundTransformation::applyTo (*view, 0.0f);

            if (auto* grid = dynamic_cast<BarMeterGridView*> (view))
            {
                grid->setMarkConverter (std::make_unique<ScaleToScaleMarksWithReferenceAndHotZone> (
                    truePeakMax, hot.getStart(), hot.getEnd(), 50, *grid));
                // back() needs at least one colour; with none the grid keeps the reference colour
                // it has.
                if (! description.colours.empty())
                    grid->setColour (BarMeterGridView::referenceLineColourId, description.colours.back());
            }
            else if (auto* bar = dynamic_cast<StandardBarMeterView*> (view))
            {
                // Marks are added one by one below, so those of the previous run have to go first.
                bar->resetScaleMarks();
                const auto& boundaries = description.scale.getPoints();
                // Skips the first and last points, which are the ends of the description and not
                // boundaries between two colours. Writing i + 1 < size also keeps an empty list
                // from wrapping round. A boundary at -6 dBTP lands at 0.8; one outside the scale
                // is held at its edge.
                for (std::size_t i = 1; i + 1 < boundaries.size(); ++i)
                    bar->addScaleMark (juce::jlimit (0.0f, 1.0f, scale.interpolate (boundaries[i].value)));
            }
            else if (auto* layer = dynamic_cast<TruePeakLayer*> (view))
            {
                layer->setPixelAlignedMarks (! measuring);
            }
        }
    });
}
