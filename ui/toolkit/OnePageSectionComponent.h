#pragma once

#include "ui/toolkit/FloatingMenuBar.h"
#include "ui/toolkit/LayoutRoot.h"

#include <memory>

/** The body of the setup and export panels: all pages one below the other in a single scrolling
    column, separated by lines, under a floating menu bar with one link per page. Clicking a link
    scrolls to its page; scrolling highlights the links of the pages in view. Message thread.

    @code
        OnePageSectionComponent panel;
        auto page = std::make_unique<OnePageSectionComponent::Page> ("LOUDNESS");
        page->addSection (profileBox)->setHeight (24);
        panel.addPage (page);
        panel.resized();
    @endcode */
class OnePageSectionComponent : public juce::Component, public FloatingMenuBar::MenuBarModel
{
public:
    /** One page: a section named after its title holding a headline, a 5 px "SPACER" and the
        rows the panel builders add (top to bottom, exactly 10 px apart). */
    class Page : public tulmar::Layout::Section
    {
    public:
        explicit Page (const juce::String& title);

        const juce::String title;

        /** Lato bold, 16 pt of the default typeface's scale. */
        static juce::Font getHeadlineFont();
    };

    /** Implemented by the product's look-and-feel (found on the default look-and-feel); plain
        defaults stand in. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        /** The look-and-feel of panel contents, shared by all one-page panels alive at a time;
            null keeps the inherited one. */
        virtual std::unique_ptr<juce::LookAndFeel> createPanelLookAndFeel();
        /** A background in `colour` that takes no clicks, for the menu bar. */
        virtual std::unique_ptr<juce::Component> createBackgroundComponent (juce::Colour colour);
    };

    OnePageSectionComponent();
    ~OnePageSectionComponent() override;

    /** Appends a page (the pages after the first get a 51 px separator before them) and returns
        it, owned by the panel; null when a page of that title exists (the caller keeps it). */
    Page* addPage (std::unique_ptr<Page>& page);

    /** Sets the view position, clamped as the viewport does. */
    void scrollToPosition (juce::Point<int> position);

    /** Removes every page and separator, returns to the top, lays out again and empties the menu
        bar. Builders refill: save the view position, call this, add the pages, call layoutPages()
        and restore the position with scrollToPosition. */
    void updateContentLayout();

    /** Sizes the viewed content to the pages and lays them out again, also when their total
        height did not change (after pages were rebuilt). */
    void layoutPages();

    juce::StringArray getMenuItemNames() override;
    /** Scrolls so that the page's separator line just leaves the top edge (the first page to 0). */
    void menuItemClicked (const juce::String& title) override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    FloatingMenuBar& getMenuBar() noexcept { return *menuBar; }
    tulmar::Layout::Section& getPageContentRoot() noexcept { return *pageLayoutRoot.getContentRoot(); }

    static constexpr int menuBarHeight = 32, separatorHeight = 51;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Declared first so that it outlives every component using it.
    std::shared_ptr<juce::LookAndFeel> panelLookAndFeel;
    tulmar::Layout::LayoutRoot layoutRoot { this };
    tulmar::Layout::LayoutRoot pageLayoutRoot { nullptr };
    juce::Viewport viewport;
    FloatingMenuBar* menuBar = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OnePageSectionComponent)
};
