/*
 * Drives a menu bar from a small recording model and checks how items are laid out, named,
 * highlighted, clicked and rebuilt. The model supplies titles and highlight states and hears the
 * clicks; its two events make the bar rebuild its items or refresh their states. A window
 * component hosts the bar in a layout root, and the last test puts that window on the desktop to
 * send it real mouse movement. The model is declared before the window in each test, because the
 * bar refers to it.
 */
#include "ui/toolkit/BasicArranger.h"
#include "ui/toolkit/ColoredBox.h"
#include "ui/toolkit/FloatingMenuBar.h"
#include "ui/toolkit/LayoutRoot.h"
#include "ui/toolkit/ProductConstants.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Item = FloatingMenuBar::MenuItemComponent;

namespace
{
struct Model : FloatingMenuBar::MenuBarModel
{
    juce::StringArray getMenuItemNames() override { return names; }
    void menuItemClicked (const juce::String& title) override
    {
        // Recorded before the hook runs, so the click is in the list even when the hook rebuilds
        // the bar.
        clicks.add (title);
        if (onClick)
            onClick (title);
    }

    juce::StringArray names;
    juce::StringArray clicks;
    std::function<void (const juce::String&)> onClick;
};

/** A window holding a 32 px menu bar over the full width, as a one-page panel has it. */
struct Window : juce::Component
{
    explicit Window (Model& model, int width = 400)
    {
        auto bar = std::make_unique<FloatingMenuBar>();
        // release() gives up the background box here, so the bar has to take it over.
        bar->setComponent (tulmar::ColoredBox::withColour (juce::Colour (0xff171b21)).release(), true);
        bar->setModel (&model, false);
        // The plain pointer is taken before release() hands the bar to the layout. The local
        // variable hides the member of the same name, hence this->.
        this->bar = bar.get();
        layout.getContentRoot()->adoptSection (bar.release());
        this->bar->setHeight (32);
        this->bar->padding = { 0, 14, 0, 14 };
        setSize (width, 32);
    }

    tulmar::Layout::LayoutRoot layout { this };
    // Does not own the bar; it is valid as long as the layout keeps the section.
    FloatingMenuBar* bar = nullptr;
};
} // namespace

TEST (FloatingMenuBar, SpreadsFixedWidthItemsOverTheBar)
{
    ScopedLatoLookAndFeel lato;
    Model model;
    model.names = { "GENERAL", "AUDIO", "LOUDNESS / TRUE PEAK" };
    Window window (model);
    window.bar->rebuildMenuItems();

    const auto font = Item::getFont();
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& title : model.names)
    {
        auto* item = window.bar->getItem (title);
        ASSERT_NE (item, nullptr) << title;
        // The text width is rounded up, so a title is never wider than its item.
        EXPECT_EQ (item->getWidth(), (int) std::ceil (font.getStringWidthFloat (title))) << title;
        EXPECT_EQ (item->getHeight(), 32);
        bounds.push_back (item->getBounds());
    }
    // In the component name each character of "/ " turns into an underscore, while getItem still
    // goes by the unchanged title.
    EXPECT_EQ (window.bar->getItem ("LOUDNESS / TRUE PEAK")->getName(), "LOUDNESS __TRUE PEAK");
    EXPECT_EQ (bounds.front().getX(), 14);
    // The 14 px of padding on both sides leave 372 px for the items and the gaps between them.
    EXPECT_EQ (bounds.back().getRight(), 400 - 14);
    // The two gaps share the rest within a pixel.
    const int gap1 = bounds[1].getX() - bounds[0].getRight(), gap2 = bounds[2].getX() - bounds[1].getRight();
    // An odd number of free pixels cannot be halved evenly, so the gaps may differ by one.
    EXPECT_LE (std::abs (gap1 - gap2), 1);

    // The items are drawn over the bar's background, in the plain item colour.
    const auto image = renderToPng (window);
    // x = 5 lies within the left padding, where no item can cover the background.
    EXPECT_TRUE (pixelIs (image, { 5, 16 }, juce::Colour (0xff171b21)));
    EXPECT_GT (countPixels (image, bounds[1], Palette::menuBarItem, 24), 10);
}

TEST (FloatingMenuBar, EmptyModelGivesNoItemsButTheSpreadingArranger)
{
    Model model;
    Window window (model);
    window.bar->rebuildMenuItems();
    EXPECT_TRUE (window.bar->getChildren().isEmpty());
    auto* arranger = dynamic_cast<tulmar::Layout::BasicArranger*> (window.bar->getArranger());
    // The arranger has to exist even without items to arrange; a null here would also break the
    // next check.
    ASSERT_NE (arranger, nullptr);
    EXPECT_EQ (arranger->getDirection(), tulmar::Layout::BasicArranger::Direction::horizontal);
}

TEST (FloatingMenuBar, ClicksRefreshHighlightsFirstAndReportTheirOwnTitle)
{
    Model model;
    model.names = { "A / B", "A __B" }; // the same component name
    Window window (model);
    window.bar->rebuildMenuItems();
    auto* first = window.bar->getItem ("A / B");
    auto* second = window.bar->getItem ("A __B");
    EXPECT_EQ (first->getName(), second->getName());

    bool secondHighlightedWhenHeard = false;
    // Reads the highlight at the moment the model hears the click, which is how the order of
    // refresh and report becomes visible.
    model.onClick = [&] (const juce::String&) { secondHighlightedWhenHeard = window.bar->getItem ("A __B")->highlighted; };
    // Set without notifying itemStatesChanged, so the click itself has to fetch the new state.
    model.highlightedItems["A __B"] = true;
    // A hand-made event passed straight to mouseUp, with no press before it: the release alone
    // counts as the click.
    second->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, second, second,
                       juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false });
    EXPECT_EQ (model.clicks, juce::StringArray { "A __B" });
    EXPECT_TRUE (secondHighlightedWhenHeard);
    EXPECT_FALSE (first->highlighted);
}

TEST (FloatingMenuBar, ModelEventsRebuildAndEndWithTheBar)
{
    Model model;
    model.names = { "ONE" };
    {
        Window window (model);
        window.bar->rebuildMenuItems();
        model.names.add ("TWO");
        model.itemsChanged.notify();
        // Checked without pumping the message loop, so the rebuild must happen inside notify().
        EXPECT_NE (window.bar->getItem ("TWO"), nullptr);

        model.highlightedItems["ONE"] = true;
        model.itemStatesChanged.notify();
        EXPECT_TRUE (window.bar->getItem ("ONE")->highlighted);
    }
    // The bar is gone: the model's events reach nothing.
    model.itemsChanged.notify();
    model.itemStatesChanged.notify();
    // The bar has to withdraw its subscriptions when it is destroyed; one left behind would call
    // into a dead bar.
    EXPECT_EQ (model.itemsChanged.getNumSubscriptions(), 0u);
}

TEST (FloatingMenuBar, MouseHoverAndReleaseElsewhere)
{
    ScopedLatoLookAndFeel lato;
    Model model;
    model.names = { "GENERAL", "AUDIO" };
    Window window (model);
    window.bar->rebuildMenuItems();
    // A click may rebuild the bar (as a panel's scrolling does).
    model.onClick = [&] (const juce::String&) { window.bar->rebuildMenuItems(); };
    ScopedDesktopWindow onScreen (window);
    MouseDriver mouse (window);

    // A copy of the bounds, which stays usable after the click has rebuilt the items.
    const auto general = window.bar->getItem ("GENERAL")->getBounds();
    mouse.moveTo (general.getCentre());
    auto image = renderToPng (window, "hover");
    const auto film = Palette::panelBackground.overlaidWith (Palette::menuBarItemHover);
    // Samples one pixel in from the item's corner, where the hover film shows over the background.
    EXPECT_TRUE (pixelIs (image, { general.getX() + 1, general.getY() + 1 }, film, 2));

    // Pressed on the item, released beside it: still a click.
    mouse.press (general.getCentre());
    mouse.dragTo ({ 390, 5 });
    // JUCE sends the release to the component that was pressed, wherever the pointer is by then.
    mouse.release();
    EXPECT_EQ (model.clicks, juce::StringArray { "GENERAL" });

    mouse.moveTo ({ 390, 5 });
    image = renderToPng (window, "after");
    // Fetched again because the click rebuilt the items; the new one must not inherit the hover
    // film.
    const auto newGeneral = window.bar->getItem ("GENERAL")->getBounds();
    EXPECT_TRUE (pixelIs (image, { newGeneral.getX() + 1, newGeneral.getY() + 1 }, juce::Colour (0xff171b21), 2));
}
