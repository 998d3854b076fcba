#pragma once

#include "ui/toolkit/Section.h"

namespace tulmar::Layout
{

/** Binds a layout tree to a host component. It owns the root section "root" and one transparent
    layout component that fills the host and carries every component of the tree as a direct
    child; under the root it creates "contentRoot", where users build their own sections. When
    the host is resized, the whole tree is laid out again. A root without host keeps its tree in
    its layout component (for example the viewed component of a viewport). Message thread.

    @code
        struct Editor : juce::Component
        {
            Editor() { layout.getContentRoot()->addSection (meter); setSize (400, 300); }
            tulmar::Layout::LayoutRoot layout { this };
            MeterComponent meter;
        };
    @endcode */
class LayoutRoot : private juce::ComponentListener
{
public:
    /** Attaches to `host` (may be null). */
    explicit LayoutRoot (juce::Component* host);
    ~LayoutRoot() override;

    /** The section "contentRoot" (found with reporting on). */
    Section* getContentRoot();
    const Section* getContentRoot() const;

    /** The transparent component that carries the tree's components. */
    juce::Component& getLayoutComponent() noexcept { return layoutComponent; }

    /** The host's name followed by this suffix names the layout component. */
    static constexpr const char* layoutComponentSuffix = "::LayoutComponent";

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void detach();

    juce::WeakReference<juce::Component> host;

public:
    /** The tree; users find sections from it and lay it out through it. */
    Section root { "root" };

private:
    juce::Component layoutComponent;

    JUCE_DECLARE_NON_COPYABLE (LayoutRoot)
};

} // namespace tulmar::Layout
