#pragma once

#include "ui/controllers/events/Event.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

/** Every dialog and side panel of the editor: a header with a title and, in its right square,
    a close button or a small header component, above one content component. The panel never
    closes itself: it fires `closeRequested` (when its close button is clicked, by the user, by
    Escape while the button shows, or by requestClose) and its subscribers decide; the overlay
    manager removes it. Message thread.

    @code
        auto panel = createHideableDialogPanel ("SETUP", std::move (setupPage));
        overlayManager.showDialog (std::move (panel), false, [] { ... });
    @endcode */
class HideableDialogPanel : public juce::Component
{
public:
    /** What the header shows. */
    struct HeaderOption
    {
        std::string title;
        /** Shown in the header's right square (the panel owns it). */
        std::unique_ptr<juce::Component> headerComponent;
        bool showCloseButton = false;
    };

    HideableDialogPanel (std::unique_ptr<HeaderOption> header, std::unique_ptr<juce::Component> content);
    ~HideableDialogPanel() override;

    /** Fired on the message thread when the panel asks to be closed: at most once per panel. */
    Events::Event<> closeRequested;

    /** Clicks the close button (also while it is hidden); the close event follows on a later turn
        of the message loop. */
    void requestClose();

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::DrawableButton& getCloseButton() noexcept { return closeButton; }
    juce::Component* getHeaderComponent() const noexcept { return header->headerComponent.get(); }
    juce::Component* getContent() const noexcept { return content.get(); }

    /** The title's font: Lato Light, 30 px. */
    static juce::Font getTitleFont();

    static constexpr int headerHeight = 44;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void fireCloseRequested();

    std::unique_ptr<HeaderOption> header;
    juce::Label titleLabel;
    juce::DrawableButton closeButton { "Close", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Component> content;
    bool closeFired = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HideableDialogPanel)
    JUCE_DECLARE_NON_COPYABLE (HideableDialogPanel)
};

/** A panel with that title, a visible close button and `content` (the setup, export and about
    panels). */
std::unique_ptr<HideableDialogPanel> createHideableDialogPanel (const std::string& title,
                                                                std::unique_ptr<juce::Component> content);
