/*
 * Compares each page's area with the visible part of the scrolled content and writes the changes
 * into the menu model. Listening to both the viewport and its viewed component covers resizing as
 * well as scrolling, which moves the viewed component. The model and page section are held by
 * plain reference, so they must outlive the last update.
 */
#include "ui/toolkit/MenuBarItemsHighlightingUpdater.h"

#include "engine/base/FailureReport.h"
#include "ui/toolkit/AsyncDeleter.h"
#include "ui/toolkit/OnePageSectionComponent.h"

void MenuBarItemsHighlightingUpdater::attachTo (FloatingMenuBar::MenuBarModel& model, tulmar::Layout::Section& pages,
                                                juce::Viewport& viewport)
{
    // The pointer is not kept, because the object stays reachable as a listener and arranges its
    // own deletion in `componentBeingDeleted`.
    if (viewport.getViewedComponent() != nullptr)
        new MenuBarItemsHighlightingUpdater (model, pages, viewport);
}

MenuBarItemsHighlightingUpdater::MenuBarItemsHighlightingUpdater (FloatingMenuBar::MenuBarModel& m,
                                                                  tulmar::Layout::Section& pages, juce::Viewport& v)
    : model (m), pageContentRoot (pages), viewport (&v), viewed (v.getViewedComponent())
{
    viewed->addComponentListener (this);
    v.addComponentListener (this);
}

MenuBarItemsHighlightingUpdater::~MenuBarItemsHighlightingUpdater()
{
    if (auto* c = viewed.getComponent())
        c->removeComponentListener (this);
    if (auto* v = viewport.getComponent())
        v->removeComponentListener (this);
}

void MenuBarItemsHighlightingUpdater::update()
{
    auto* v = viewport.getComponent();
    auto* c = viewed.getComponent();
    if (v == nullptr || c == nullptr)
        return;

    // The view in the content's coordinates: content at y = -300 in a viewport 400 high shows 300
    // to 700. A page starting at 650 is in view; one starting at 700 is not.
    const juce::Rectangle<int> visible (-c->getX(), -c->getY(), v->getWidth(), v->getHeight());
    for (auto* child : pageContentRoot.getChildren())
    {
        auto* page = dynamic_cast<OnePageSectionComponent::Page*> (child);
        if (page == nullptr)
            continue;
        const auto area = page->getSizeLimits().withPosition (page->getArea().getPosition());
        const bool inView = ! area.isEmpty() && ! visible.isEmpty() && area.intersects (visible);
        if (inView != model.isMenuItemHighlighted (page->title))
        {
            // Stored before the event fires, so subscribers read the new state.
            model.highlightedItems[page->title] = inView;
            model.itemStatesChanged.notifyCatching ([] (std::exception_ptr e) { Audio::reportFailure ("menu highlights", e); });
        }
    }
}

void MenuBarItemsHighlightingUpdater::componentMovedOrResized (juce::Component&, bool, bool)
{
    update();
}

void MenuBarItemsHighlightingUpdater::componentBeingDeleted (juce::Component&)
{
    if (leaving)
        return;
    // Guards against a second pass, which would hand the same object over for deletion twice.
    leaving = true;
    if (auto* c = viewed.getComponent())
        c->removeComponentListener (this);
    if (auto* v = viewport.getComponent())
        v->removeComponentListener (this);
    viewed = nullptr;
    viewport = nullptr;
    // This object is still inside its own listener callback, so it must not be deleted here. With
    // both pointers cleared, an `update` before the deletion returns at once and the destructor
    // has nothing left to detach.
    tulmar::AsyncDeleter<MenuBarItemsHighlightingUpdater>::deleteLater (std::unique_ptr<MenuBarItemsHighlightingUpdater> (this));
}
