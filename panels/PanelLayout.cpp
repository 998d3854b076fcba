/*
 * Builds labelled rows for panels and rebuilds their pages. createRow and findContent depend on
 * each other through the section name "Content", so renaming it in one place breaks the lookup. A
 * control that triggers a rebuild goes through rebuildLater, whose callback can then call
 * rebuildPages once the control's own handler has returned.
 */
#include "panels/PanelLayout.h"

#include "editor/styles/PanelLookAndFeel.h"
#include "engine/base/FailureReport.h"

using tulmar::Layout::BasicArranger;
using tulmar::Layout::Section;

namespace PanelLayout
{

std::unique_ptr<BasicArranger> arranger (BasicArranger::Direction direction, int spacer)
{
    return std::make_unique<BasicArranger> (direction, BasicArranger::RelativeBase::wholeArea, spacer, spacer,
                                            BasicArranger::spacersBetween);
}

std::unique_ptr<Section> createRow (const juce::String& title, std::unique_ptr<juce::Component> label, int labelHeight,
                                    juce::Justification justification)
{
    auto row = std::make_unique<Section> (title.replaceCharacter ('*', '_'));
    row->setArranger (arranger (BasicArranger::Direction::horizontal, 0));
    row->justification = justification;

    auto* labelSection = row->addSection ("LABEL");
    labelSection->setComponent (label.release(), true);
    labelSection->setWidth (100);
    labelSection->setHeight (labelHeight);
    labelSection->justification = justification;
    // The gap is taken from inside the fixed width, so the label itself gets 100 - 6 = 94 pixels
    // and the controls still start at 100.
    labelSection->componentPadding = { 0, 0, 0, labelGap };

    row->addSection ("Content")->setArranger (arranger (BasicArranger::Direction::vertical, 10));
    return row;
}

Section* findContent (Section& row)
{
    return row.findSectionRecursive ("*/Content");
}

std::unique_ptr<juce::ComboBox> createComboBox()
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setRepaintsOnMouseActivity (true);
    Styles::Panel::Components::ComboBox::applyTo (*box);
    return box;
}

void rebuildPages (OnePageSectionComponent& panel, const std::function<void()>& build)
{
    // Read before the pages are replaced and restored only after layoutPages, when the new content
    // has its size.
    const auto position = panel.getViewport().getViewPosition();
    panel.updateContentLayout();
    build();
    panel.layoutPages();
    panel.scrollToPosition (position);
}

void rebuildLater (OnePageSectionComponent& panel, std::function<void (OnePageSectionComponent&)> rebuild)
{
    // The panel may be deleted before the message is handled; the pointer is then null and the
    // rebuild is skipped.
    juce::Component::SafePointer<OnePageSectionComponent> safePanel (&panel);
    juce::MessageManager::callAsync ([safePanel, rebuild = std::move (rebuild)] {
        if (auto* p = safePanel.getComponent())
            Audio::guarded ("rebuilding a panel", [&] { rebuild (*p); });
    });
}

} // namespace PanelLayout
