#pragma once

#include "panels/PanelHost.h"
#include "panels/PanelMetrics.h"
#include "ui/toolkit/OnePageSectionComponent.h"

#include <memory>

/** Builds the "SETUP" panel: a scrolling column of the pages "GENERAL" (version, manual),
    "AUDIO" (devices of the Standalone, channel layout, routing and labels, input gain), "LOOK"
    (colour theme), "LOUDNESS/TRUE PEAK" (measurement profile, its values and the colour
    boundaries of the bar meters) and "HISTORY" (what the overview shows), under a menu bar that
    jumps between them. Every control is bound to the engine, the profile manager or a setting,
    so the panel holds no state of its own and is rebuilt, not patched, when the controls that
    exist change. Message thread; `host` must outlive the panel. */
namespace SetupPanelFactory
{

/** A new panel named "SETUP" with its content. */
std::unique_ptr<OnePageSectionComponent> create (PanelHost& host);

/** Replaces every page of `panel` with freshly built ones, keeping the view position. A page
    whose title the panel already holds is left out. */
void createContent (OnePageSectionComponent& panel, PanelHost& host);

/** `createContent` on a later turn of the message loop, when the panel still exists then: for
    the controls whose own callbacks ask for the rebuild that replaces them. */
void createContentLater (OnePageSectionComponent& panel, PanelHost& host);

/** Lato bold at 14 points of the default typeface: the titles of the rows. */
juce::Font getTitleFont();

/** A titled row: a `Headline` of `title` (and of `subtitle` in a smaller, brighter line below it,
    when there is one), 100 px wide and as high as its lines, placed by `justification`; the
    controls go into the row's "Content", top to bottom 10 px apart. The row's name is the title
    with every "*" replaced by "_". */
std::unique_ptr<tulmar::Layout::Section> createSubSection (const juce::String& title, const juce::String& subtitle,
                                                           juce::Justification justification);

/** A page's own section: named `name`, its rows top to bottom one row unit apart. */
std::unique_ptr<tulmar::Layout::Section> createPageSection (const juce::String& name);

/** The content of each page, adopted by `createContent` under the page's title. */
std::unique_ptr<tulmar::Layout::Section> createGeneralPageContent (OnePageSectionComponent& panel, PanelHost& host);
std::unique_ptr<tulmar::Layout::Section> createAudioPageContent (OnePageSectionComponent& panel, PanelHost& host);
std::unique_ptr<tulmar::Layout::Section> createLookContent (OnePageSectionComponent& panel, PanelHost& host);
std::unique_ptr<tulmar::Layout::Section> createMeasurementProfilesContent (OnePageSectionComponent& panel, PanelHost& host);
std::unique_ptr<tulmar::Layout::Section> createHistoryContent (OnePageSectionComponent& panel, PanelHost& host);

/** The text of the GENERAL page's version row: the product's version text, "." and the build id. */
juce::String getVersionText();

/** Item ids of the OVERVIEW choice. */
inline constexpr int overviewShortTermId = 1, overviewMomentaryId = 2;

} // namespace SetupPanelFactory
