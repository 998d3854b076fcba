/*
 * Drives the plug-in editor through a real processor. A test opens an editor, changes something it
 * reacts to (a property of the UI tree, a published measurement value, the active profile or a
 * command), pumps the message loop and then checks layout, dialogs, captions or rendered pixels.
 * The UI tree keeps its properties when the editor is opened again, which is how stored bounds are
 * tested. Many reactions come later through messages, so those results are awaited with pumpUntil,
 * while the absence of a reaction is checked after a fixed wait.
 */
#include "EditorFixture.h"

#include "editor/ValueInScopedView.h"
#include "ui/history/TimeView.h"
#include "ui/views/BarMeterCollection.h"
#include "ui/views/SimpleNumericView.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "support/GuiTestSupport.h"
#include "ui/toolkit/ProductConstants.h"

#include <thread>

namespace
{
using namespace orvala::test;
using orvala::test::EditorFixture;
using orvala::test::pumpMessages;
using orvala::test::pumpUntil;

/** Setup and export panels with empty content. */
struct PlainPanels : Peer::PanelProvider
{
    // Each call hands over a new component that the caller owns, so the provider keeps nothing
    // between two openings of a panel.
    std::unique_ptr<juce::Component> createSetupPanel (Peer&) override { return std::make_unique<juce::Component> ("setup"); }
    std::unique_ptr<juce::Component> createExportPanel (Peer&) override { return std::make_unique<juce::Component> ("export"); }
};

struct Editor : EditorFixture
{
    // Looks up a section from the content root of the layout. It needs an open editor and a path
    // that matches, because the result is a reference.
    tulmar::Layout::Section& section (const juce::String& path)
    {
        auto* s = editor->getLayoutRoot().getContentRoot()->findSection (path, false);
        EXPECT_NE (s, nullptr) << path;
        return *s;
    }

    // The bounds are kept as the text "x y width height", for example "0 0 800 450".
    juce::String storedBounds() { return uiTree().getProperty (Peer::boundsKey).toString(); }

    // Only sets the id. The change is announced later from the message loop, so callers pump
    // messages before they look for its effect.
    void switchProfile (const juce::String& name)
    {
        processor->getEngine().getProfileManager().activeProfileId = name;
    }
};

TEST_F (Editor, OpensAtTheLayoutsMinimumOrTheStoredBounds)
{
    open();
    const auto minimum = editor->getLayoutRoot().getContentRoot()->getConstraints();
    EXPECT_EQ (editor->getWidth(), minimum.minWidth);
    EXPECT_EQ (editor->getHeight(), minimum.minHeight);
    EXPECT_EQ (storedBounds(), "0 0 " + juce::String (minimum.minWidth) + " " + juce::String (minimum.minHeight));

    // Larger than the minimum in both directions, so a restored size cannot be mistaken for the
    // default one.
    const auto width = minimum.minWidth + 200, height = minimum.minHeight + 100;
    uiTree().setProperty (Peer::boundsKey, "10 20 " + juce::String (width) + " " + juce::String (height), nullptr);
    open();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (10, 20, width, height));

    // The editor stands at 10, 20 and setSize leaves that position alone, yet the text expected
    // below starts with "0 0": a resize stores the new size with a zero position.
    editor->setSize (800, 450);
    EXPECT_EQ (storedBounds(), "0 0 800 450");

    // A damaged stored size does not make the editor vanish.
    uiTree().setProperty (Peer::boundsKey, "garbage", nullptr);
    open();
    EXPECT_EQ (editor->getWidth(), minimum.minWidth);
    EXPECT_EQ (editor->getHeight(), minimum.minHeight);
}

TEST_F (Editor, HidingPanelsShrinksTheWidthByTheirs)
{
    open();
    // The widths are copied while all panels show. A hidden panel's section has width 0, so they
    // could not be read later.
    const int all = editor->getWidth();
    const int history = section ("*/HistoryPanel").getArea().getWidth();
    const int truePeak = section ("*/TruePeakPanel").getArea().getWidth();
    const auto mainPanel = section ("*/MainPanel").getArea();
    ASSERT_GT (history, 0);
    ASSERT_GT (truePeak, 0);

    uiTree().setProperty (UIKeys::showHistoryView, false, nullptr);
    // The section is looked at only after the editor has shrunk, since the layout follows the
    // property through the message loop.
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == all - history; }));
    EXPECT_EQ (section ("*/HistoryPanel").getArea().getWidth(), 0);

    uiTree().setProperty (UIKeys::showTruePeakView, false, nullptr);
    // With both side panels hidden, the width left must be the one the main panel had at the
    // start: it neither grows nor shrinks to fill the space.
    ASSERT_TRUE (pumpUntil ([&] { return editor->getWidth() == mainPanel.getWidth(); }));

    uiTree().setProperty (UIKeys::showHistoryView, true, nullptr);
    uiTree().setProperty (UIKeys::showTruePeakView, true, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return editor->getWidth() == all; }));
}

TEST_F (Editor, DialogsArePlacedOverTheMainPanel)
{
    open();
    // The layout gives the main panel exactly the width its content needs.
    const auto bounds = editor->getMainPanelBounds();
    const auto area = section ("*/MainPanel").getArea();
    EXPECT_EQ (bounds.getPosition(), area.getPosition());
    EXPECT_EQ (bounds.getWidth(), area.getWidth());
    EXPECT_GT (bounds.getHeight(), 0);

    // An open panel follows the main panel as the editor is resized, in one step or many.
    PlainPanels panels;
    open (&panels);
    uiTree().setProperty (UIKeys::showSetup, true, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return dialogs().size() == 1; }));
    auto* panel = dialogs()[0];
    // Each growth is added to this size and not to the step before, so { 0, 0 } after { 300, 240 }
    // shrinks the editor again and the panel must follow inwards too.
    const auto start = editor->getBounds();
    for (const auto growth : { juce::Point<int> (164, 97), { 300, 240 }, { 0, 0 }, { 70, 0 }, { 0, 50 } })
    {
        editor->setSize (start.getWidth() + growth.x, start.getHeight() + growth.y);
        const auto mainPanel = section ("*/MainPanel").getArea();
        // No messages are pumped after setSize, so the panel has to be in its new place by the
        // time that call returns. Comparing the rectangles as text makes a failure print both.
        EXPECT_EQ (panel->getBounds().toString(), editor->getMainPanelBounds().toString()) << growth.toString();
        EXPECT_EQ (panel->getBounds().toString(), mainPanel.toString()) << growth.toString();
    }
}

TEST_F (Editor, ShowsEachNewErrorCodeOnce)
{
    open();
    const auto titles = [this] {
        juce::StringArray t;
        for (auto* d : dialogs())
            t.add (d->getTitleLabel().getText());
        return t;
    };
    // triggerClick only posts the click, so the dialogs close while messages are pumped at the
    // end. Without that wait the next step could still see the old dialog.
    const auto closeAll = [this] {
        for (auto* d : dialogs())
            if (auto* ok = find<juce::TextButton> (*d, "OK"))
                ok->triggerClick();
        pumpUntil ([this] { return dialogs().empty(); });
    };

    published().errorId.value.store (1);
    ASSERT_TRUE (pumpUntil ([&] { return titles() == juce::StringArray ("Attention"); }));
    closeAll();
    pumpMessages (100); // the code stays 1: nothing more
    EXPECT_TRUE (dialogs().empty());

    // A code that differs from the last one counts as new, and 2 has its own title.
    published().errorId.value.store (2);
    ASSERT_TRUE (pumpUntil ([&] { return titles() == juce::StringArray ("Error"); }));
    auto* ok = find<juce::TextButton> (*dialogs()[0], "OK");
    ASSERT_NE (ok, nullptr);
    // The Escape key must close the dialog just as the OK button does.
    EXPECT_TRUE (ok->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    closeAll();

    published().errorId.value.store (7);
    pumpMessages (100);
    EXPECT_TRUE (dialogs().empty()) << "unknown codes show nothing";

    // The constant log's failure has a code of its own: it and the 24-hour code are both shown,
    // the one after the other (a dialog is modal).
    published().errorId.value.store (1);
    // Both codes are set before any message is pumped, so they are pending together. Code 1 counts
    // as new again, because errorId has held 2 and 7 since it was last shown.
    published().constantLogErrorId.value.store (3);
    ASSERT_TRUE (pumpUntil ([&] { return titles() == juce::StringArray ("Attention"); }));
    closeAll();
    ASSERT_TRUE (pumpUntil ([&] { return titles() == juce::StringArray ("Error"); })) << titles().joinIntoString (", ");
}

TEST_F (Editor, TruePeakLightIsFaintUpToTheLimitAndLitAbove)
{
    open();
    auto* light = dynamic_cast<ValueInScopedView<float>*> (section ("*/TP-OVER").getComponent());
    ASSERT_NE (light, nullptr);
    const auto& profile = processor->getEngine().getProfileManager().getActiveProfile();
    const float limit = profile.getValue (ParameterIdentifiers::maxTruePeak()).value;
    // Without an enabled limit in the profile the checks below would have nothing to compare
    // against.
    ASSERT_TRUE (profile.isValueEnabled (ParameterIdentifiers::maxTruePeak()));
    const auto top = editor->getCachedValuePool().barMeterTruePeakColorDescription.get().colours.back();

    // Publishes a true peak, waits until the light holds exactly that value and returns the pixel
    // at 3, 3 of its rendering, which lies near the corner and so shows the background, not the
    // text. The exact comparison works because a float survives the way through a double
    // unchanged; -999 stands for no value yet.
    const auto centreColour = [&] (float truePeak) {
        published().overallMaxTruePeak.value.store (truePeak);
        pumpUntil ([&] { return (float) (double) light->getValue (ValueInScopedView<float>::reflectedValueID, -999.0) == truePeak; });
        const auto image = orvala::test::renderToPng (*light, juce::String (truePeak));
        return orvala::test::pixelAt (image, { 3, 3 });
    };
    // The limit itself still counts as in scope. The faint look is the top meter colour with alpha
    // 0x4c, which is 76 of 255 or about 30 %.
    EXPECT_TRUE (orvala::test::coloursClose (centreColour (limit), top.withAlpha ((juce::uint8) 0x4c)));
    EXPECT_TRUE (light->isInScope());
    // A step of 0.01 above the limit is enough to light it in the full colour.
    EXPECT_TRUE (orvala::test::coloursClose (centreColour (limit + 0.01f), top));
    EXPECT_FALSE (light->isInScope());

    // A colour theme relights it at once, with no new true peak to show.
    auto& colours = editor->getCachedValuePool().barMeterTruePeakColorDescription;
    // Index 3 is the fourth theme, hence the name "theme 4" of the rendering below.
    editor->getColorThemeManager().currentTheme = ColorThemeManager::getAvailableThemes()[3];
    ASSERT_TRUE (pumpUntil ([&] { return colours.get().colours.back() != top; }));
    const auto themed = colours.get().colours.back();
    // The new colour must differ clearly from the old one, or a light that was never repainted
    // would pass the next check.
    ASSERT_FALSE (orvala::test::coloursClose (themed, top, 40));
    EXPECT_TRUE (pumpUntil ([&] { return orvala::test::coloursClose (orvala::test::pixelAt (orvala::test::renderToPng (*light, "theme 4"), { 3, 3 }), themed); }));
}

TEST_F (Editor, ProfileSelectorIsDisabledWhileMeasuring)
{
    open();
    auto* box = dynamic_cast<juce::ComboBox*> (section ("*/Measuring Standard").getComponent());
    ASSERT_NE (box, nullptr);
    using S = Audio::RealtimeParameters;
    // Each step flips the expected state of the box: off, on, off, on. A box that ignored one
    // change would therefore be caught. Only measuring disables it; paused does not.
    for (auto state : { S::measuring, S::paused, S::measuring, S::idle })
    {
        published().measurementState.value.store (state);
        EXPECT_TRUE (pumpUntil ([&] { return box->isEnabled() == (state != S::measuring); })) << state;
    }
}

TEST_F (Editor, UnitButtonsTakeTheActiveProfilesUnits)
{
    // The profile was chosen, and announced, long before the editor opens (as in a host that
    // opens the window later): the captions are the profile's from the start.
    switchProfile ("ITU-R BS.1770-4");
    bool announced = false;
    Events::EventHook hook;
    processor->getEngine().getProfileManager().otherProfileActiveEvent.subscribe ([&] { announced = true; }, hook);
    // The announcement has to be over before the editor opens. Otherwise the editor could take its
    // captions from it, and the test would not show that they are read from the active profile.
    ASSERT_TRUE (pumpUntil ([&] { return announced; }));
    open();
    auto* fullScale = dynamic_cast<juce::Button*> (section ("*/Control/UnitSwitch/FS").getComponent());
    auto* relative = dynamic_cast<juce::Button*> (section ("*/Control/UnitSwitch/NonFS").getComponent());
    ASSERT_NE (fullScale, nullptr);
    ASSERT_NE (relative, nullptr);
    EXPECT_EQ (fullScale->getButtonText(), "LKFS");
    EXPECT_EQ (relative->getButtonText(), "LU");

    // The manager's 50 ms change listener, then its subscribers: slow on a loaded machine.
    const auto shows = [&] (const char* full, const char* rel) {
        return pumpUntil ([&] { return fullScale->getButtonText() == full && relative->getButtonText() == rel; });
    };
    // The two profiles differ only in the full-scale caption, LUFS against LKFS; the relative one
    // stays LU.
    switchProfile ("EBU R128 ('20)");
    EXPECT_TRUE (shows ("LUFS", "LU")) << fullScale->getButtonText();
    switchProfile ("ITU-R BS.1770-4");
    EXPECT_TRUE (shows ("LKFS", "LU")) << fullScale->getButtonText();
}

TEST_F (Editor, TheClockIsLightGrey)
{
    open();
    auto* clock = find<TimeView> (*editor, {});
    ASSERT_NE (clock, nullptr);
    EXPECT_EQ (clock->findColour (TimeView::textColourId), juce::Colours::lightgrey);
}

TEST_F (Editor, TheMaximumOfEveryLoudestChannelIsUnderlined)
{
    // A prepared stereo engine that measures nothing: the test writes the published maxima.
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    open();
    auto* truePeaks = dynamic_cast<BarMeterCollection*> (section ("*/TruePeakView").getComponent());
    ASSERT_NE (truePeaks, nullptr);
    // One slot per channel of the stereo engine; the loop below relies on CH0 and CH1 both being
    // there.
    ASSERT_EQ (truePeaks->getNumMeterSlots(), 2);
    std::vector<SimpleNumericView*> maxima;
    for (const auto* name : { "CH0", "CH1" })
    {
        auto* slot = dynamic_cast<BarMeterCollection::MeterSlotView*> (truePeaks->getLayoutRoot().getContentRoot()->findSection (juce::String ("*/") + name, false));
        ASSERT_NE (slot, nullptr) << name;
        // The first view of a slot is the number that shows the channel's maximum.
        maxima.push_back (dynamic_cast<SimpleNumericView*> (slot->getView (0)));
        ASSERT_NE (maxima.back(), nullptr) << name;
    }

    // A channel is underlined when its own maximum equals the overall one. So -3 and -6 with an
    // overall -3 underline the first, two channels at -2 underline both, and -4 and -5 with an
    // overall -1 underline neither.
    struct Case
    {
        float first, second, overall;
        bool firstUnderlined, secondUnderlined;
    };
    for (const auto& c : { Case { -3.0f, -6.0f, -3.0f, true, false }, Case { -6.0f, -2.5f, -2.5f, false, true },
                           Case { -2.0f, -2.0f, -2.0f, true, true }, Case { -4.0f, -5.0f, -1.0f, false, false } })
    {
        published().maxTruePeaks[0].value.store (c.first);
        published().maxTruePeaks[1].value.store (c.second);
        published().overallMaxTruePeak.value.store (c.overall);
        // The three values are stored one by one, so the view may briefly see a mixed set; the
        // wait lets it settle on the final one.
        EXPECT_TRUE (pumpUntil ([&] {
            return maxima[0]->isNumberUnderlined() == c.firstUnderlined && maxima[1]->isNumberUnderlined() == c.secondUnderlined;
        })) << c.first << " " << c.second << " of " << c.overall;
    }

    // The change reaches the screen at once: the underlined number is drawn with its line.
    published().maxTruePeaks[0].value.store (-1.0f);
    // The overall maximum was already -1.0 in the last case, so it is the first channel's rise
    // from -4.0 that brings the line.
    published().overallMaxTruePeak.value.store (-1.0f);
    auto& loudest = *maxima[0];
    ASSERT_TRUE (pumpUntil ([&] { return loudest.isNumberUnderlined() && loudest.getDisplayText (BaseNumericView::numberDisplayID) == "-1.0"; }));
    // The line lies 1.5 to 2.5 px below the digits: whatever its rows, each column of the two rows
    // it touches carries at least half of it.
    const auto number = loudest.getNumberPath().getBounds();
    const auto image = renderToPng (loudest);
    // Takes the last pixel of height above the path's bottom. With a bottom at 20.3 it spans 19.3
    // to 20.3; floor gives row 19, and the two rows 19 and 20 cover it.
    const juce::Rectangle<int> lineRows (juce::roundToInt (number.getX()), (int) std::floor (number.getBottom() - 1.0f),
                                         juce::roundToInt (number.getWidth()), 2);
    // The corner pixel serves as background. For a number 40 px wide, more than 32 pixels in the
    // two rows must differ from it.
    EXPECT_GT (countPixelsUnlike (image, lineRows, pixelAt (image, { 0, 0 }), 40), juce::roundToInt (number.getWidth() * 0.8f))
        << "a line under the whole number";
    processor->releaseResources();
}

TEST_F (Editor, AnOfflineProcessorsEditorHasNoLockToHostButton)
{
    for (const bool offline : { false, true })
    {
        // The editor works on the processor, so it must go before the assignment below destroys
        // the old one.
        editor.reset();
        processor = std::make_unique<Audio::PluginProcessor> (offline);
        open();
        auto& row = section ("*/Control/MeasureControl");
        juce::StringArray names;
        for (auto* child : row.getChildren())
            if (auto* c = child->getComponent())
                names.add (c->getName());
        // The comparison covers the order of the buttons as well as their names. Sections without
        // a component are left out.
        EXPECT_EQ (names, offline ? juce::StringArray ("MeasurementActivity", "ResetAll")
                                  : juce::StringArray ("MeasurementActivity", "SyncToHost", "ResetAll"));
    }
    editor.reset();
    processor = std::make_unique<Audio::PluginProcessor> (false); // for the probe's teardown
}

TEST_F (Editor, EditorsShareOneTooltipWindowWhateverOrderTheyClose)
{
    // Declared before the editors, so it is destroyed after the one that uses it, even if an
    // assertion ends the test early.
    Audio::PluginProcessor second (false);
    auto a = std::make_unique<Peer> (*processor);
    auto b = std::make_unique<Peer> (second);
    ASSERT_NE (a->getTooltipWindow(), nullptr);
    EXPECT_EQ (a->getTooltipWindow(), b->getTooltipWindow());
    // A SafePointer turns null when its component is deleted, which lets the test see when the
    // window goes.
    const juce::Component::SafePointer<juce::TooltipWindow> window (a->getTooltipWindow());
    // The window is no child of an editor, so closing one editor does not delete it with that
    // editor's children.
    EXPECT_EQ (window->getParentComponent(), nullptr);

    a.reset(); // the first one closes first
    // The second editor has kept the window alive, so a newcomer must get the same one, not a new
    // one.
    auto c = std::make_unique<Peer> (*processor);
    EXPECT_EQ (c->getTooltipWindow(), window.getComponent());
    b.reset();
    EXPECT_NE (window.getComponent(), nullptr);
    c.reset();
    EXPECT_EQ (window.getComponent(), nullptr) << "the last editor takes the window with it";
    pumpMessages (20);
}

TEST_F (Editor, ConnectionChangesFromOtherThreadsAreHandledOnTheMessageThreadWhileTheEditorLives)
{
    open();
    // Joining first makes sure that the call has returned before the editor is destroyed; only
    // what it posted is still waiting.
    std::thread ([this] { editor->connectionChanged(); }).join();
    editor.reset(); // closed before the posted call runs
    pumpMessages (50); // nothing happens, nothing crashes
    SUCCEED();
}

TEST_F (Editor, EachPanelFlagShowsAndHidesItsOwnPanel)
{
    PlainPanels panels;
    open (&panels);

    const auto shown = [&] {
        juce::StringArray titles;
        for (auto* d : dialogs())
            titles.add (d->getTitleLabel().getText());
        return titles;
    };
    // Runs the command at once, not through a message. The assertion leaves just this lambda, so a
    // failed press does not end the test.
    const auto press = [&] (juce::CommandID command) { ASSERT_TRUE (editor->getCommandManager().invokeDirectly (command, false)); };
    const auto flag = [&] (const juce::Identifier& key) { return (bool) uiTree().getProperty (key); };

    // The buttons and keys show and hide: one panel per flag, with the content of that flag; the
    // setup and export panels may be open together.
    struct Step
    {
        juce::CommandID command;
        juce::StringArray panels;
    };
    using juce::StringArray;
    // The titles are compared in the order the panels were opened. Setup closed and opened again
    // while export stays open therefore comes last: "EXPORT", "SETUP".
    for (const auto& step : { Step { CommandIDs::toggleSetup, StringArray ("SETUP") }, Step { CommandIDs::toggleSetup, StringArray() },
                              Step { CommandIDs::toggleSetup, StringArray ("SETUP") },
                              Step { CommandIDs::toggleExport, StringArray ("SETUP", "EXPORT") },
                              Step { CommandIDs::toggleSetup, StringArray ("EXPORT") },
                              Step { CommandIDs::toggleSetup, StringArray ("EXPORT", "SETUP") },
                              Step { CommandIDs::toggleExport, StringArray ("SETUP") } })
    {
        press (step.command);
        EXPECT_TRUE (pumpUntil ([&] { return shown() == step.panels; })) << step.panels.joinIntoString (",") << " / " << shown().joinIntoString (",");
    }
    // Every property is announced again when the editor shows: still one panel.
    uiTree().sendPropertyChangeMessage (UIKeys::showSetup);
    // The expected state already holds here, so pumpUntil would return at once and prove nothing.
    // All waiting messages must run before the check.
    orvala::test::drainMessages();
    EXPECT_EQ (shown(), StringArray ("SETUP"));

    // Closing a panel from its button clears its flag; the next press opens it again, once.
    press (CommandIDs::toggleExport);
    ASSERT_TRUE (pumpUntil ([&] { return shown() == StringArray ("SETUP", "EXPORT"); }));
    // The export panel was opened last, so it is the one at the back of the list.
    dialogs().back()->requestClose();
    EXPECT_TRUE (pumpUntil ([&] { return ! flag (UIKeys::showReportMenu) && shown() == StringArray ("SETUP"); }));
    EXPECT_TRUE (flag (UIKeys::showSetup));
    press (CommandIDs::toggleExport);
    EXPECT_TRUE (pumpUntil ([&] { return shown() == StringArray ("SETUP", "EXPORT"); }));

    // A panel that cannot be shown (a modal dialog is up) leaves its switch off.
    press (CommandIDs::toggleSetup);
    press (CommandIDs::toggleExport);
    ASSERT_TRUE (pumpUntil ([&] { return shown().isEmpty(); }));
    // Both panels are closed by now, so the flags start out off and the modal dialog is the only
    // one open.
    editor->getOverlayManager().showDialog (createHideableDialogPanel ("About", std::make_unique<juce::Component>()), true);
    press (CommandIDs::toggleSetup);
    EXPECT_TRUE (pumpUntil ([&] { return ! flag (UIKeys::showSetup); }));
    EXPECT_EQ (shown(), StringArray ("About"));

    // Without a panel to open, the switch goes off again.
    EditorFixture::open();
    // Setting a property to the value it already has sends no notification, so the flag is cleared
    // first to make the next line a real change.
    uiTree().setProperty (UIKeys::showReportMenu, false, nullptr);
    uiTree().setProperty (UIKeys::showReportMenu, true, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return ! flag (UIKeys::showReportMenu); }));
}

} // namespace
