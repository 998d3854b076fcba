#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tulmar
{

/** Puts one component, the overlay, above a target component. The overlay is wrapped in a
    container that covers the whole target and keeps the overlay placed while the target moves or
    resizes; a modal container takes every click and key beside the overlay; on exit the container
    is deleted together with the overlay. Message thread.

    @code
        tulmar::OverlayPlacer::Options options;
        options.modality = tulmar::OverlayPlacer::Modality::modal;
        options.getCoordinates = [] (const juce::Component& target) {
            return tulmar::OverlayPlacer::Coordinates { target.getLocalBounds().reduced (40) };
        };
        auto container = tulmar::OverlayPlacer::place (panel, editor, options);
        ...
        if (container != nullptr)
            container->dismiss (true);
    @endcode */
class OverlayPlacer
{
public:
    enum class Modality
    {
        nonModal = 0,
        modal = 1
    };

    /** Where an overlay goes. */
    struct Coordinates
    {
        enum class Space
        {
            target = 0, ///< the target's own coordinates (also the container's)
            screen = 1  ///< screen coordinates, converted into the target's
        };

        juce::Rectangle<int> bounds;
        Space space = Space::target;
    };

    /** How one overlay behaves. */
    struct Options
    {
        /** A non-modal container lets clicks on its own area through to what lies beneath. */
        Modality modality = Modality::nonModal;
        /** Required: the overlay's bounds for the current target. */
        std::function<Coordinates (const juce::Component& target)> getCoordinates;
        /** Asked on a click on a modal container (event, no key) or a key (no event, key); true
            dismisses. When empty, clicks and Escape dismiss. */
        std::function<bool (const juce::MouseEvent*, const juce::KeyPress*)> shouldDismiss;
        /** Paints the container behind the overlay; transparent when empty. */
        std::function<void (juce::Component& container, juce::Graphics&)> paint;
        /** Called once, when the overlay starts to leave. */
        std::function<void()> onExit;
    };

    /** How a dismissed overlay leaves: with the defaults it leaves at once. */
    struct ExitAnimation
    {
        juce::Point<int> offset;
        int width = 0, height = 0; ///< (0, 0) keeps the size
        float alpha = 1.0f;
        int durationMs = 200;
        bool useProxy = false;
        double startSpeed = 1.0, endSpeed = 0.0;
    };

    class Container;

    /** A mix-in for overlay components that want to know their container. */
    class Overlay
    {
    public:
        virtual ~Overlay() = default;
        juce::WeakReference<Container> container;
    };

    /** The component around one overlay. It deletes itself (and the overlay) on exit, is deleted at
        JUCE's shutdown at the latest, and exits when its target is deleted. */
    class Container : public juce::Component,
                      private juce::ComponentListener,
                      public juce::DeletedAtShutdown,
                      private juce::ChangeListener
    {
    public:
        Container (std::unique_ptr<juce::Component> overlay, juce::Component& target, const Options& options);
        ~Container() override;

        /** Starts leaving: with the exit animation when one is set, otherwise exit() at once. */
        void dismiss (bool async);

        /** Ends the overlay, once: `onExit` runs (unless it ran already), then the container is
            deleted on a later turn of the message loop (async) or at once. */
        void exit (bool async);

        void setExitAnimation (const ExitAnimation& animation) { exitAnimation = animation; }

        juce::Component* getOverlay() const noexcept { return overlay.get(); }
        const Options& getOptions() const noexcept { return options; }
        bool hasExited() const noexcept { return exited; }

        /** Places the overlay from the options' coordinates (dismisses without target). */
        void updatePlacement();

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void componentBeingDeleted (juce::Component&) override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        void notifyExit();

        std::unique_ptr<juce::Component> overlay;
        const Options options;
        ExitAnimation exitAnimation;
        juce::ComponentAnimator animator;
        juce::Component::SafePointer<juce::Component> target;
        bool listensToAnimator = false;
        bool exitNotified = false;
        bool exited = false;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Container)
        JUCE_DECLARE_NON_COPYABLE (Container)
    };

    /** Creates and shows the container of `overlay` over `target` (over its content component
        when the target is a window). The overlay is moved out of the caller's pointer only on
        success; the result is null for a null overlay or a window without content. */
    static juce::WeakReference<Container> place (std::unique_ptr<juce::Component>& overlay, juce::Component& target,
                                                 const Options& options);
};

} // namespace tulmar
