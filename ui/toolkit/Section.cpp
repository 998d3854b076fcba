/*
 * Lays out a tree of nested areas, each of which may hold a component. Bounds go down: `setBounds`
 * gives the component its padded share and hands the rest to the arranger with the child sections,
 * while `getConstraints` brings size limits up from the children. The components do not nest like
 * the sections: they are hung side by side in the root section's component, and `restack` keeps
 * each one behind those of its descendants. A resize from outside comes back through the listener
 * and runs the layout again.
 */
#include "ui/toolkit/Section.h"

#include "ui/toolkit/BasicArranger.h"

#include <algorithm>
#include <iostream>

namespace tulmar::Layout
{

namespace
{
constexpr int unbounded = Constraints::unbounded;

// Slashes at either end are dropped, so "/a/b/" gives "a" and "b", while "" and "/" give no tokens
// at all, which the search takes as the section itself.
juce::StringArray splitPath (const juce::String& path)
{
    auto trimmed = path;
    while (trimmed.startsWithChar ('/'))
        trimmed = trimmed.substring (1);
    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);

    juce::StringArray tokens;
    if (trimmed.isEmpty())
        return tokens;

    // Two "/" in a row give an empty token, which matches only an unnamed section.
    int start = 0;
    for (;;)
    {
        const auto slash = trimmed.indexOfChar (start, '/');
        if (slash < 0)
        {
            tokens.add (trimmed.substring (start));
            return tokens;
        }
        tokens.add (trimmed.substring (start, slash));
        start = slash + 1;
    }
}

juce::String joinFrom (const juce::StringArray& tokens, int first)
{
    // Past the last token this gives an empty string, so a search whose path is used up ends at
    // the section it has reached.
    return tokens.joinIntoString ("/", first);
}

/** The limits of one direction of a section with children: the children's, widened by padding. */
void addPadding (int childMin, int childMax, int paddingSum, int& outMin, int& outMax)
{
    // Children of 50 to 100 with a padding sum of 20 give 70 to 120. The sum is capped at
    // `unbounded`, and the last step keeps the maximum from falling below the minimum.
    outMax = std::min (childMax + paddingSum, unbounded);
    outMin = std::max (0, paddingSum + std::min (childMin, outMax));
    outMax = std::max (outMax, outMin);
}

/** One direction of getConstraints: own limits, narrowed to the children's when following them. */
void combineDirection (bool follows, int childMin, int childMax, int paddingSum,
                       float childMinRel, float childMaxRel, int& min, int& max, float& minRel, float& maxRel)
{
    if (follows)
    {
        int cMin = 0, cMax = 0;
        addPadding (childMin, childMax, paddingSum, cMin, cMax);
        // When the children's range sticks out of the section's own, the overlap is taken: own 100
        // to 300 and children's 50 to 200 give 100 to 200. Without an overlap both ends fall on
        // the smaller maximum: own 100 to 200 and children's 300 to 400 give 200 to 200.
        if (cMin < min || max < cMax)
        {
            min = std::max (min, cMin);
            max = std::min (cMax, max);
            min = std::min (min, max);
        }
        else
        {
            min = cMin;
            max = cMax;
        }
        minRel = childMinRel;
        maxRel = childMaxRel;
    }
    else
    {
        min = std::max (min, 0);
        max = std::min (max, unbounded);
        min = std::min (min, max);
        minRel = maxRel = Constraints::unset;
    }
}

void addMargin (int marginSum, int& min, int& max)
{
    max = std::min (max + marginSum, unbounded);
    min = std::max (0, std::min (min, max) + marginSum);
    max = std::max (max, min);
}
} // namespace

//==============================================================================
Section::Section (const juce::String& sectionName, std::unique_ptr<juce::Component> c)
    : name (sectionName), arranger (std::make_unique<BasicArranger>())
{
    if (c != nullptr)
        setComponent (c.release(), true);
}

Section::~Section()
{
    // The listener goes first, so that neither the removal from the parent nor the deletion calls
    // back into this half-destroyed section. Deleting a JUCE component only detaches its child
    // components; those owned by child sections are deleted with these below.
    if (auto* c = component.get())
    {
        c->removeComponentListener (this);
        if (auto* p = c->getParentComponent())
            p->removeChildComponent (c);
        component = nullptr;
        if (ownsComponent)
            delete c;
    }
    callbacks.clear();
    children.clear (true);
    arranger.reset();
}

//==============================================================================
Section* Section::addSection (const juce::String& childName)
{
    return adoptSection (new Section (childName));
}

Section* Section::addSection (juce::Component& c)
{
    // The component stays the caller's, and its ID becomes the section's name even when it is
    // empty. The pointer overload falls back to the component's name.
    auto* child = new Section (c.getComponentID());
    child->setComponent (&c, false);
    return adoptSection (child);
}

Section* Section::addSection (juce::Component* c, bool owned)
{
    auto* child = new Section (c == nullptr ? juce::String()
                                            : (c->getComponentID().isNotEmpty() ? c->getComponentID() : c->getName()));
    if (c != nullptr)
        child->setComponent (c, owned);
    return adoptSection (child);
}

Section* Section::adoptSection (Section* child)
{
    if (child == nullptr)
        return nullptr;
    // Adopting itself or an ancestor would close a loop that the walks up and down the tree never
    // leave, so such a section is returned without being added.
    for (auto* s = this; s != nullptr; s = s->parent)
        if (s == child)
            return child;

    jassert (child->parent == nullptr); // a section belongs to one parent
    child->reparentUnder (this);
    children.add (child);

    // A section that already has a size lays out again to give the new child its place; before
    // that, the first `setBounds` will do it.
    if (area.getWidth() >= 1 && area.getHeight() >= 1)
        setBounds (area);
    return child;
}

void Section::deleteAllChildSections()
{
    children.clear (true);
}

juce::String Section::nameForTitle (const juce::String& title)
{
    // The result holds no slash and so can serve as one path token: "A/B" becomes "A_B" and "A /
    // B" becomes "A __B". The two-character form must go first, or the second replacement would
    // leave nothing for it to match.
    return title.replace ("/ ", "__").replaceCharacter ('/', '_');
}

juce::Component* Section::setComponent (juce::Component* newComponent, bool owned)
{
    // Setting the same component again changes only who owns it; going on would detach and delete
    // an owned one.
    if (newComponent != nullptr && newComponent == component.get())
    {
        ownsComponent = owned;
        return newComponent;
    }

    std::unique_ptr<juce::Component> previousOwned;
    if (auto* c = component.get())
    {
        c->removeComponentListener (this);
        if (auto* p = c->getParentComponent())
            p->removeChildComponent (c);
        if (ownsComponent)
            previousOwned.reset (c);
    }
    component = nullptr;
    ownsComponent = false;

    component = newComponent;
    if (auto* c = component.get())
    {
        // The bounds are set before the listener is added, so this does not start a layout. The
        // listener must be in place before `reparentUnder`, though, because the change of parent
        // is what applies the section's visibility.
        c->setBounds (componentPadding.subtractedFrom (margin.subtractedFrom (area)));
        c->addComponentListener (this);
        // For a root section `parent` is null and its own component is not moved, but the call
        // still passes through the children and hangs their components in the new root component.
        reparentUnder (parent);
        ownsComponent = owned;
        restack();
    }

    previousOwned.reset(); // deleted only now that the new component is in place
    return component.get();
}

void Section::reparentUnder (Section* newParent)
{
    parent = newParent;

    if (auto* c = component.get(); c != nullptr && newParent != nullptr)
    {
        auto* top = newParent;
        while (top->parent != nullptr)
            top = top->parent;

        // The top section's component hosts those of all descendants. While the top has none, the
        // components stay where they are until it gets one.
        if (auto* topComponent = top->component.get();
            topComponent != nullptr && topComponent != c && c->getParentComponent() != topComponent)
        {
            // Made visible for now; being added fires `componentParentHierarchyChanged`, which
            // hides it again if this section or one above it is not to be shown.
            c->setVisible (true);
            topComponent->addChildComponent (c);
        }
    }

    for (auto* child : children)
        child->reparentUnder (this);
}

// Works from the leaves up and returns the components that stand for this branch: its own if it
// has one, otherwise those its children returned.
juce::Array<juce::Component*> Section::restack()
{
    juce::Array<juce::Component*> below;
    for (auto* child : children)
        below.addArray (child->restack());

    auto* c = component.get();
    if (c == nullptr)
        return below;

    if (! below.isEmpty())
    {
        auto indexOf = [] (juce::Component* x) {
            auto* p = x->getParentComponent();
            return p == nullptr ? -1 : p->getIndexOfChildComponent (x);
        };
        // Sorted by present stacking position, so the first is the rearmost. With children's
        // components at indices 2 and 5 and the section's own at 7, the own one moves to just
        // behind the one at 2.
        std::stable_sort (below.begin(), below.end(), [&] (juce::Component* a, juce::Component* b) {
            return indexOf (a) < indexOf (b);
        });
        // `toBehind` works only between siblings. This leaves out the root's component, which is
        // the parent of the others.
        if (below.getFirst()->getParentComponent() != nullptr
            && below.getFirst()->getParentComponent() == c->getParentComponent())
            c->toBehind (below.getFirst());
    }
    // The own component now lies behind the rest of its branch, so the section above need only get
    // behind this one.
    return { c };
}

//==============================================================================
Section* Section::findSection (const juce::String& path, bool reportMissing)
{
    auto* found = findSectionRecursive (path);
    if (found == nullptr && reportMissing)
    {
        juce::String line = "tulmar::Layout::Section: path '" + path + "' could not be found";
        if (parent != nullptr)
            line << ", starting from '" << getPath() << "'";
        line << "!\n";
        std::cerr << line << std::flush;
    }
    return found;
}

Section* Section::findSectionRecursive (const juce::String& path)
{
    return findSectionFrom (splitPath (path));
}

Section* Section::findSectionFrom (const juce::StringArray& tokens)
{
    if (tokens.isEmpty())
        return this;
    // A wildcard search also matches the section it starts from, but only when the name is the
    // last token.
    if (tokens.size() == 2 && tokens[0] == "*" && tokens[1] == name)
        return this;

    const auto& first = tokens.getReference (0);
    if (first == "..")
        return parent != nullptr ? parent->findSectionRecursive (joinFrom (tokens, 1)) : nullptr;

    if (first == "*")
    {
        // Depth first: the first child named like the next token decides, found or not.
        const auto next = tokens.size() > 1 ? tokens[1] : juce::String();
        for (auto* child : children)
        {
            if (child->name == next)
                return child->findSectionRecursive (joinFrom (tokens, 2));
            // The tokens are passed on whole, wildcard included, so the search goes on at any
            // depth below this child before the next sibling is tried.
            if (auto* found = child->findSectionFrom (tokens))
                return found;
        }
        return nullptr;
    }

    // Among children of the same name the first decides: if the rest of the path is missing there,
    // the others are not tried.
    for (auto* child : children)
        if (child->name == first)
            return child->findSectionRecursive (joinFrom (tokens, 1));
    return nullptr;
}

juce::String Section::getPath() const
{
    juce::StringArray names;
    // The root's name is left out, so the result can be looked up from the root.
    for (auto* s = this; s->parent != nullptr; s = s->parent)
        names.insert (0, s->name);
    return names.joinIntoString ("/");
}

//==============================================================================
Section::Visibility Section::getEffectiveVisibility() const
{
    // The nearest setting wins, starting with the section itself. Only `inherit` shows a
    // component, so a child cannot show itself under a parent that is hidden or collapsed.
    for (auto* s = this; s != nullptr; s = s->parent)
        if (s->visibility != Visibility::inherit)
            return s->visibility;
    return Visibility::inherit;
}

void Section::showComponentByVisibility()
{
    if (auto* c = component.get())
        c->setVisible (getEffectiveVisibility() == Visibility::inherit);
}

void Section::updateVisibility()
{
    showComponentByVisibility();
    for (auto* child : children)
        child->updateVisibility();
}

juce::Array<Section*> Section::childList() const
{
    juce::Array<Section*> list;
    for (auto* child : children)
        list.add (child);
    return list;
}

void Section::setBounds (juce::Rectangle<int> outerArea)
{
    const auto runCallbacks = [this] {
        const auto current = callbacks; // a callback may add another
        for (auto& [id, callback] : current)
            if (callback)
                callback (*this);
    };

    // A collapsed section keeps its position with no size. Its component and children are not
    // touched and keep their earlier bounds, but the callbacks still run.
    if (getEffectiveVisibility() == Visibility::collapsed)
    {
        area = { outerArea.getX(), outerArea.getY(), 0, 0 };
        runCallbacks();
        return;
    }

    area = outerArea;
    const auto inner = margin.subtractedFrom (outerArea);

    if (auto* c = component.get())
    {
        showComponentByVisibility();
        // With an outer area of 200 x 100, a margin of 10 and a component padding of 5 on every
        // side, the component gets 170 x 70 at (15, 15). Children get their space from the inner
        // 180 x 80 less `padding`, not from the component's bounds.
        const auto target = componentPadding.subtractedFrom (inner);
        if (c->getBounds() != target)
        {
            // Our own change of the component's bounds needs no second layout.
            const juce::ScopedValueSetter<bool> guard (settingComponentBounds, true);
            c->setBounds (target);
        }
    }

    if (arranger != nullptr)
        arranger->arrange (childList(), children.isEmpty() ? inner : padding.subtractedFrom (inner));

    // Run last, so that callbacks see the component and the children in their new places.
    runCallbacks();
}

int Section::addCallback (std::function<void (Section&)> callback)
{
    callbacks[++lastCallbackId] = std::move (callback);
    return lastCallbackId;
}

Constraints Section::getConstraints()
{
    Constraints result;
    if (getEffectiveVisibility() == Visibility::collapsed)
    {
        // Returns before the margin is added, so a collapsed section takes no space at all.
        result.minWidth = result.maxWidth = result.minHeight = result.maxHeight = 0;
        result.declaredMinWidth = result.declaredMaxWidth = result.declaredMinHeight = result.declaredMaxHeight = 0;
        return result;
    }

    int minW = constraints.minWidth, maxW = constraints.maxWidth;
    int minH = constraints.minHeight, maxH = constraints.maxHeight;
    float minRelW = constraints.minRelativeWidth, maxRelW = constraints.maxRelativeWidth;
    float minRelH = constraints.minRelativeHeight, maxRelH = constraints.maxRelativeHeight;

    // Worked example for one direction: children of 50 to 100 with a padding sum of 20 ask for 70
    // to 120, the section's own 0 to 100 cuts that to 70 to 100, and a margin sum of 10 makes it
    // 80 to 110.
    if ((widthFollowsChildren || heightFollowsChildren) && arranger != nullptr && ! children.isEmpty())
    {
        const auto c = arranger->getConstraints (childList());
        combineDirection (widthFollowsChildren, c.minWidth, c.maxWidth, padding.getLeftAndRight(),
                          c.minRelativeWidth, c.maxRelativeWidth, minW, maxW, minRelW, maxRelW);
        combineDirection (heightFollowsChildren, c.minHeight, c.maxHeight, padding.getTopAndBottom(),
                          c.minRelativeHeight, c.maxRelativeHeight, minH, maxH, minRelH, maxRelH);
    }

    // Added last, because the limits describe the outer area that `setBounds` receives, margin
    // included.
    addMargin (margin.getLeftAndRight(), minW, maxW);
    addMargin (margin.getTopAndBottom(), minH, maxH);

    result.minWidth = result.declaredMinWidth = minW;
    result.maxWidth = result.declaredMaxWidth = maxW;
    result.minHeight = result.declaredMinHeight = minH;
    result.maxHeight = result.declaredMaxHeight = maxH;
    result.minRelativeWidth = minRelW;
    result.maxRelativeWidth = maxRelW;
    result.minRelativeHeight = minRelH;
    result.maxRelativeHeight = maxRelH;
    return result;
}

juce::Rectangle<int> Section::getSizeLimits()
{
    juce::Rectangle<int> limits (0, 0, area.getWidth(), area.getHeight());
    if (children.isEmpty())
        return limits;
    // Adding a border also moves the origin outwards: limits of (0, 0, 100, 50) with a margin of 5
    // and a padding of 10 on every side become (-15, -15, 130, 80).
    if (arranger != nullptr)
        limits = margin.addedTo (arranger->getSizeLimits (childList()));
    return padding.addedTo (limits);
}

//==============================================================================
void Section::setMinimum (Constraints::Axis axis, int v)
{
    v = std::max (v, 0);
    axis.min = axis.declaredMin = v;
    // A minimum above the maximum pushes it up, so the range stays in order: 0 to 100 with a new
    // minimum of 150 becomes 150 to 150. The relative minimum is cleared in favour of the fixed
    // one.
    axis.max = std::max (axis.max, v);
    axis.declaredMax = std::max (axis.declaredMax, v);
    axis.minRelative = Constraints::unset;
}

void Section::setMaximum (Constraints::Axis axis, int v)
{
    v = std::min (v, unbounded);
    axis.max = axis.declaredMax = v;
    // The mirror case: 50 to 200 with a new maximum of 30 becomes 30 to 30.
    axis.min = std::min (axis.min, v);
    axis.declaredMin = std::min (axis.declaredMin, v);
    axis.maxRelative = Constraints::unset;
}

//==============================================================================
void Section::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // A pure move is ignored, and so is the resize that `setBounds` itself causes, which would
    // otherwise lay out a second time from within the first.
    if (&c != component.get() || ! wasResized || settingComponentBounds)
        return;
    // Undoes the insets of `setBounds` in reverse order, so a component of 170 x 70 with padding 5
    // and margin 10 gives 200 x 100. `setBounds` then finds the component already at its target.
    setBounds (margin.addedTo (componentPadding.addedTo (c.getBounds())));
}

void Section::componentParentHierarchyChanged (juce::Component& c)
{
    if (&c == component.get() && c.getParentComponent() != nullptr)
        showComponentByVisibility();
}

void Section::componentBeingDeleted (juce::Component& c)
{
    if (&c != component.get())
        return;
    c.removeComponentListener (this);
    // Whoever is deleting the component ends its life, so ownership is given up here to keep the
    // destructor from deleting it twice.
    ownsComponent = false;
    component = nullptr;
}

} // namespace tulmar::Layout
