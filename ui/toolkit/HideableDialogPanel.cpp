/*
 * Shows a title bar above one content component and funnels every request to close into one event.
 * The user's click, Escape and `requestClose` all go through the close button, whose `onClick`
 * calls `fireCloseRequested`; a flag there lets only the first request reach the subscribers. The
 * panel owns its header option and content, and both are released in the destructor.
 */
#include "ui/toolkit/HideableDialogPanel.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/CloseButtonDrawable.h"
#include "ui/toolkit/ProductConstants.h"

juce::Font HideableDialogPanel::getTitleFont()
{
    return juce::Font ("lato", "light", 30.0f);
}

// A null option is replaced by a default one, so `header` is non-null until the destructor and the
// other methods use it unchecked. `content` may stay null and is tested at each use.
HideableDialogPanel::HideableDialogPanel (std::unique_ptr<HeaderOption> headerOption, std::unique_ptr<juce::Component> c)
    : header (headerOption != nullptr ? std::move (headerOption) : std::make_unique<HeaderOption>()),
      content (std::move (c))
{
    const auto title = juce::String (header->title);
    titleLabel.setName (title);
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (getTitleFont());
    titleLabel.setColour (juce::Label::textColourId, Palette::dialogText);
    titleLabel.setEditable (false, false, false);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    const auto normal = Styles::Panel::createCloseButtonDrawable (false, false, 30.0f);
    const auto over = Styles::Panel::createCloseButtonDrawable (true, false, 30.0f);
    const auto down = Styles::Panel::createCloseButtonDrawable (false, true, 30.0f);
    closeButton.setImages (normal.get(), over.get(), down.get());
    closeButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
    closeButton.onClick = [this] { fireCloseRequested(); };
    // Added without being shown, so the option alone decides whether it is visible. The hidden
    // button still exists for `requestClose` to click.
    addChildComponent (closeButton);
    closeButton.setVisible (header->showCloseButton);

    if (header->headerComponent != nullptr)
        addAndMakeVisible (*header->headerComponent);
    if (content != nullptr)
        addAndMakeVisible (*content);
}

HideableDialogPanel::~HideableDialogPanel()
{
    // Cleared first, so a weak reference to the panel already reads null while the content and
    // header are being destroyed.
    masterReference.clear();
    content.reset();
    header.reset();
}

void HideableDialogPanel::requestClose()
{
    closeButton.triggerClick();
}

void HideableDialogPanel::fireCloseRequested()
{
    // A second click before the panel is gone must not run the subscribers again.
    if (closeFired)
        return;
    // Set before the subscribers run, so one that asks to close again from inside its callback is
    // ignored. It is not reset.
    closeFired = true;
    closeRequested.notifyCatching ([] (std::exception_ptr e) { Audio::reportFailure ("closing a panel", e); });
}

void HideableDialogPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void HideableDialogPanel::resized()
{
    // The header shrinks with a panel lower than 44, and the square with a narrow one. For 400 by
    // 300 and an ascent of 24, h and s are 44 and the icon lands at x = 400 - 44 + 10 = 366, y =
    // 10.
    const int h = std::min (getHeight(), headerHeight);
    const int s = std::min (getWidth(), h);
    const int icon = juce::roundToInt (getTitleFont().getAscent());
    const juce::Rectangle<int> square (getWidth() - s + (s - icon) / 2, (h - icon) / 2, icon, icon);

    if (closeButton.isVisible())
        closeButton.setBounds (square);
    if (auto* headerComponent = header->headerComponent.get())
        headerComponent->setBounds (square);

    // The title stops where the square begins, so long text cannot run under the icon.
    titleLabel.setBounds (0, 0, getWidth() - s, h);
    if (content != nullptr)
        content->setBounds (0, h, getWidth(), getHeight() - h);
}

std::unique_ptr<HideableDialogPanel> createHideableDialogPanel (const std::string& title,
                                                                std::unique_ptr<juce::Component> content)
{
    auto header = std::make_unique<HideableDialogPanel::HeaderOption>();
    header->title = title;
    header->showCloseButton = true;
    return std::make_unique<HideableDialogPanel> (std::move (header), std::move (content));
}
