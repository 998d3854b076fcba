#pragma once

#include "ui/toolkit/Section.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace UI
{

/** The editor's resize handles and size limits: a right-edge handle, a bottom-edge handle and a
    corner handle (each at most 14 pixels thick, always on top), created when the editor is showing
    and working through a constrainer whose minimum is the minimum size of the editor's layout.
    Listens to the editor, which owns it. Message thread.

    @code
    resizers = std::make_unique<UI::ResizersAndConstrainer> (*this, *layout.getContentRoot());
    @endcode */
class ResizersAndConstrainer : private juce::ComponentListener
{
public:
    /** `contentRoot` is the editor's layout content; both outlive this object. */
    ResizersAndConstrainer (juce::Component& editor, tulmar::Layout::Section& contentRoot);
    ~ResizersAndConstrainer() override;

    /** Places the handles along the right and bottom edges; nothing unless all three exist. */
    void layoutResizers();

    /** The constrainer's minima become the layout's minimum size (when both are positive), the
        maxima at least as large. */
    void updateLimits();

    /** Shows the bottom handle, and the right and corner handles only when `widthResizable`;
        nothing unless all three exist. */
    void setWidthResizable (bool widthResizable);

    bool hasHandles() const noexcept { return corner != nullptr; }
    juce::Component* getRightHandle() const noexcept { return right.get(); }
    juce::Component* getBottomHandle() const noexcept { return bottom.get(); }
    juce::Component* getCornerHandle() const noexcept { return corner.get(); }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }

    /** The thickness of the handles. */
    static constexpr int handleSize = 14;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    juce::Point<int> getMinimumSize();

    juce::Component& editor;
    tulmar::Layout::Section& contentRoot;
    std::unique_ptr<juce::ResizableEdgeComponent> right, bottom;
    std::unique_ptr<juce::ResizableCornerComponent> corner;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE (ResizersAndConstrainer)
};

} // namespace UI
