#pragma once

#include "ui/toolkit/BasicArranger.h"
#include "ui/toolkit/OnePageSectionComponent.h"

#include <functional>
#include <memory>

/** The building blocks that the setup and export panels share: arrangers with fixed spacing, the
    labelled row (a label on the left, the controls stacked on the right), the panel's combo box
    and the rebuild of a panel's pages that keeps the scroll position. Message thread. */
namespace PanelLayout
{

/** Space between a row's label and its controls, inside the label's 100 pixels. */
inline constexpr int labelGap = 6;

/** Lines the children up along `direction` with exactly `spacer` pixels between neighbours. */
std::unique_ptr<tulmar::Layout::BasicArranger> arranger (tulmar::Layout::BasicArranger::Direction direction, int spacer);

/** A row named after `title` with every "*" replaced by "_" (a title never acts as a path wild
    card): left to right a section "LABEL", 100 px wide and `labelHeight` high, holding `label`
    (owned) with `labelGap` pixels free on its right, then a section "Content" taking the rest of
    the width, whose children stand top to bottom exactly 10 px apart. The row's `justification`
    places it across its parent. */
std::unique_ptr<tulmar::Layout::Section> createRow (const juce::String& title, std::unique_ptr<juce::Component> label,
                                                    int labelHeight, juce::Justification justification);

/** The row's "Content" section (found with "*\/Content"), or null. */
tulmar::Layout::Section* findContent (tulmar::Layout::Section& row);

/** A combo box in the panel style that repaints when the mouse enters or leaves it. */
std::unique_ptr<juce::ComboBox> createComboBox();

/** Rebuilds every page of `panel` with `build` and lays them out, keeping the view position. */
void rebuildPages (OnePageSectionComponent& panel, const std::function<void()>& build);

/** Runs `rebuild` on a later turn of the message loop when `panel` still exists then: a control
    may ask for the rebuild that deletes it from inside its own callback. */
void rebuildLater (OnePageSectionComponent& panel, std::function<void (OnePageSectionComponent&)> rebuild);

} // namespace PanelLayout
