#pragma once

// The editor as the panels see it, for the panel tests: a real processor's engine, the editor's
// settings and colour theme on its "UI" tree, a command manager, an overlay manager over a plain
// component, a measurement state the test sets, and desktop services that record what they are asked and
// answer the save dialog as the test says.

#include "engine/PluginProcessor.h"
#include "engine/base/EngineKeys.h"
#include "panels/PanelHost.h"
#include "ui/toolkit/HideableDialogPanel.h"
#include "ui/toolkit/InternalDialog.h"

#include "support/MessageLoop.h"
#include "support/Signals.h"
#include "support/TestPlayHead.h"

#include <vector>

namespace orvala::test
{

/** Records every request; the save dialog answers with `saveAnswer` (an invalid file: cancel). */
struct RecordingDesktop : DesktopServices
{
    void openFile (const juce::File& file, std::function<void (bool)> onDone) override
    {
        opened.push_back (file);
        if (onDone)
            onDone (true);
    }

    void composeMail (const juce::String& subject, const juce::File& attachment, std::function<void (bool)> onDone) override
    {
        mails.push_back ({ subject, attachment });
        if (onDone)
            onDone (mailReached);
    }

    juce::File getPrivateMailFolder() override { return mailFolder; }

    void chooseFileToSave (const juce::String& title, const juce::File& initialFile,
                           std::function<void (const juce::File&)> onChosen) override
    {
        saveTitle = title;
        saveInitialFile = initialFile;
        onChosen (saveAnswer);
    }

    juce::File getDesktopFolder() override { return desktopFolder; }
    juce::File getManualFile() override { return manual; }

    std::vector<juce::File> opened;
    std::vector<std::pair<juce::String, juce::File>> mails;
    bool mailReached = true;
    juce::File mailFolder, desktopFolder, manual, saveAnswer, saveInitialFile;
    juce::String saveTitle;
};

/** Feeds `seconds` of a -23 dBFS stereo sine through `processor` with `head` playing, measuring it. */
inline void measureTone (Audio::PluginProcessor& processor, TestPlayHead& head, double seconds)
{
    head.playing = true;
    processor.setPlayHead (&head);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.getEngine().getState().setProperty (Audio::EngineKeys::shouldMeasure, true, nullptr);

    const auto tone = sine (48000.0, seconds, 1000.0, -23.0);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (std::size_t done = 0; done + 512 <= tone.size(); done += 512)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, tone.data() + done, 512);
        processor.processBlock (buffer, midi);
        head.timeInSamples += 512;
    }
    processor.releaseResources();
}

/** A plain editor window's worth of host for one panel. */
struct PanelTestHost : juce::Component, PanelHost, OverlayManager::Host, CachedValuePool::Owner
{
    PanelTestHost()
    {
        ensureJuceStarted();
        setSize (900, 700);
        settings.init (uiTree, engine.getProfileManager(), *this);
    }

    ~PanelTestHost() override { overlays.closeAllOverlays(); }

    // PanelHost
    Processing::ProfileManager& getProfileManager() override { return engine.getProfileManager(); }
    Audio::RealtimeParameters::MeasurementState getMeasurementState() override { return state; }
    OverlayManager& getOverlayManager() override { return overlays; }
    juce::ValueTree getEngineState() override { return engine.getState(); }
    CachedValuePool& getSettings() override { return settings; }
    ColorThemeManager& getColorThemeManager() override { return themes; }
    Audio::IOManager& getIOManager() override { return engine.getIOManager(); }
    Audio::ConstantLogger& getConstantLogger() override { return logger != nullptr ? *logger : engine.getConstantLogger(); }
    Audio::ReportGenerator& getReportGenerator() override { return engine.getReportGenerator(); }
    juce::ApplicationCommandManager& getCommandManager() override { return commands; }
    juce::AudioDeviceManager* getDeviceManager() override { return deviceManager; }
    DesktopServices& getDesktop() override { return desktopOverride != nullptr ? *desktopOverride : desktop; }

    // OverlayManager::Host
    juce::Component& getOverlayTarget() override { return *this; }
    juce::Rectangle<int> getMainPanelBounds() override { return getLocalBounds(); }

    // CachedValuePool::Owner
    void showPanel (juce::CachedValue<bool>&) override {}
    void updateLayoutForVisiblePanels() override {}

    /** Feeds `seconds` of a -23 dBFS stereo sine through the processor, measuring it. */
    void measureTone (double seconds) { orvala::test::measureTone (processor, head, seconds); }

    /** The panel of the message dialog on screen, or null. */
    HideableDialogPanel* dialogPanel()
    {
        for (auto* container : getChildren())
            for (auto* child : container->getChildren())
                if (auto* panel = dynamic_cast<HideableDialogPanel*> (child))
                    if (dynamic_cast<Dialog::InternalDialog*> (panel->getContent()) != nullptr)
                        return panel;
        return nullptr;
    }

    /** The message dialog on screen, or null. */
    Dialog::InternalDialog* dialog()
    {
        auto* panel = dialogPanel();
        return panel != nullptr ? dynamic_cast<Dialog::InternalDialog*> (panel->getContent()) : nullptr;
    }

    /** "title: message" of the dialog on screen; empty without one. */
    juce::String dialogText()
    {
        auto* panel = dialogPanel();
        return panel != nullptr ? panel->getTitleLabel().getText() + ": " + dialog()->getMessage() : juce::String();
    }

    /** Clicks the dialog's button with this text; false when there is none. */
    bool answerDialog (const juce::String& text)
    {
        if (auto* d = dialog())
            for (int i = 0; i < d->getNumButtons(); ++i)
                if (d->getButton (i)->getButtonText() == text)
                {
                    d->getButton (i)->triggerClick();
                    pumpUntil ([&] { return dialog() == nullptr; });
                    return true;
                }
        return false;
    }

    Audio::PluginProcessor processor { false };
    Audio::Engine& engine = processor.getEngine();
    juce::ValueTree uiTree = engine.getState().getOrCreateChildWithName (Audio::EngineKeys::ui, nullptr);
    CachedValuePool settings;
    ColorThemeManager themes { { uiTree, ColorThemeManager::propertyKey } };
    juce::ApplicationCommandManager commands;
    OverlayManager overlays { *this };
    RecordingDesktop desktop;
    DesktopServices* desktopOverride = nullptr;
    TestPlayHead head;
    Audio::RealtimeParameters::MeasurementState state = Audio::RealtimeParameters::idle;
    juce::AudioDeviceManager* deviceManager = nullptr;
    std::unique_ptr<Audio::ConstantLogger> logger;
};

} // namespace orvala::test
