/*
 * Exercises a panel that stacks titled pages in one scrolling view, with a menu entry for each
 * page and separator lines between pages. The tests fill it with three pages of fixed row heights,
 * so that section positions can be worked out from the gaps and compared in pixels. They then
 * scroll by menu click or by position and check highlighting, and change size or content to see
 * that the view position holds or is clamped. Content changes take effect on the next resized()
 * call, which the tests make themselves. The last test covers the separator's line by itself.
 */
#include "ui/toolkit/LineComponent.h"
#include "ui/toolkit/OnePageSectionComponent.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using Page = OnePageSectionComponent::Page;
using tulmar::Layout::Section;

namespace
{
/** A page with `rows` rows of 24 px. */
std::unique_ptr<Page> pageWith (const juce::String& title, int rows)
{
    // The title also serves as the key for the section lookup, the menu entry and the check for
    // duplicates.
    auto page = std::make_unique<Page> (title);
    for (int i = 0; i < rows; ++i)
        page->addSection ("row" + juce::String (i))->setHeight (24);
    return page;
}

// Expects the section name, which can differ from the page title: "AUDIO / BUSES" is found as
// "AUDIO __BUSES".
Section* sectionNamed (OnePageSectionComponent& panel, const juce::String& name)
{
    return panel.getPageContentRoot().findSectionRecursive (name);
}

struct Panel
{
    Panel()
    {
        for (auto [title, rows] : { std::pair ("GENERAL", 6), std::pair ("AUDIO / BUSES", 8), std::pair ("HISTORY", 5) })
        {
            auto page = pageWith (title, rows);
            // addPage takes the page by reference and moves it out on success. Null would mean it
            // was refused.
            EXPECT_NE (panel.addPage (page), nullptr);
        }
        panel.setSize (400, 300);
        panel.resized();
    }

    int viewY() { return panel.getViewport().getViewPositionY(); }
    // The furthest the view can scroll. It turns negative when the content is shorter than the
    // view, so callers have to clamp it.
    int maxViewY() { return panel.getViewport().getViewedComponent()->getHeight() - panel.getViewport().getViewHeight(); }

    OnePageSectionComponent panel;
};
} // namespace

TEST (OnePageSectionComponent, PagesAreSeparatedByLines)
{
    ScopedLatoLookAndFeel lato;
    Panel p;
    const auto& children = p.panel.getPageContentRoot().getChildren();
    // Three pages with a separator before the second and third: 3 + 2 = 5 sections.
    ASSERT_EQ (children.size(), 5);
    EXPECT_EQ (children[0]->getName(), "GENERAL");
    // In section names the slash and the space after it become two underscores, while the menu
    // keeps the title as given.
    EXPECT_EQ (children[1]->getName(), "SPACER_AUDIO __BUSES");
    EXPECT_EQ (children[3]->getName(), "SPACER_HISTORY");
    EXPECT_EQ (children[1]->getArea().getHeight(), 51);
    EXPECT_EQ (p.panel.getMenuItemNames(), (juce::StringArray { "GENERAL", "AUDIO / BUSES", "HISTORY" }));

    // A page: headline, 5 px spacer and rows, exactly 10 px apart; 14 px around the pages.
    auto* general = children[0];
    const auto headlineHeight = juce::roundToInt (Page::getHeadlineFont().getHeight());
    EXPECT_EQ (general->getArea().getY(), 14);
    EXPECT_EQ (general->getChildren()[0]->getArea().getHeight(), headlineHeight);
    EXPECT_EQ (general->getChildren()[1]->getArea().getY(), 14 + headlineHeight + 10);
    EXPECT_EQ (general->getChildren()[2]->getArea().getY(), 14 + headlineHeight + 10 + 5 + 10);
    // The headline, the spacer and six rows make eight children, and so seven gaps: headline + 5 +
    // 144 + 70 = headline + 219 px.
    EXPECT_EQ (general->getArea().getHeight(), headlineHeight + 5 + 6 * 24 + 7 * 10);

    // The same title again is refused and stays with the caller.
    auto again = pageWith ("HISTORY", 1);
    EXPECT_EQ (p.panel.addPage (again), nullptr);
    EXPECT_NE (again, nullptr);
    EXPECT_EQ (p.panel.getPageContentRoot().getChildren().size(), 5);
}

TEST (OnePageSectionComponent, LinksScrollToTheirPages)
{
    Panel p;
    auto* audioSpacer = sectionNamed (p.panel, "SPACER_AUDIO __BUSES");
    auto* historySpacer = sectionNamed (p.panel, "SPACER_HISTORY");

    p.panel.menuItemClicked ("AUDIO / BUSES");
    // The separator is 51 px high with its line at 25.5, so scrolling 26 px into it puts the
    // view's top edge just below the line.
    EXPECT_EQ (p.viewY(), audioSpacer->getArea().getY() + 26);

    p.panel.menuItemClicked ("GENERAL");
    // The first page has no separator before it; its link goes to the very top, including the 14
    // px margin.
    EXPECT_EQ (p.viewY(), 0);

    p.panel.menuItemClicked ("HISTORY"); // near the end: clamped by the viewport
    EXPECT_EQ (p.viewY(), std::min (historySpacer->getArea().getY() + 26, p.maxViewY()));
}

TEST (OnePageSectionComponent, PagesInViewAreHighlighted)
{
    Panel p;
    auto* audio = sectionNamed (p.panel, "AUDIO __BUSES");
    const auto viewHeight = p.panel.getViewport().getViewHeight();

    auto highlighted = [&] {
        juce::StringArray titles;
        for (const auto& title : p.panel.getMenuItemNames())
            if (p.panel.isMenuItemHighlighted (title))
                titles.add (title);
        return titles;
    };

    p.panel.scrollToPosition ({ 0, 0 });
    EXPECT_EQ (highlighted(), (juce::StringArray { "GENERAL" }));

    // The second page starting exactly at the bottom edge only touches the view.
    p.panel.scrollToPosition ({ 0, audio->getArea().getY() - viewHeight });
    EXPECT_EQ (highlighted(), (juce::StringArray { "GENERAL" }));

    p.panel.scrollToPosition ({ 0, audio->getArea().getY() - viewHeight + 1 });
    EXPECT_EQ (highlighted(), (juce::StringArray { "GENERAL", "AUDIO / BUSES" }));

    // The menu bar follows its model.
    EXPECT_TRUE (p.panel.getMenuBar().getItem ("AUDIO / BUSES")->highlighted);
    EXPECT_FALSE (p.panel.getMenuBar().getItem ("HISTORY")->highlighted);
}

TEST (OnePageSectionComponent, TheViewStaysWhereItWas)
{
    // Narrower, taller or shorter, and a layout of the same size.
    for (const auto size : { juce::Point<int> (380, 320), juce::Point<int> (400, 340), juce::Point<int> (400, 260),
                             juce::Point<int> (400, 300) })
    {
        SCOPED_TRACE (size.toString());
        // A new panel for each size keeps the cases independent. The last size equals the panel's
        // own, so there just the explicit resized() does a layout.
        Panel p;
        p.panel.scrollToPosition ({ 0, 120 });
        p.panel.setSize (size.x, size.y);
        p.panel.resized();
        EXPECT_EQ (p.viewY(), 120);
    }

    Panel p;
    p.panel.scrollToPosition ({ 0, 120 });
    p.panel.setSize (380, 320);

    // A page that grows does not move the view either.
    sectionNamed (p.panel, "GENERAL")->addSection ("extra")->setHeight (200);
    // The added section gets its place in this layout. It goes at the end of GENERAL, below the
    // view's top at 120, so the content at the top edge doesn't shift.
    p.panel.resized();
    EXPECT_EQ (p.viewY(), 120);

    // A smaller panel clamps it.
    p.panel.setSize (380, 2000);
    // In a view taller than its content maxViewY() is negative, and the expected position is then
    // 0.
    EXPECT_EQ (p.viewY(), std::max (0, p.maxViewY()));
}

TEST (OnePageSectionComponent, UpdateContentLayoutEmptiesThePanel)
{
    Panel p;
    p.panel.scrollToPosition ({ 0, 100 });
    p.panel.updateContentLayout();
    EXPECT_TRUE (p.panel.getPageContentRoot().getChildren().isEmpty());
    EXPECT_TRUE (p.panel.getMenuBar().getChildren().isEmpty());
    EXPECT_EQ (p.viewY(), 0);

    OnePageSectionComponent empty;
    empty.setSize (300, 200);
    // Emptying a panel that has no pages must work as well and leave the view at the origin.
    empty.updateContentLayout();
    EXPECT_TRUE (empty.getMenuItemNames().isEmpty());
    EXPECT_EQ (empty.getViewport().getViewPosition(), juce::Point<int>());

    // Refilled: the pages come back.
    auto page = pageWith ("AGAIN", 2);
    EXPECT_NE (p.panel.addPage (page), nullptr);
    p.panel.resized();
    EXPECT_NE (p.panel.getMenuBar().getItem ("AGAIN"), nullptr);
}

TEST (LineComponent, DrawsAHorizontalLineThroughTheMiddle)
{
    LineComponent line (juce::Colour (0xff8f95a3), juce::Colours::transparentBlack, 1);
    line.setSize (100, 51);
    // Half of the height: 51 / 2 = 25.5. At a thickness of 1 the line fills y = 25 to 26, which is
    // pixel row 25.
    EXPECT_EQ (line.getLine(), juce::Line<float> (0.0f, 25.5f, 100.0f, 25.5f));
    const auto image = render (line);
    // Rows 25 and 26 are counted together; more than 90 of the 100 columns must be drawn, which
    // leaves some room at the ends.
    EXPECT_GT (countPixelsUnlike (image, { 0, 25, 100, 2 }, juce::Colours::transparentBlack), 90);
    EXPECT_EQ (countPixelsUnlike (image, { 0, 0, 100, 20 }, juce::Colours::transparentBlack), 0);
}
