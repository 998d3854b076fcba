/*
 * Shows one measured channel's source and label, and writes the user's changes back to the channel
 * configuration. `refresh` carries the configuration into the controls without notifications, so
 * showing a state is never mistaken for an edit. A chosen source goes the other way, through
 * `sourceChosen` and the confirmation to `applyRouting`, while an edited label is written at once.
 * Both directions find the current link with `findConnectedEntry`.
 */
#include "panels/ChannelStrip.h"

#include "editor/styles/PanelLookAndFeel.h"
#include "panels/MeasurementConfirmation.h"
#include "panels/PanelLayout.h"
#include "panels/SetupPanelFactory.h"
#include "ui/toolkit/TypingFocusKeeper.h"

ChannelStrip::ChannelStrip (unsigned int ch, PanelHost& h)
    : Section (juce::String (ch)), IOManagerListenerOnMessageThread (h.getIOManager()), channel (ch),
      comboBox (PanelLayout::createComboBox()), host (h)
{
    const int u = getDefaultRowHeight();
    setArranger (PanelLayout::arranger (tulmar::Layout::BasicArranger::Direction::horizontal, u / 2));
    setHeight (u);

    // Passed by reference, unlike the controls the AUDIO page releases into its sections: the
    // strip's `unique_ptr` stays the owner of the box.
    auto* boxSection = addSection (*comboBox);
    boxSection->setWidth (100);
    boxSection->setHeight (20);

    label.setEditable (true, false, false);
    Styles::Panel::Components::Label::applyTo (label);
    label.setJustificationType (juce::Justification::centred);
    label.addListener (this);
    addSection (label)->setHeight (20);

    comboBox->onChange = [this] { sourceChosen(); };
    refresh();
}

ChannelStrip::~ChannelStrip()
{
    label.removeListener (this);
    comboBox->onChange = nullptr;
}

void ChannelStrip::editorShown (juce::Label*, juce::TextEditor& editor)
{
    tulmar::TypingFocusKeeper::attachTo (editor);
}

void ChannelStrip::ChannelLabel::textEditorTextChanged (juce::TextEditor& field)
{
    // The base class would end editing whenever the label lacks the keyboard, so it is asked only
    // once another control has really taken it.
    if (tulmar::TypingFocusKeeper::anotherControlHasTheKeyboard (field))
        juce::Label::textEditorTextChanged (field);
}

void ChannelStrip::ChannelLabel::textEditorFocusLost (juce::TextEditor& field)
{
    // Goes through the override above, so that a lost focus and a changed text pass the same test.
    textEditorTextChanged (field);
}

std::optional<std::uint64_t> ChannelStrip::findConnectedEntry() const
{
    // A key holds the host channel above bit 16 and the measured channel in the low 16 bits:
    // 0x30002 means host channel 3 feeds channel 2. Entries stored as false are disconnected and
    // skipped.
    for (const auto& [key, connected] : ioManager.getIOMap())
        if (connected && (key & 0xffff) == channel)
            return key;
    return std::nullopt;
}

void ChannelStrip::refresh()
{
    const auto& external = ioManager.getExternalLabels();
    comboBox->clear (juce::dontSendNotification);
    comboBox->addItem (noInputText, noInputId);
    for (int i = 0; i < external.size(); ++i)
        comboBox->addItem (external[i], firstExternalId + i);

    if (const auto key = findConnectedEntry())
    {
        const auto source = (int) (*key >> 16);
        // A link to a host channel without a label leaves the box blank instead of claiming "No
        // Input". A blank box has id 0, which `applyRouting` ignores, so the link stays.
        if (source < external.size())
            comboBox->setSelectedId (firstExternalId + source, juce::dontSendNotification);
        else
            comboBox->setText ({}, juce::dontSendNotification);
    }
    else
    {
        comboBox->setSelectedId (noInputId, juce::dontSendNotification);
    }

    label.setText (ioManager.getInternalLabels()[(int) channel], juce::dontSendNotification);
}

void ChannelStrip::applyRouting()
{
    const int k = comboBox->getSelectedId();
    if (k <= 0)
        return;
    // The old link goes first and silently, so moving from source 0 to source 3 asks for one
    // notification, with the new link. It also keeps `findConnectedEntry`, which stops at the
    // first match, from finding the old source again.
    if (const auto key = findConnectedEntry())
        ioManager.setMapEntry (*key >> 16, channel, false, juce::dontSendNotification);
    if (k >= firstExternalId && k < noInputId)
        ioManager.setMapEntry ((std::uint64_t) (k - firstExternalId), channel, true, juce::sendNotification);
}

void ChannelStrip::sourceChosen()
{
    // The answer may come after a rebuild has deleted this strip, hence the weak reference. On
    // "Cancel" the box already shows the new choice, so `refresh` has to put the old one back.
    const juce::WeakReference<ChannelStrip> self (this);
    MeasurementConfirmation::confirmIfMeasured (
        host, MeasurementConfirmation::layoutMessage,
        [self] {
            if (self != nullptr)
                self->applyRouting();
        },
        [self] {
            if (self != nullptr)
                self->refresh();
        });
}

void ChannelStrip::labelTextChanged (juce::Label* changed)
{
    if (changed == &label)
        ioManager.setChannelLabel ((int) channel, label.getText());
}
