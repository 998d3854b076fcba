/*
 * Fits a read-out's parameter name to the view's current width. transform() builds the tail of
 * short names first, subtracts its measured width from the view's, then tries the front
 * identifier's names against what is left. Without identifiers the incoming value passes through,
 * even when a fixed caption is set.
 */
#include "ui/controllers/ParameterNameTransform.h"

#include "ui/views/BaseNumericView.h"

#include <cmath>

ParameterNameTransform::ParameterNameTransform (const juce::Component& v, std::vector<RealtimeParameterIdentifier> ids,
                                                juce::String name)
    : view (v), identifiers (std::move (ids)), fixedName (std::move (name))
{
}

bool ParameterNameTransform::appliesTo (ViewValueIdentifier id) const
{
    return id == BaseNumericView::parameterNameID;
}

juce::var ParameterNameTransform::transform (ViewValueIdentifier, const juce::var& value) const
{
    if (identifiers.empty())
        return value;
    if (fixedName.isNotEmpty())
        return fixedName;

    juce::String tail;
    for (size_t i = 1; i < identifiers.size(); ++i)
        tail << " + " << identifiers[i].getShortName();

    const juce::Font font ("lato", "medium", 16.0f);
    const auto widthOf = [&font] (const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)); };
    const int available = view.getWidth() - widthOf (tail);

    juce::String best;
    int bestSlack = 0;
    for (const auto& candidate : composeViewValueIdentifier (identifiers.front()).getModifiedNames())
    {
        const int slack = available - widthOf (candidate);
        if (best.isEmpty())
            bestSlack = slack;
        // A name that is too wide gives way to the next one, and ties go to the later name. With
        // 100 pixels left, widths 130, 90 and 60 give slacks -30, 10 and 40, so 90 wins.
        if (bestSlack < 0 || std::abs (bestSlack) >= std::abs (slack))
        {
            best = candidate;
            bestSlack = slack;
        }
    }
    return best + tail;
}
