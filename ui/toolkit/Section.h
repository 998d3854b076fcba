#pragma once

#include "ui/toolkit/ArrangerBase.h"
#include "ui/toolkit/Constraints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace tulmar::Layout
{

/** One named rectangle of a layout tree: size limits, relative sizes, a margin, two paddings, a
    justification and a visibility, optionally one carried component, the child sections it owns
    and the arranger that places them.

    Every component of a tree is a direct child of the root section's component, whatever the
    depth of its section: the tree decides bounds, visibility and stacking order. Code elsewhere
    finds sections by path ("/"-separated names, "*" searches below, ".." goes up) instead of
    keeping pointers into the tree. Message thread only.

    @code
        auto& content = *layoutRoot.getContentRoot();
        auto* meters = content.addSection ("Meters");
        meters->setMinWidth (120);
        meters->addSection (meterComponent);                  // named after its component ID
        auto* found = layoutRoot.root.findSection ("contentRoot/Meters");
    @endcode */
class Section : public juce::ComponentListener
{
public:
    /** 0 inherits the parent's, `hidden` keeps the space but hides the components, `collapsed`
        hides them and takes no space. */
    enum class Visibility
    {
        inherit = 0,
        hidden = 1,
        collapsed = 2
    };

    /** A detached section with the default arranger (vertical, no spacers); a given component is
        attached and owned. */
    explicit Section (const juce::String& name, std::unique_ptr<juce::Component> component = {});
    ~Section() override;

    //==============================================================================
    // The tree

    /** Appends a new child of that name without a component and returns it. */
    Section* addSection (const juce::String& name);
    /** Appends a child named after the component's ID carrying it (not owned). */
    Section* addSection (juce::Component& component);
    /** Appends a child named after the component's ID (or its name when the ID is empty) carrying
        it, owned or not; a null component gives an unnamed child without component. */
    Section* addSection (juce::Component* component, bool owned);

    /** Takes ownership of a section that belongs to no other parent and appends it as the last
        child, laying this section out again when it has an area. The section itself or one of
        its ancestors is ignored (and stays where it is). Returns `child`. */
    Section* adoptSection (Section* child);

    /** Deletes every child section, the last first (their owned components with them). */
    void deleteAllChildSections();

    /** The section name of a title: every "/ " replaced by "__" and every other "/" by "_", so
        that it stands in a path as one name ("LOUDNESS/TRUE PEAK" gives "LOUDNESS_TRUE PEAK"). */
    static juce::String nameForTitle (const juce::String& title);

    /** Attaches a component (the previous one is let go, and deleted after the new one is in place
        when it was owned); returns the new one, or null. */
    juce::Component* setComponent (juce::Component* component, bool owned);

    /** Resolves a path from this section; null when nothing matches. With `reportMissing`, a miss
        writes one diagnostic line to standard error. */
    Section* findSection (const juce::String& path, bool reportMissing = true);
    /** The path lookup without diagnostics. */
    Section* findSectionRecursive (const juce::String& path);

    /** The names from below the topmost section down to this one, joined with "/". */
    juce::String getPath() const;

    //==============================================================================
    // Layout

    /** Lays this section and its subtree out in `outerArea` (margin included), in the
        coordinates of the root section's component. */
    void setBounds (juce::Rectangle<int> outerArea);

    /** The limits the parent's arranger works with (margin included). */
    Constraints getConstraints();

    /** The rectangle at (0, 0) that this section's content needs: its last laid-out size when it
        has no children, else its children's content plus margin and padding. */
    juce::Rectangle<int> getSizeLimits();

    /** Shows or hides the components of this section and of every section below it by their
        effective visibility. Call it after changing `visibility`. */
    void updateVisibility();

    /** The first visibility other than `inherit` met from this section up through its parents. */
    Visibility getEffectiveVisibility() const;

    /** Adds a callback run after every layout of this section, in the order of the returned ids. */
    int addCallback (std::function<void (Section&)> callback);

    //==============================================================================
    // Size setters. The width setters set both follow flags, the height and size setters clear them.

    void setWidth (int v)                   { setMinWidthOnly (v); setMaxWidthOnly (v); follow (true); }
    void setMinWidth (int v)                { setMinWidthOnly (v); follow (true); }
    void setMaxWidth (int v)                { setMaxWidthOnly (v); follow (true); }
    void setRelativeWidth (float v)         { constraints.minRelativeWidth = constraints.maxRelativeWidth = v; follow (true); }
    void setMinRelativeWidth (float v)      { constraints.minRelativeWidth = v; follow (true); }
    void setMaxRelativeWidth (float v)      { constraints.maxRelativeWidth = v; follow (true); }

    void setHeight (int v)                  { setMinHeightOnly (v); setMaxHeightOnly (v); follow (false); }
    void setMinHeight (int v)               { setMinHeightOnly (v); follow (false); }
    void setMaxHeight (int v)               { setMaxHeightOnly (v); follow (false); }
    void setRelativeHeight (float v)        { constraints.minRelativeHeight = constraints.maxRelativeHeight = v; follow (false); }
    void setMinRelativeHeight (float v)     { constraints.minRelativeHeight = v; follow (false); }
    void setMaxRelativeHeight (float v)     { constraints.maxRelativeHeight = v; follow (false); }

    /** Sets whether the width and the height limits are narrowed to the children's (the size
        setters set both flags; this sets them one by one afterwards). */
    void setLimitsFromChildren (bool width, bool height) { widthFollowsChildren = width; heightFollowsChildren = height; }

    void setSize (int v)                    { setWidth (v); setHeight (v); }
    void setMinSize (int v)                 { setMinWidth (v); setMinHeight (v); }
    void setMaxSize (int v)                 { setMaxWidth (v); setMaxHeight (v); }
    void setRelativeSize (float v)          { setRelativeWidth (v); setRelativeHeight (v); }
    void setMinRelativeSize (float v)       { setMinRelativeWidth (v); setMinRelativeHeight (v); }
    void setMaxRelativeSize (float v)       { setMaxRelativeWidth (v); setMaxRelativeHeight (v); }

    //==============================================================================
    // Access

    const juce::String& getName() const noexcept                 { return name; }
    Section* getParent() const noexcept                          { return parent; }
    const juce::OwnedArray<Section>& getChildren() const noexcept { return children; }
    juce::Rectangle<int> getArea() const noexcept                { return area; }
    /** The limits as held (working and declared); an arranger may overwrite the working ones
        for the time of one layout. */
    const Constraints& getOwnConstraints() const noexcept        { return constraints; }
    Constraints& getOwnConstraints() noexcept                    { return constraints; }
    juce::Component* getComponent() const noexcept               { return component.get(); }
    bool getWidthFollowsChildren() const noexcept                { return widthFollowsChildren; }
    bool getHeightFollowsChildren() const noexcept               { return heightFollowsChildren; }

    ArrangerBase* getArranger() const noexcept                   { return arranger.get(); }
    /** Replaces the arranger; null removes it (the children are then not placed). */
    void setArranger (std::unique_ptr<ArrangerBase> newArranger) { arranger = std::move (newArranger); }

    /** Taken off the area for the children, only when there are children. */
    juce::BorderSize<int> padding;
    /** Taken off the area for the component and for the children. */
    juce::BorderSize<int> margin;
    /** Taken off the area, after the margin, for the component only. */
    juce::BorderSize<int> componentPadding;
    /** Places this section across its parent's arranging direction. */
    juce::Justification justification { juce::Justification::centred };
    /** Change it, then call updateVisibility() (or lay out again). */
    Visibility visibility = Visibility::inherit;

private:
    static void setMinimum (Constraints::Axis axis, int v);
    static void setMaximum (Constraints::Axis axis, int v);
    void setMinWidthOnly (int v)  { setMinimum (constraints.width(), v); }
    void setMaxWidthOnly (int v)  { setMaximum (constraints.width(), v); }
    void setMinHeightOnly (int v) { setMinimum (constraints.height(), v); }
    void setMaxHeightOnly (int v) { setMaximum (constraints.height(), v); }
    void follow (bool flag) noexcept { widthFollowsChildren = heightFollowsChildren = flag; }

    void reparentUnder (Section* newParent);
    juce::Array<juce::Component*> restack();
    Section* findSectionFrom (const juce::StringArray& tokens);
    juce::Array<Section*> childList() const;
    void showComponentByVisibility();

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::String name;
    Constraints constraints;
    juce::Rectangle<int> area;
    std::unique_ptr<ArrangerBase> arranger;
    bool widthFollowsChildren = true, heightFollowsChildren = true;
    Section* parent = nullptr;
    juce::OwnedArray<Section> children;
    juce::WeakReference<juce::Component> component;
    bool ownsComponent = false;
    bool settingComponentBounds = false;
    int lastCallbackId = 0;
    std::map<int, std::function<void (Section&)>> callbacks;

    JUCE_DECLARE_NON_COPYABLE (Section)
};

} // namespace tulmar::Layout
