/*
 * Derives the row unit from the default typeface's own metrics.
 */
#include "panels/PanelMetrics.h"

#include <juce_graphics/juce_graphics.h>

int getDefaultRowHeight()
{
    return juce::roundToInt (16.0f / juce::Font (15.0f).getTypefacePtr()->getHeightToPointsFactor());
}
