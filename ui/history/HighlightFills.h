#pragma once

#include "ui/history/LayeredTimeLineView.h"

#include <map>

/** One fill per highlight state of a history layer, as the layers' look-and-feel getters give
    them. A state without an entry reads as a default `juce::FillType` (opaque black). Message
    thread. */
class HighlightFills
{
public:
    using HighlightState = LayeredTimeLineView::LayerBaseView::HighlightState;

    /** No entries. */
    HighlightFills() = default;

    /** `normal` and `highlighted` in `normal`, `dimmed` in `dimmed`. */
    HighlightFills (juce::Colour normal, juce::Colour dimmed);

    /** The layers' initial fills: white, and grey while dimmed. */
    static HighlightFills whiteWithGreyDimmed() { return { juce::Colour (0xffffffff), juce::Colour (0xff808080) }; }

    /** The fill of `state`, made (opaque black) when missing. */
    const juce::FillType& get (HighlightState state);

    /** True when every fill looks the same at every x: colours, and linear gradients that run
        straight up or down. What such fills paint moves pixel for pixel with what they fill. */
    bool areSameAlongX() const noexcept;

    /** Each of red, green and blue raised to 255 - (255 - c) x 0.71428573 (truncated), alpha
        kept: how a highlighted line and the time labels are lightened. */
    static juce::Colour raised (juce::Colour colour) noexcept;

    /** Saturation 0 and brightness 0.18, alpha kept: how a dimmed line is drawn. */
    static juce::Colour greyedOut (juce::Colour colour) noexcept;

    /** Stores `getter (state)` for the states 0, 1 and 2 in that order. */
    template <typename Getter>
    void refresh (Getter&& getter)
    {
        for (auto state : { HighlightState::normal, HighlightState::highlighted, HighlightState::dimmed })
            fills[static_cast<int> (state)] = getter (state);
    }

private:
    std::map<int, juce::FillType> fills;
};
