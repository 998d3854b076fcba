/*
 * Builds small section trees and checks how a path finds a section, how size limits combine, and
 * how attached components follow the tree. Limits travel upwards, from children through padding
 * and margin to the parent; bounds travel downwards, from the host component or a setBounds call
 * to the children and their components. Path and limit tests use bare sections, while those that
 * place components in a host go through a LayoutRoot. Sections are handled as raw pointers into
 * their tree, so a test keeps its root alive while it uses them.
 */
#include "ui/toolkit/LayoutRoot.h"
#include "ui/toolkit/Section.h"

#include <gtest/gtest.h>

using tulmar::Layout::Constraints;
using tulmar::Layout::LayoutRoot;
using tulmar::Layout::Section;

namespace
{
/** root > Body > Panel > View, plus root > A > X, root > B > X, root > C > X (no Y), root > D > X > Y. */
struct Tree
{
    Tree()
    {
        body = root.addSection ("Body");
        panel = body->addSection ("Panel");
        view = panel->addSection ("View");
    }

    Section root { "root" };
    Section* body = nullptr;
    Section* panel = nullptr;
    Section* view = nullptr;
};

// A component that reports its own destruction. The flag is optional, but when given it must
// outlive the probe, because the destructor writes to it.
struct Probe : juce::Component
{
    explicit Probe (bool* deletedFlag = nullptr) : deleted (deletedFlag) {}
    ~Probe() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }
    bool* deleted;
};
} // namespace

TEST (Section, PathLookup)
{
    Tree t;
    struct Case
    {
        const char* path;
        Section* expected;
    };
    const Case cases[] = {
        { "", &t.root },
        { "/", &t.root },
        { "///", &t.root },
        { "Body/Panel/View", t.view },
        { "/Body/Panel/View/", t.view },
        { "Body/Panel/../Panel/View", t.view },
        { "*/View", t.view },
        { "*/Panel/View", t.view },
        { "*/Body/Panel", t.panel },
        { "Panel", nullptr },
        { "Body//Panel", t.panel }, // the rest of a path is trimmed again in each section
        { "body/Panel", nullptr },  // case-sensitive
        { "..", nullptr },          // the root has no parent
        { "*/root", &t.root },      // "*" followed by the start section's own name
        { "*/Nothing", nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ (t.root.findSectionRecursive (c.path), c.expected) << c.path;

    EXPECT_EQ (t.view->findSectionRecursive ("../../Panel"), t.panel);
    // Three steps up lead from View over Panel and Body to the root; the fourth finds no parent,
    // so the whole lookup fails instead of stopping at the root.
    EXPECT_EQ (t.view->findSectionRecursive ("../../../.."), nullptr);
    EXPECT_EQ (t.view->findSectionRecursive ("../.."), t.body);
    EXPECT_EQ (t.panel->findSectionRecursive ("*/Panel"), t.panel);

    // An empty token matches only an unnamed section.
    auto* unnamed = t.body->addSection (juce::String());
    auto* inner = unnamed->addSection ("Inner");
    // After the star the next token is empty, and it is compared with section names like any
    // other, so it meets the unnamed section and goes on to Inner.
    EXPECT_EQ (t.root.findSectionRecursive ("*//Inner"), inner);
    // The unnamed level is not skipped: Inner is a grandchild of Body, not a child.
    EXPECT_EQ (t.root.findSectionRecursive ("Body/Inner"), nullptr);
}

TEST (Section, StarSearchIsDepthFirstAndTheFirstMatchDecides)
{
    Section root ("root");
    auto* a = root.addSection ("A");
    auto* xInA = a->addSection ("X");
    root.addSection ("B")->addSection ("X");
    EXPECT_EQ (root.findSectionRecursive ("*/X"), xInA);

    // The first X met decides, even when a later one holds the rest of the path.
    Section other ("root");
    other.addSection ("X");
    auto* y = other.addSection ("D")->addSection ("X")->addSection ("Y");
    EXPECT_EQ (other.findSectionRecursive ("*/X/Y"), nullptr);
    EXPECT_EQ (other.findSectionRecursive ("D/X/Y"), y);
    // A second star starts a new search below D, so Y is found although the X between them is not
    // named.
    EXPECT_EQ (other.findSectionRecursive ("*/D/*/Y"), y);
}

TEST (Section, MissingPathWritesOneDiagnosticLine)
{
    Tree t;
    ::testing::internal::CaptureStderr();
    // The message gives the start as a path without the root's name, and leaves that part out when
    // the search starts at the root itself. A failed lookup with false and a successful one with
    // true both stay silent, hence two lines for four calls.
    EXPECT_EQ (t.panel->findSection ("Nope/*", true), nullptr);
    EXPECT_EQ (t.root.findSection ("Gone", true), nullptr);
    EXPECT_EQ (t.root.findSection ("Quiet", false), nullptr);
    EXPECT_EQ (t.root.findSection ("Body", true), t.body);
    EXPECT_EQ (::testing::internal::GetCapturedStderr(),
               "tulmar::Layout::Section: path 'Nope/*' could not be found, starting from 'Body/Panel'!\n"
               "tulmar::Layout::Section: path 'Gone' could not be found!\n");
}

TEST (Section, SizeSettersKeepWorkingAndDeclaredLimitsTogether)
{
    Section s ("s");
    s.setMinRelativeWidth (0.5f);
    s.setMaxWidth (40);
    // The later call wins a conflict: a minimum of 60 above the maximum of 40 moves the maximum,
    // in the working and the declared value alike. The absolute width setters also drop the
    // relative minimum set before them.
    s.setMinWidth (60); // raises the maximum
    auto c = s.getOwnConstraints();
    EXPECT_EQ (c.minWidth, 60);
    EXPECT_EQ (c.maxWidth, 60);
    EXPECT_EQ (c.declaredMaxWidth, 60);
    EXPECT_EQ (c.minRelativeWidth, Constraints::unset);
    EXPECT_TRUE (s.getWidthFollowsChildren());

    s.setMaxHeight (2000000); // cut to unbounded
    s.setMinHeight (-5);      // raised to 0
    s.setMaxHeight (10);
    c = s.getOwnConstraints();
    EXPECT_EQ (c.minHeight, 0);
    EXPECT_EQ (c.maxHeight, 10);
    // A height setter clears both follow flags, including the one for the width that was still set
    // above.
    EXPECT_FALSE (s.getWidthFollowsChildren());
    EXPECT_FALSE (s.getHeightFollowsChildren());

    // Here the minimum of 30 first lifts the maximum from 10 to 30; the maximum of 20 then pulls
    // the minimum down to 20.
    s.setMinHeight (30);
    s.setMaxHeight (20); // lowers the minimum
    EXPECT_EQ (s.getOwnConstraints().minHeight, 20);
    EXPECT_EQ (s.getOwnConstraints().declaredMinHeight, 20);

    s.setMaxRelativeSize (0.25f);
    EXPECT_EQ (s.getOwnConstraints().maxRelativeWidth, 0.25f);
    EXPECT_EQ (s.getOwnConstraints().maxRelativeHeight, 0.25f);
    EXPECT_EQ (s.getOwnConstraints().minRelativeHeight, Constraints::unset);
}

TEST (Section, LimitsFollowChildrenOnlyInDirectionsThatFollow)
{
    Section parent ("p");
    parent.addSection ("a")->setWidth (30);
    parent.addSection ("b")->setWidth (50);
    // The order is top, left, bottom, right: padding adds 2 + 4 = 6 across and 1 + 3 = 4 down,
    // margin adds 6 + 8 = 14 across and 5 + 7 = 12 down.
    parent.padding = { 1, 2, 3, 4 };
    parent.margin = { 5, 6, 7, 8 };

    // Width set last: both directions follow the children (vertical arranger: widths take the
    // largest, heights add up), plus padding and margin.
    parent.setMinWidth (10);
    auto c = parent.getConstraints();
    // The wider child gives 50, so the result is 70; the parent's own minimum of 10 plays no part
    // while the width follows the children.
    EXPECT_EQ (c.minWidth, 50 + 6 + 14);
    EXPECT_EQ (c.maxWidth, 50 + 6 + 14);
    EXPECT_EQ (c.minHeight, 4 + 12);
    // Neither child has a height limit, so their sum has no upper end, and padding and margin do
    // not turn it into a finite number.
    EXPECT_EQ (c.maxHeight, Constraints::unbounded);

    // Height set last: the follow flags are clear, so the own width limits count.
    parent.setHeight (100);
    c = parent.getConstraints();
    // Own limits get the margin but not the padding: 10 + 14 = 24. The 10 set earlier was kept
    // while the children decided.
    EXPECT_EQ (c.minWidth, 10 + 14);
    EXPECT_EQ (c.maxWidth, Constraints::unbounded);
    EXPECT_EQ (c.minHeight, 100 + 12);
    EXPECT_EQ (c.maxHeight, 100 + 12);
}

TEST (Section, CollapsedAndHiddenSections)
{
    juce::Component host;
    LayoutRoot layout (&host);
    auto* content = layout.getContentRoot();
    // Declared after the layout, these are destroyed before it, while its sections still refer to
    // them. That works because a section forgets a component that is deleted elsewhere.
    juce::Component first, second, inner;
    auto* a = content->addSection (first);
    a->setHeight (30);
    auto* b = content->addSection (second);
    b->setHeight (40);
    b->addSection (inner)->setHeight (10);
    int callbacksOfB = 0;
    b->addCallback ([&] (Section&) { ++callbacksOfB; });
    host.setSize (100, 200);
    ASSERT_EQ (b->getArea(), juce::Rectangle<int> (0, 30, 100, 40));
    const auto innerBounds = inner.getBounds();
    EXPECT_TRUE (second.isVisible() && inner.isVisible());

    b->visibility = Section::Visibility::collapsed;
    b->updateVisibility();
    EXPECT_EQ (b->getConstraints().minHeight, 0);
    EXPECT_EQ (b->getConstraints().maxWidth, 0);
    // Earlier layouts have already run the callback, so the count restarts here.
    callbacksOfB = 0;
    a->setHeight (50);
    // Setting the same area again lays the children out with the new height of 50. The callback
    // count below covers this call and the setter before it together.
    content->setBounds (content->getArea());
    EXPECT_EQ (b->getArea(), juce::Rectangle<int> (50, 50, 0, 0)); // centred, of size zero
    EXPECT_EQ (inner.getBounds(), innerBounds); // left where it was
    EXPECT_FALSE (second.isVisible() || inner.isVisible());
    // The callback runs even when the section's area is empty.
    EXPECT_EQ (callbacksOfB, 1);

    b->visibility = Section::Visibility::hidden;
    content->setBounds (content->getArea());
    EXPECT_EQ (b->getArea(), juce::Rectangle<int> (0, 50, 100, 40)); // keeps its space
    EXPECT_FALSE (second.isVisible() || inner.isVisible());

    b->visibility = Section::Visibility::inherit;
    b->updateVisibility();
    EXPECT_TRUE (second.isVisible() && inner.isVisible());
}

TEST (Section, ComponentsLiveInTheRootComponentStackedBelowTheirChildren)
{
    juce::Component host;
    host.setName ("Host");
    LayoutRoot layout (&host);
    auto& layer = layout.getLayoutComponent();
    EXPECT_EQ (layer.getName(), "Host::LayoutComponent");
    EXPECT_EQ (layer.getParentComponent(), &host);

    auto* outer = layout.getContentRoot()->addSection ("Outer");
    juce::Component child, parentComponent;
    // The child's component goes in first on purpose: plain insertion order would put the parent's
    // component on top of it. A lower child index means painted further back.
    outer->addSection ("Inner")->setComponent (&child, false);
    outer->setComponent (&parentComponent, false); // set after the child's
    EXPECT_EQ (child.getParentComponent(), &layer);
    EXPECT_EQ (parentComponent.getParentComponent(), &layer);
    EXPECT_LT (layer.getIndexOfChildComponent (&parentComponent), layer.getIndexOfChildComponent (&child));

    // A component resized by someone else lays its section out again.
    outer->margin = { 2, 2, 2, 2 };
    outer->componentPadding = { 1, 1, 1, 1 };
    parentComponent.setBounds (10, 10, 50, 60);
    // The area is worked out backwards from the component: margin 2 plus component padding 1 is 3
    // on each side, so 10 - 3 = 7, 50 + 6 = 56 and 60 + 6 = 66.
    EXPECT_EQ (outer->getArea(), juce::Rectangle<int> (7, 7, 56, 66));

    // Resizing the host lays the tree out.
    host.setSize (300, 200);
    EXPECT_EQ (layer.getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    EXPECT_EQ (layout.root.getArea(), juce::Rectangle<int> (0, 0, 300, 200));
}

TEST (Section, ReplacingAndLosingComponents)
{
    Section s ("s");
    bool firstDeleted = false;
    auto* first = new Probe (&firstDeleted);
    s.setComponent (first, true);

    bool secondInPlaceWhenFirstDied = false;
    struct Watch : juce::ComponentListener
    {
        std::function<void()> onDelete;
        // Runs from inside the dying component's destructor, so it sees what the section holds at
        // that very moment.
        void componentBeingDeleted (juce::Component&) override { onDelete(); }
    } watch;
    auto* second = new Probe();
    watch.onDelete = [&] { secondInPlaceWhenFirstDied = s.getComponent() == second; };
    first->addComponentListener (&watch);
    // The section must already hold the new component when the old one dies; otherwise a listener
    // asking for it during the deletion would get a pointer to a half-destroyed object.
    s.setComponent (second, true);
    EXPECT_TRUE (firstDeleted);
    EXPECT_TRUE (secondInPlaceWhenFirstDied);

    // Deleted by someone else: forgotten, no error, and not deleted twice.
    delete second;
    EXPECT_EQ (s.getComponent(), nullptr);
    // Layout has to cope with a section whose component is gone.
    s.setBounds ({ 0, 0, 10, 10 });

    // A component that is not owned survives its section.
    Probe kept;
    {
        Section t ("t");
        t.setComponent (&kept, false);
    }
    // Getting here is the check: had the section deleted the probe, which lives on the stack, the
    // program would have gone wrong before or at the end of this test.
    SUCCEED();
}

TEST (Section, AdoptingIgnoresItselfAndAncestorsAndLaysOutWhenPlaced)
{
    Tree t;
    // Taking in an ancestor or itself would close a loop in the tree. The call returns its
    // argument as usual, so the result does not tell whether anything moved; the parent and child
    // count do.
    EXPECT_EQ (t.panel->adoptSection (t.body), t.body);
    EXPECT_EQ (t.body->getParent(), &t.root);
    EXPECT_EQ (t.panel->adoptSection (t.panel), t.panel);
    EXPECT_EQ (t.panel->getChildren().size(), 1);

    t.root.setBounds ({ 0, 0, 100, 100 });
    auto* late = new Section ("Late");
    late->setHeight (10);
    // The root already has bounds, so adopting lays the newcomer out at once: it gets the full
    // width of 100 without another setBounds. The test does not delete it afterwards.
    t.root.adoptSection (late);
    EXPECT_EQ (late->getArea().getWidth(), 100);
    EXPECT_EQ (late->getParent(), &t.root);
}
