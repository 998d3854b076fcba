#pragma once

#include "panels/IOManagerListenerOnMessageThread.h"
#include "panels/PanelHost.h"
#include "ui/toolkit/Section.h"

#include <memory>

/** One measured (internal) channel on the AUDIO page: a combo box choosing the host channel that
    feeds it ("No Input" or one of the host's channel labels) and the channel's label, which the
    user edits with a single click. A layout section named after the channel index; it owns both
    controls. A changed source is applied after the layout confirmation while data exist
    ("Cancel" shows the current source again); an answer that comes after the strip is gone does
    nothing. Message thread. */
class ChannelStrip : public tulmar::Layout::Section,
                     public juce::Label::Listener,
                     public IOManagerListenerOnMessageThread
{
public:
    ChannelStrip (unsigned int channel, PanelHost& host);
    ~ChannelStrip() override;

    /** Shows the routing and the label of the channel as the channel configuration holds them. */
    virtual void refresh();

    /** Connects the chosen host channel (disconnecting the previous one); "No Input" only
        disconnects. */
    void applyRouting();

    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label*, juce::TextEditor& editor) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    juce::ComboBox& getComboBox() noexcept { return *comboBox; }
    juce::Label& getLabel() noexcept { return label; }
    unsigned int getChannel() const noexcept { return channel; }

    static constexpr int noInputId = 1000, firstExternalId = 1;
    static inline const juce::String noInputText { "No Input" };

private:
    void connectionChangedOnMessageThread() override { refresh(); }
    void sourceChosen();
    /** The key of the first connected routing entry that feeds this channel. */
    std::optional<std::uint64_t> findConnectedEntry() const;

    /** Keeps its text field open while the keyboard is with another window (a host that keeps
        it passes the keys on); another control taking the keyboard ends editing as usual (a
        label ends it on a change or loss it hears of while it has not got the keyboard). */
    struct ChannelLabel : juce::Label
    {
        void textEditorTextChanged (juce::TextEditor& field) override;
        void textEditorFocusLost (juce::TextEditor& field) override;
    };

    const unsigned int channel;
    std::unique_ptr<juce::ComboBox> comboBox;
    ChannelLabel label;
    PanelHost& host;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChannelStrip)
    JUCE_DECLARE_NON_COPYABLE (ChannelStrip)
};
