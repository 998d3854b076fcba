/*
 * Turns one moment into legend rows and a cursor: updateLegend asks the registered sources for
 * their nearest value, writes a row for each one that takes part and leaves the cursor's time and
 * snap value in members. Mouse moves, view value changes and scale changes lead there, while
 * painting reads what it left and asks no source. The cursor mode and the locked source carry over
 * between calls, so the first snap pass that finds a value chooses a curve and later passes follow
 * it. One geometry function serves both the repaint request and the painting, which keeps the two
 * in step.
 */
#include "ui/history/InspectionLayer.h"

#include "ui/history/ClockText.h"

#include <algorithm>
#include <cmath>

const juce::Identifier InspectionLayer::ViewableIDs::inspectionTime { "inspectionTime" };
const juce::Identifier InspectionLayer::ViewableIDs::ignoreMousePositionForInspectionTime { "ignoreMousePositionForInspectionTime" };
const juce::Identifier InspectionLayer::ViewableIDs::referenceTime { "referenceTime" };
const juce::Identifier InspectionLayer::ViewableIDs::implicitSearchToleranceInSec { "implicitSearchToleranceInSec" };
const juce::Identifier InspectionLayer::ViewableIDs::showCursorOnInspectionTime { "showCursorOnInspectionTime" };
const juce::Identifier InspectionLayer::ViewableIDs::showLegend { "showLegend" };

namespace
{
Audio::Time toTime (const juce::var& v) { return juce::VariantConverter<Audio::Time>::fromVar (v); }

bool validRange (const Audio::TimeRange& r) { return r.start.isValid() && r.end.isValid(); }
} // namespace

// The label width is measured once, from the longest clock text; `font` is declared before
// `timeLabelWidth` and so is already constructed when it is used here.
InspectionLayer::InspectionLayer (const juce::Identifier& identifier)
    : LayerBaseView (identifier), timeLabelWidth (font.getStringWidthFloat ("00:00:00:000"))
{
    addViewableIDs ({ ViewableIDs::inspectionTime, ViewableIDs::ignoreMousePositionForInspectionTime, ViewableIDs::referenceTime,
                      ViewableIDs::implicitSearchToleranceInSec, ViewableIDs::showCursorOnInspectionTime, ViewableIDs::showLegend });
    setColour (cursorColourId, juce::Colours::blue);
    setColour (labelTextColourId, juce::Colours::white);
    addAndMakeVisible (legend);

    mouseTracker.onMouseMove = [this] (const juce::MouseEvent&)
    {
        if (! (bool) getValue (ViewableIDs::ignoreMousePositionForInspectionTime, false))
            updateLegend (timeAtMousePosition());
    };

    mouseTracker.onMouseExit = [this] (const juce::MouseEvent&)
    {
        // Leaving drops the mode and the lock. The repaint covers the whole layer because
        // paintView draws nothing once the mouse is outside, which wipes the old cursor.
        cursorMode = CursorMode::plain;
        snappedSource = nullptr;
        requestRepaint (getLocalBounds());
    };
}

InspectionLayer::~InspectionLayer()
{
    // The legend is a member and dies before the Component base does, so it is taken out of the
    // child list first.
    removeAllChildren();
}

void InspectionLayer::addDataSource (InspectionDataSource* source, const std::string& label, double toleranceInSec)
{
    // A null source is stored too and passed over in updateLegend. The maps use the address only
    // as a key; calls go through the weak reference. Adding a source again replaces its label.
    sources.add (source);
    labels[source] = label;

    // Zero or less stores nothing, so the source uses the implicit tolerance, or one given in an
    // earlier registration.
    if (toleranceInSec > 0.0)
        tolerances[source] = toleranceInSec;
}

LegendComponent* InspectionLayer::getLegend() const
{
    for (auto* child : getChildren())
        if (child->getName() == LegendComponent::componentName)
            return dynamic_cast<LegendComponent*> (child);

    return nullptr;
}

//==================================================================================================
bool InspectionLayer::isFollowingMouse() const
{
    // getComponentAt returns the child under the point when there is one, so the comparison with
    // `this` fails over the visible legend. The cast is needed because that JUCE method is not
    // const.
    return mouseTracker.isMouseInside()
        && const_cast<InspectionLayer*> (this)->getComponentAt (mouseTracker.getLastPosition()) == this
        && ! (bool) getValue (ViewableIDs::ignoreMousePositionForInspectionTime, false);
}

Audio::Time InspectionLayer::timeAtMousePosition() const
{
    const auto range = getTimeRange();

    if (! hasValue (LayerBaseView::ViewableIDs::timeRange) || ! validRange (range) || getWidth() <= 0)
        return {};

    // The result carries the start's rate, which updateLegend insists on. With a range of 0 to
    // 480000 samples at 48000 and a width of 200, x = 50 gives 0.25, thus 2.5 s and sample 120000.
    const auto fraction = (float) mouseTracker.getLastPosition().x / (float) getWidth();
    const double seconds = range.start.getSeconds()
                         + (double) (range.end.samples - range.start.samples) / range.end.sampleRate * (double) fraction;
    return { std::llround (seconds * range.start.sampleRate), range.start.sampleRate };
}

void InspectionLayer::refresh()
{
    // The mouse takes precedence over the stored time. With neither available, the rows keep their
    // last contents.
    if (isFollowingMouse())
        updateLegend (timeAtMousePosition());
    else if (hasValue (ViewableIDs::inspectionTime))
        updateLegend (toTime (getValue (ViewableIDs::inspectionTime)));
}

void InspectionLayer::valueChanged (ViewValueIdentifier id)
{
    if (id == ViewableIDs::showLegend)
        legend.setVisible ((bool) getValue (ViewableIDs::showLegend, false));

    // Runs for every id, since the range, the moment and the tolerance all affect the rows.
    refresh();
}

void InspectionLayer::scaleDescriptionChanged()
{
    refresh();
}

void InspectionLayer::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    if (modifiers.isAltDown())
        cursorMode = modifiers.isCtrlDown() ? CursorMode::crosshair : CursorMode::snap;
    else
        cursorMode = CursorMode::plain;

    // Any change of keys releases the lock. The new curve is picked by the next updateLegend, not
    // here; the empty area below asks for the layer's full repaint area.
    snappedSource = nullptr;
    requestRepaint ({});
}

//==================================================================================================
double InspectionLayer::valueAtRelativePosition (double r) const
{
    // Interpolates linearly within the first pair of points that encloses `r`. With points (0,
    // -60), (0.5, -20) and (1, 0), r = 0.75 gives -20 + 0.25 / 0.5 * 20 = -10. Two points at the
    // same position yield the lower one's value instead of a division by zero.
    const auto& points = getScaleDescription().getPoints();

    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const auto& lo = points[i - 1];
        const auto& hi = points[i];

        if ((double) lo.position <= r && r <= (double) hi.position)
            return hi.position > lo.position ? (double) lo.value + (r - (double) lo.position) / (double) (hi.position - lo.position) * (double) (hi.value - lo.value)
                                             : (double) lo.value;
    }

    return 0.0;
}

double InspectionLayer::relativePositionOf (double value) const
{
    // The inverse of valueAtRelativePosition, relying on values that rise from point to point: on
    // the same scale -10 gives 0.5 + 10 / 20 * 0.5 = 0.75. Values at or beyond the outer points
    // give exactly 0 or 1, and an empty scale gives 0.
    const auto& points = getScaleDescription().getPoints();

    if (points.empty() || value <= (double) points.front().value)
        return 0.0;

    if (value >= (double) points.back().value)
        return 1.0;

    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const auto& lo = points[i - 1];
        const auto& hi = points[i];

        if (value <= (double) hi.value)
            return hi.value > lo.value ? (double) lo.position + (value - (double) lo.value) / (double) (hi.value - lo.value) * (double) (hi.position - lo.position)
                                       : (double) hi.position;
    }

    return 1.0;
}

void InspectionLayer::updateLegend (const Audio::Time& time)
{
    const auto range = getTimeRange();
    const int w = getWidth(), h = getHeight();

    // Positions are compared below as bare sample counts, so a time at another rate than the range
    // start is refused rather than converted. An early return leaves the rows and the cursor state
    // as they were.
    if (w < 1 || h < 1 || ! validRange (range) || ! time.isValid() || time.sampleRate != range.start.sampleRate)
        return;

    const bool afterStart = range.start.samples < time.samples || (range.start.samples == time.samples && range.start.sampleRate == time.sampleRate);
    const bool beforeEnd = time.samples < range.end.samples || (time.samples == range.end.samples && time.sampleRate == range.end.sampleRate);

    if (! afterStart || ! beforeEnd)
        return;

    auto* legendChild = getLegend();

    // Search windows: at least a pixel on each side, or the source's own tolerance.
    const double secondsPerPixel = (double) (range.end.samples - range.start.samples) / range.end.sampleRate / (double) w;
    const double implicit = (double) getValue (ViewableIDs::implicitSearchToleranceInSec, 1.0);
    const double tau = time.getSeconds();

    const auto mouseY = (double) mouseTracker.getLastPosition().y;
    // The mouse's y grows downwards and the scale upwards, hence the subtraction: y = 50 of 200 is
    // relative height 0.75. The clamp covers a last position outside the layer.
    const double mouseValue = valueAtRelativePosition (juce::jlimit (0.0, 1.0, 1.0 - mouseY / (double) h));
    const auto scaleText = getScaleDescription().getText();
    // Both flags are fixed before the loop because the loop sets `snappedSource`; testing it live
    // would end the free search at its first candidate.
    const bool lockedSnap = cursorMode == CursorMode::snap && snappedSource != nullptr;
    const bool freeSnap = cursorMode == CursorMode::snap && snappedSource == nullptr;

    std::optional<InspectionDataSource::Result> nearest, snap;

    for (const auto& reference : sources)
    {
        auto* source = reference.get();

        if (source == nullptr || ! source->isInspectable())
            continue;

        // The window is never narrower than a pixel: 10 s over 200 pixels is 0.05 s each, so a
        // tolerance of 1 s decides, while 1000 s over the same width makes it 5 s. The earlier
        // edge counts as a hit, the later one does not.
        const auto tolerance = tolerances.count (source) != 0 ? tolerances.at (source) : implicit;
        const auto halfWidth = std::max (secondsPerPixel, tolerance);
        const auto r = source->getValueAt (time, InspectionDataSource::SearchMode::nearest);
        const bool hit = r.found && r.position.isValid() && tau - halfWidth <= r.position.getSeconds()
                      && r.position.getSeconds() < tau + halfWidth;

        if (legendChild != nullptr)
        {
            // A miss still writes its row, with a dash for the value, so the source's old number
            // does not linger.
            const auto text = hit ? juce::String ((float) (double) r.value, 1) : juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93"));
            const auto label = labels.count (source) != 0 ? labels.at (source) : std::string();
            legendChild->setRow (r.sourceName, label, text.paddedLeft (' ', 6), r.unit, juce::Colours::white);
        }

        if (! hit)
            continue;

        // Strictly nearer, so on a tie the source registered first wins.
        if (! nearest.has_value() || std::llabs (r.position.samples - time.samples) < std::llabs (nearest->position.samples - time.samples))
            nearest = r;

        // The first hit is taken whatever its unit; a later one replaces it only when its unit is
        // the scale's text and its value lies closer to the mouse. Recording the source makes the
        // next call a locked one.
        if (freeSnap && (! snap.has_value()
                         || (r.unit == scaleText && std::abs ((double) r.value - mouseValue) < std::abs ((double) snap->value - mouseValue))))
        {
            snap = r;
            snappedSource = source;
        }
        else if (lockedSnap && source == snappedSource)
        {
            snap = r;
        }
    }

    cursorValid = nearest.has_value();
    // A locked cursor uses its own curve's point even when another source has a nearer one. If
    // only the locked source misses, `cursorValid` is true with an empty time, which is why
    // paintView tests both.
    cursorTime = lockedSnap ? (snap.has_value() ? snap->position : Audio::Time {})
                            : (nearest.has_value() ? nearest->position : Audio::Time {});
    snapValid = snap.has_value();
    snapValue = snap.has_value() ? (double) snap->value : 0.0;

    if (isFollowingMouse() && cursorTime.isValid())
    {
        const auto area = cursorPaintArea();
        // The previous area is included so that the cursor is erased where it was.
        requestRepaint (area.getUnion (cursorArea));
        cursorArea = area;
    }
}

//==================================================================================================
InspectionLayer::CursorGeometry InspectionLayer::computeCursorGeometry() const
{
    const auto range = getTimeRange();
    const auto mouse = mouseTracker.getLastPosition();
    const int w = getWidth(), h = getHeight();
    CursorGeometry geometry;

    // The value must be present and false; an absent one leaves the line at the mouse.
    const bool jumpToValue = hasValue (ViewableIDs::showCursorOnInspectionTime) && ! (bool) getValue (ViewableIDs::showCursorOnInspectionTime);

    if (jumpToValue)
    {
        const double fraction = (cursorTime.getSeconds() - range.start.getSeconds()) / (range.end.getSeconds() - range.start.getSeconds());
        geometry.x = LayeredTimeLineView::roundToPixel ((double) ((float) w * (float) fraction));
    }
    else
    {
        geometry.x = mouse.x;
    }

    // Snap mode takes the height from the found value: relative height 0.75 in 200 pixels is y =
    // 50.
    geometry.y = cursorMode == CursorMode::snap ? LayeredTimeLineView::roundToPixel ((double) h * (1.0 - relativePositionOf (snapValue))) : mouse.y;

    const int boxWidth = (int) (timeLabelWidth + 4.0f);
    // One text row of 20 pixels with a 2 pixel margin above and below makes 24; a second row makes
    // 44.
    const int boxHeight = cursorMode == CursorMode::plain ? 24 : 44;
    // The box sits left of and above the mouse, even when the line has jumped elsewhere. It moves
    // to the right at the left edge, and starts at the mouse's height in the top 20 pixels, where
    // it would otherwise begin above the layer.
    const int dx = (w < 2 ? mouse.x > 0 : mouse.x > 1) ? -boxWidth : 0;
    const int dy = mouse.y < 20 ? 0 : -20;
    geometry.box = { mouse.x + dx, mouse.y + dy, boxWidth, boxHeight };
    return geometry;
}

juce::Rectangle<int> InspectionLayer::cursorPaintArea() const
{
    const auto geometry = computeCursorGeometry();
    const int w = getWidth(), h = getHeight();
    auto area = geometry.box.getUnion ({ juce::jlimit (0, w, geometry.x), 0, 1, h });

    // The horizontal line spans the full width, so outside plain mode the area does too.
    if (cursorMode != CursorMode::plain)
        area = area.getUnion ({ 0, juce::jlimit (0, h, geometry.y), w, 1 });

    return area.expanded (1);
}

juce::String InspectionLayer::valueText (double value) const
{
    return juce::String ((float) value, 1) + " " + juce::String (getScaleDescription().getText());
}

juce::String InspectionLayer::timeLabelFor (const Audio::Time& time) const
{
    const auto reference = toTime (getValue (ViewableIDs::referenceTime));
    const double origin = reference.isValid() ? reference.getSeconds() : 0.0;
    // The sign is dropped: with the reference at 10 s, times of 7 s and 13 s both read as 3 s.
    return ClockText::format (std::abs (time.getSeconds() - origin), true);
}

void InspectionLayer::paintView (juce::Graphics& g)
{
    const auto range = getTimeRange();

    if (! cursorValid || ! isFollowingMouse() || ! validRange (range) || ! cursorTime.isValid())
        return;

    const int w = getWidth(), h = getHeight();
    const auto geometry = computeCursorGeometry();
    const auto& box = geometry.box;

    g.setColour (findColour (cursorColourId));

    if (h > 0)
        g.fillRect (juce::jlimit (0, w, geometry.x), 0, 1, h);

    if (cursorMode != CursorMode::plain && w > 0)
        g.fillRect (0, juce::jlimit (0, h, geometry.y), w, 1);

    g.fillRect (box);

    const bool jumpToValue = hasValue (ViewableIDs::showCursorOnInspectionTime) && ! (bool) getValue (ViewableIDs::showCursorOnInspectionTime);
    g.setColour (findColour (labelTextColourId));
    g.setFont (font);
    // The label names the time the line stands at: the found point's after a jump, otherwise the
    // mouse's, which can differ from `cursorTime`.
    g.drawText (timeLabelFor (jumpToValue ? cursorTime : timeAtMousePosition()), box.getX() + 2, box.getY() + 2, box.getWidth() - 4, 20,
                juce::Justification::centred, true);

    // The second row starts 22 pixels down, right below the time, and relies on the taller box of
    // these two modes. The crosshair value is worked out from the mouse height at paint time.
    if (cursorMode == CursorMode::snap && snapValid)
        g.drawText (valueText (snapValue), box.getX() + 2, box.getY() + 22, box.getWidth() - 4, 20, juce::Justification::centred, true);
    else if (cursorMode == CursorMode::crosshair)
        g.drawText (valueText (valueAtRelativePosition (juce::jlimit (0.0, 1.0, 1.0 - (double) mouseTracker.getLastPosition().y / (double) h))),
                    box.getX() + 2, box.getY() + 22, box.getWidth() - 4, 20, juce::Justification::centred, true);
}
