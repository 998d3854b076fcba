#pragma once

#include "engine/PluginProcessor.h"
#include "panels/FileMeasuringThread.h"
#include "profiles/ProfileManagerChangeListener.h"
#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/controllers/HistoryViewController.h"
#include "ui/history/LayeredTimeLineView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

/** The window in which one dropped file is measured: it covers the whole editor, owns a private
    offline processor, shows that processor's measurement as a loudness history of nine layers
    with a block of file information in its lower left corner, offers a right-click menu to show
    or hide layers and to save the measurement as a session file, and closes with a button in its
    upper right corner. Its thread (`FileMeasuringThread`, named "FileMeterComponent") reads the
    file and feeds it into the processor. The window follows the editor's size at once and is
    deleted with the editor.

    Several windows may be open at once, each with its own processor and thread; the newest lies
    on top. Message thread, but for the listener calls of the thread, which only post.

    @code
    FileMeterComponent::openFile (droppedFile, host); // the host's component owns it from now on
    @endcode */
class FileMeterComponent : public juce::Component,
                           private FileMeasuringThread::Listener,
                           private juce::AsyncUpdater,
                           private juce::Timer
{
public:
    /** What the window needs of the editor, only while `openFile` runs. */
    class Host
    {
    public:
        virtual ~Host() = default;
        /** The component the window covers and lives in (the editor). */
        virtual juce::Component& getFileMeterParent() = 0;
        /** The editor's "UI" tree: the integrated line takes its colour from the loudness colour
            description there ("barMeterLoudnessColorDescription"). */
        virtual juce::ValueTree getFileMeterSettings() = 0;
    };

    /** Opens a window for `file` over the host's component and starts measuring; the host's
        component tree owns the window (it is deleted with it, or by its close button). Returns
        the window for callers that look at it at once (tests); keep a SafePointer beyond that. */
    static FileMeterComponent* openFile (const juce::File& file, Host& host);

    /** Stops the thread first (within the block being fed; never killed). */
    ~FileMeterComponent() override;

    /** One entry of the "Layer Visibility" menu: its text and the layer it shows or hides. */
    struct LayerMenuItem
    {
        const char* text;
        const juce::Identifier& layer;
    };
    /** "Momentary", "Short-Term", "Integrated", "Variance", "True Peak", "Inspection", "Grid",
        "Timecode", in menu order. */
    static const std::array<LayerMenuItem, 8> layerMenuItems;

    /** The menu of a right click: "Layer Visibility" (ticked as the layers are visible now) and
        "Export" > "Save as...". The ids of the layer items are 1 + their index, "Save as..." is
        `saveAsItemId`. */
    juce::PopupMenu createMenu() const;
    /** Runs the menu item `itemId` (0 does nothing). */
    void menuItemChosen (int itemId);
    static constexpr int saveAsItemId = 100;

    /** Writes the session file of the window's processor to `target`; empty when written, else
        why not (the window also shows it). The save dialog's action. */
    juce::String saveSession (const juce::File& target);

    /** A copy of the file information the window shows. Any thread. */
    FileInfo getFileInfo() const { return thread->getInfo(); }
    /** The lines of the file-information block as painted now: the file information's, then a
        failed save's sentence. Message thread. */
    juce::StringArray getInfoLines() const;

    Audio::PluginProcessor& getProcessor() noexcept { return *processor; }
    LayeredTimeLineView& getTimeline() noexcept { return timeline; }
    HistoryViewController& getController() noexcept { return controller; }
    juce::DrawableButton& getCloseButton() noexcept { return closeButton; }
    /** True once the thread has ended (the file is measured or refused, or the window stopped it). */
    bool isMeasuringFinished() const { return ! thread->isThreadRunning(); }

    /** The area of the file-information block in a layer with `layerBounds`, for `numLines` lines
        as drawn (a line too long for the block wraps and counts as the lines it takes). */
    static juce::Rectangle<int> getInfoBox (juce::Rectangle<int> layerBounds, int numLines);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    explicit FileMeterComponent (Host& host);

    class PositionAndLifeTimeManager;
    class FileInfoLayer;

    void setupTimeline (juce::ValueTree settings);
    void applyScale (const tulmar::ScaleDescription& scale);
    void updateTruePeakThreshold();

    // FileMeasuringThread::Listener (measuring thread)
    void repaintRequested() override;
    void wholeFileShouldBeShown (const Audio::TimeRange& range) override;
    void loudnessScaleWidened (const tulmar::ScaleDescription& scale) override;

    void handleAsyncUpdate() override;
    void timerCallback() override;

    juce::ValueTree state;
    /** The editor's colour descriptions, which the curves' styles read; they outlive the layers. */
    juce::CachedValue<ColoredScaleDescription> loudnessColours, truePeakColours;
    std::unique_ptr<Audio::PluginProcessor> processor;
    /** Created by `openFile`; the file-information layer reads it. */
    std::unique_ptr<FileMeasuringThread> thread;
    LayeredTimeLineView timeline;
    HistoryViewController controller;
    juce::DrawableButton closeButton { "Close", juce::DrawableButton::ImageFitted };
    std::unique_ptr<Processing::ProfileManagerChangeListener> profileListener;
    std::unique_ptr<juce::FileChooser> chooser;
    /** A failed save, shown below the file information. */
    juce::String saveError;

    /** What the thread asked for, handed to the message thread. */
    juce::CriticalSection pendingLock;
    bool repaintPending = false;
    std::optional<Audio::TimeRange> pendingWholeFile;
    std::optional<tulmar::ScaleDescription> pendingScale;
    Audio::TimeRange wholeFile;

    std::unique_ptr<PositionAndLifeTimeManager> manager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileMeterComponent)
    JUCE_DECLARE_NON_COPYABLE (FileMeterComponent)
};
