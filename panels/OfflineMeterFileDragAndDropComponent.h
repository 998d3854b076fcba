#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The editor's drop zone for files to measure offline (the product logo in the head): dragging
    exactly one audio file or one session file over it arms it (it shows its drop icon instead of
    its idle icon), and dropping the file hands it to `onFileDropped`, which opens a dropped-file
    window over the editor. A click anywhere in the zone, its icons included, runs `onClick` once.

    What a file is comes from its content alone (`Audio::classifyFile`): a folder, a pipe, a device
    or an unreadable file is refused at once and nothing waits on it. Message thread.

    @code
    auto zone = std::make_unique<OfflineMeterFileDragAndDropComponent>();
    zone->setIdleIcon (std::move (logo), juce::RelativeRectangle ("0, 0, parent.width, parent.height"));
    zone->onFileDropped = [&editor] (const juce::File& file) { FileMeterComponent::openFile (file, editor); };
    zone->onClick = [&editor] { editor.showAbout(); };
    @endcode */
class OfflineMeterFileDragAndDropComponent : public juce::Component,
                                             public juce::FileDragAndDropTarget
{
public:
    OfflineMeterFileDragAndDropComponent();
    ~OfflineMeterFileDragAndDropComponent() override;

    /** Runs on every release of a mouse button inside the zone, whichever button. May be empty. */
    std::function<void()> onClick;

    /** Gets the first dropped file (once the idle icon shows again). May be empty. */
    std::function<void (const juce::File&)> onFileDropped;

    /** Replaces the idle icon and its place (deleting the previous one) and shows it at once. */
    void setIdleIcon (std::unique_ptr<juce::Component> icon, const juce::RelativeRectangle& bounds);

    /** Replaces the drop icon and its place; what is shown does not change. */
    void setDropIcon (std::unique_ptr<juce::Component> icon, const juce::RelativeRectangle& bounds);

    /** Whether the drop icon is what the zone shows (a drag of an acceptable file is over it). */
    bool isArmed() const noexcept { return armed; }

    /** Accepts exactly one file that is a session or audio file, and arms the zone for it; anything
        else leaves or puts it back idle. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    struct Icon
    {
        std::unique_ptr<juce::Component> component;
        juce::RelativeRectangle bounds;
    };

    /** Hears the releases in the zone and in its icons, each once. */
    class ClickListener : public juce::MouseListener
    {
    public:
        explicit ClickListener (OfflineMeterFileDragAndDropComponent& z) : zone (z) {}
        void mouseUp (const juce::MouseEvent&) override;

    private:
        OfflineMeterFileDragAndDropComponent& zone;
    };

    void show (Icon& icon, bool isDropIcon);
    /** The first file of a drag, or no file when the name is not an absolute path. */
    static juce::File fileOf (const juce::StringArray& files);

    Icon dropIcon, idleIcon;
    ClickListener clickListener { *this };
    bool armed = false;

    JUCE_DECLARE_NON_COPYABLE (OfflineMeterFileDragAndDropComponent)
};
