/*
 * Stacks titled pages in a viewport beneath a floating menu bar, with the panel itself serving as
 * the bar's model. `addPage` appends a page and announces the new item; `layoutPages` then sizes
 * the scrolled holder and lays the pages out in it. A menu click scrolls to the separator found by
 * the page's name, and scrolling in turn updates the highlights through the attached updater.
 * Panels alive at the same time share one look-and-feel.
 */
#include "ui/toolkit/OnePageSectionComponent.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/BasicArranger.h"
#include "ui/toolkit/ColoredBox.h"
#include "ui/toolkit/LineComponent.h"
#include "ui/toolkit/MenuBarItemsHighlightingUpdater.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/ViewportContentPositionMaintener.h"

using tulmar::Layout::BasicArranger;
using tulmar::Layout::Section;

namespace
{
std::unique_ptr<BasicArranger> topToBottom (int spacerSize)
{
    return std::make_unique<BasicArranger> (BasicArranger::Direction::vertical, BasicArranger::RelativeBase::wholeArea,
                                            spacerSize, spacerSize, BasicArranger::spacersBetween);
}

// A look-and-feel without these methods gets one static fallback, so callers always have a valid
// reference.
OnePageSectionComponent::LookAndFeelMethods& methodsOf (juce::LookAndFeel& lookAndFeel)
{
    if (auto* methods = dynamic_cast<OnePageSectionComponent::LookAndFeelMethods*> (&lookAndFeel))
        return *methods;
    static OnePageSectionComponent::LookAndFeelMethods fallback;
    return fallback;
}

/** One panel look-and-feel for all panels alive at a time; it goes with the last of them. */
std::shared_ptr<juce::LookAndFeel> sharedPanelLookAndFeel (juce::LookAndFeel& source)
{
    // Weak, so that this cache does not keep the look-and-feel alive. While one exists, `source`
    // is not consulted; a null result leaves the pointer empty, and the next panel asks again.
    static std::weak_ptr<juce::LookAndFeel> shared;
    if (auto existing = shared.lock())
        return existing;
    std::shared_ptr<juce::LookAndFeel> created (methodsOf (source).createPanelLookAndFeel());
    shared = created;
    return created;
}

// Shared by `addPage`, which names separators with it, and `menuItemClicked`, which searches for
// them; both must build the same name.
const juce::String spacerPrefix = "SPACER_";
} // namespace

std::unique_ptr<juce::LookAndFeel> OnePageSectionComponent::LookAndFeelMethods::createPanelLookAndFeel()
{
    return nullptr;
}

std::unique_ptr<juce::Component> OnePageSectionComponent::LookAndFeelMethods::createBackgroundComponent (juce::Colour colour)
{
    auto box = tulmar::ColoredBox::withColour (colour);
    box->setInterceptsMouseClicks (false, false);
    return box;
}

//==============================================================================
juce::Font OnePageSectionComponent::Page::getHeadlineFont()
{
    // Converts a size of 16 points into a JUCE font height: with a factor of 0.8, the height is 16
    // / 0.8 = 20. The factor is taken from the default typeface.
    const auto factor = juce::Font (15.0f).getTypefacePtr()->getHeightToPointsFactor();
    return juce::Font ("LATO", 16.0f / factor, juce::Font::bold);
}

// The section name is derived from the title and serves for lookups, while `title` keeps the
// original text for the headline and the menu.
OnePageSectionComponent::Page::Page (const juce::String& pageTitle)
    : Section (nameForTitle (pageTitle)), title (pageTitle)
{
    setArranger (topToBottom (10));
    padding = { 0, 0, 0, 30 };

    auto headline = std::make_unique<juce::Label> (getName(), title);
    const auto font = getHeadlineFont();
    headline->setFont (font);
    headline->setColour (juce::Label::textColourId, Palette::panelText);
    addSection (headline.release(), true)->setHeight (juce::roundToInt (font.getHeight()));
    addSection ("SPACER")->setHeight (5);
}

//==============================================================================
OnePageSectionComponent::OnePageSectionComponent()
    : panelLookAndFeel (sharedPanelLookAndFeel (juce::LookAndFeel::getDefaultLookAndFeel()))
{
    auto& methods = methodsOf (juce::LookAndFeel::getDefaultLookAndFeel());
    auto& content = *layoutRoot.getContentRoot();
    content.setArranger (topToBottom (0));

    auto bar = std::make_unique<FloatingMenuBar>();
    bar->setComponent (methods.createBackgroundComponent (Palette::panelBackground).release(), true);
    bar->setModel (this, false);
    // Taken before `release` empties the unique pointer, because the bar is still configured after
    // the section tree has adopted it.
    menuBar = bar.get();
    content.adoptSection (bar.release());
    menuBar->setHeight (menuBarHeight);
    menuBar->padding = Metrics::pageTopPadding;

    content.addSection (viewport);

    auto& pageHolder = pageLayoutRoot.getLayoutComponent();
    // `LayoutRoot` lets clicks pass through its layout component; here the holder must take them
    // itself as well.
    pageHolder.setInterceptsMouseClicks (true, true);
    // False because `pageLayoutRoot` owns the holder, so the viewport must not delete it.
    viewport.setViewedComponent (&pageHolder, false);
    if (panelLookAndFeel != nullptr)
        viewport.setLookAndFeel (panelLookAndFeel.get());

    auto& pages = getPageContentRoot();
    // The right padding is reduced by the scroll bar's thickness because `resized` already takes
    // that off the holder's width. With a bar of 8, the padding is 6 and the pages still end 14
    // from the viewport's edge.
    pages.padding = { 14, 14, 14, 14 - viewport.getScrollBarThickness() };
    // Must follow `setViewedComponent`, since `attachTo` does nothing for a viewport without a
    // viewed component.
    MenuBarItemsHighlightingUpdater::attachTo (*this, pages, viewport);
    pages.setArranger (topToBottom (0));

    if (panelLookAndFeel != nullptr)
        setLookAndFeel (panelLookAndFeel.get());
    ViewportContentPositionMaintener::attachTo (viewport);
}

OnePageSectionComponent::~OnePageSectionComponent()
{
    // The shared look-and-feel may die with this panel if it is the last one, so both components
    // let go of it before the members are destroyed.
    viewport.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

// Takes the pointer by reference so that a refused page stays with the caller: for a null page or
// a name already present, the result is null and `page` is untouched. On success `page` is left
// empty and the returned pointer does not own the page.
OnePageSectionComponent::Page* OnePageSectionComponent::addPage (std::unique_ptr<Page>& page)
{
    if (page == nullptr)
        return nullptr;
    auto& pages = getPageContentRoot();
    // Looked up by the page's section name, which stays one path element whatever the title holds.
    if (pages.findSectionRecursive (page->getName()) != nullptr)
        return nullptr;

    if (! pages.getChildren().isEmpty())
    {
        // Goes in front of every page but the first and carries that page's name, which makes it
        // the scroll target for the page's menu item.
        auto* separator = new Section (spacerPrefix + page->getName(),
                                       std::make_unique<LineComponent> (Palette::panelForeground, juce::Colours::transparentBlack, 1));
        separator->setHeight (separatorHeight);
        pages.adoptSection (separator);
    }

    auto* added = page.release();
    pages.adoptSection (added);
    itemsChanged.notifyCatching ([] (std::exception_ptr e) { Audio::reportFailure ("adding a page", e); });
    return added;
}

void OnePageSectionComponent::scrollToPosition (juce::Point<int> position)
{
    viewport.setViewPosition (position);
}

void OnePageSectionComponent::updateContentLayout()
{
    auto& pages = getPageContentRoot();
    // Removes the separators along with the pages, so pointers returned earlier by `addPage` must
    // not be used after this.
    pages.deleteAllChildSections();
    viewport.setViewPosition (0, 0);
    if (auto* c = pages.getComponent())
        pages.setBounds (c->getBounds());
    else
        pages.setBounds (pages.getSizeLimits().withPosition (pages.getArea().getPosition()));
    resized();
    itemsChanged.notifyCatching ([] (std::exception_ptr e) { Audio::reportFailure ("emptying a panel", e); });
}

void OnePageSectionComponent::layoutPages()
{
    // Comes first because it gives the holder its width and the height the pages need; the pages
    // are then laid out again in their resulting area.
    resized();
    auto& pages = getPageContentRoot();
    pages.setBounds (pages.getArea());
}

juce::StringArray OnePageSectionComponent::getMenuItemNames()
{
    juce::StringArray titles;
    // The titles follow the order of the pages; separators fail the cast and are left out.
    for (auto* child : getPageContentRoot().getChildren())
        if (auto* page = dynamic_cast<Page*> (child))
            titles.add (page->title);
    return titles;
}

void OnePageSectionComponent::menuItemClicked (const juce::String& title)
{
    // Stays 0 for the first page, which has no separator, and for an unknown title, so both scroll
    // to the top.
    int y = 0;
    if (auto* spacer = getPageContentRoot().findSectionRecursive ("*/" + spacerPrefix + Section::nameForTitle (title)))
        y = spacer->getArea().getY() + spacer->getSizeLimits().getHeight() / 2 + 1;
    viewport.setViewPosition (0, y);
}

void OnePageSectionComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void OnePageSectionComponent::resized()
{
    auto& content = *layoutRoot.getContentRoot();
    // Leaves room for the vertical scroll bar whether or not it shows: a panel 600 wide with a bar
    // of 8 and no padding gives 592. The lower bound of 0 covers a panel narrower than the bar.
    const int width = std::max (0, getWidth() - viewport.getScrollBarThickness() - content.padding.getLeftAndRight());
    // The content keeps its place: the view stays where it was, clamped to the new size.
    auto& pageHolder = pageLayoutRoot.getLayoutComponent();
    const auto position = viewport.getViewPosition();
    // The height is the minimum the pages need, not the viewport's, so longer content becomes
    // scrollable.
    pageHolder.setBounds (pageHolder.getX(), pageHolder.getY(), width, getPageContentRoot().getConstraints().minHeight);
    viewport.setViewPosition (position);
}
