/*
 * Checks message dialogs, the panel with a header that holds them, and the pulsing progress
 * overlay. Small helpers build a dialog with a chosen number of options and reach the content
 * inside its panel; the tests then size these and compare pixel geometry, colours or rendered
 * images. A click works in two steps, with the option's action at once and the panel's close event
 * on a later turn of the message loop, so the click tests pump the loop before they look for the
 * close.
 */
#include "ui/toolkit/Dialog.h"
#include "ui/toolkit/InternalDialog.h"
#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/ProgressOverlay.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;

namespace
{
Dialog::Config configWith (int numOptions, std::string message = "Changing the profile will reset the complete measurement.")
{
    Dialog::Config config { "Warning", std::move (message), {} };
    // The options carry no action and leave the flag that binds Escape off. With numOptions at 0
    // the list stays empty.
    for (int i = 0; i < numOptions; ++i)
        config.options.push_back ({ "Option " + std::to_string (i), {}, false });
    return config;
}

Dialog::InternalDialog& contentOf (HideableDialogPanel& panel)
{
    // Precondition: the panel's content is an InternalDialog, as createUIDialog makes it. For
    // other content the cast gives null, which must not be dereferenced.
    return *dynamic_cast<Dialog::InternalDialog*> (panel.getContent());
}
} // namespace

TEST (Dialog, ButtonRowGeometry)
{
    ScopedLatoLookAndFeel lato;

    // Three options in 500 px: a row of min(480, 300) px ending 10 px from the right edge.
    auto panel = Dialog::createUIDialog (configWith (3));
    auto& dialog = contentOf (*panel);
    dialog.setSize (500, 300);
    const int textHeight = dialog.getTextArea().getHeight();
    EXPECT_GT (textHeight, 0);
    for (int i = 0; i < 3; ++i)
    {
        const auto b = dialog.getButton (i)->getBounds();
        // Three widths and two gaps of 10 px share the 300 px row: (300 - 20) / 3 = 93 after
        // rounding down. The row starts at 500 - 10 - 300 = 190, and each button begins 93 + 10 =
        // 103 px after the last.
        EXPECT_EQ (b.getX(), 190 + 103 * i) << i;
        EXPECT_EQ (b.getWidth(), 93) << i;
        // The text area starts at y = 32, and the buttons follow 10 px below its end.
        EXPECT_EQ (b.getY(), textHeight + 42);
        EXPECT_EQ (b.getHeight(), 30);
    }
    // Rounding costs one pixel: 190 + 2 * 103 + 93 = 489, not 490.
    EXPECT_EQ (dialog.getButton (2)->getRight(), 489);
    EXPECT_EQ (dialog.getTextArea(), juce::Rectangle<int> (10, 32, 480, textHeight));

    // An empty message has no text height; the buttons sit at y = 42.
    auto empty = Dialog::createUIDialog (configWith (2, ""));
    contentOf (*empty).setSize (400, 200);
    EXPECT_EQ (contentOf (*empty).getTextArea().getHeight(), 0);
    EXPECT_EQ (contentOf (*empty).getButton (0)->getY(), 42);

    // A very short dialog gives buttons of height 0.
    contentOf (*empty).setSize (400, 52);
    // With the buttons at y = 42 only 10 px are left below, and the height must stop at 0 instead
    // of turning negative.
    EXPECT_EQ (contentOf (*empty).getButton (0)->getHeight(), 0);

    // No options: no buttons.
    auto none = Dialog::createUIDialog (configWith (0));
    contentOf (*none).setSize (400, 200);
    EXPECT_EQ (contentOf (*none).getNumButtons(), 0);
}

TEST (Dialog, TextHeightComesFromTheLaidOutMessage)
{
    ScopedLatoLookAndFeel lato;
    auto panel = Dialog::createUIDialog (configWith (1, "Short"));
    auto& dialog = contentOf (*panel);
    dialog.setSize (500, 300);
    const auto lineHeight = Dialog::InternalDialog::getMessageFont().getHeight();
    // One line of height H gives H + 2H.
    EXPECT_NEAR (dialog.getTextArea().getHeight(), 3.0f * lineHeight, 2.0f);

    // Two unbroken runs of 60 characters with a single space between them, so the message has a
    // natural place to wrap and should need more height than "Short".
    auto longer = Dialog::createUIDialog (configWith (1, std::string (60, 'x') + " " + std::string (60, 'y')));
    contentOf (*longer).setSize (500, 300);
    EXPECT_GT (contentOf (*longer).getTextArea().getHeight(), dialog.getTextArea().getHeight());
}

TEST (Dialog, AnOptionRunsItsActionAtOnceAndClosesOnTheNextTurn)
{
    std::vector<std::string> log;
    Dialog::Config config { "Warning", "Sure?",
                            { { "OK", [&] { log.push_back ("ok"); }, false },
                              { "Cancel", [&] { log.push_back ("cancel"); }, true },
                              { "Nothing", {}, false } } };
    auto panel = Dialog::createUIDialog (config);
    panel->closeRequested.subscribe (Events::EventSubscription<> ([&] { log.push_back ("close"); }));
    auto& dialog = contentOf (*panel);

    // Escape follows the last field of the option, which is false for OK and true for Cancel.
    EXPECT_FALSE (dialog.getButton (0)->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.getButton (1)->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (dialog.getButton (0)->getName(), "OK");
    EXPECT_EQ (dialog.getButton (1)->getButtonText(), "Cancel");

    // Calling onClick directly runs the handler inside this call, whereas triggerClick would post
    // the click to the message loop. The log can therefore be checked on the next line, before the
    // close has had a turn.
    dialog.getButton (0)->onClick();
    EXPECT_EQ (log, (std::vector<std::string> { "ok" }));
    // The first answer stands: Cancel's action must not run, so "cancel" never enters the log.
    dialog.getButton (1)->onClick(); // a second answer before the dialog has gone
    // Waits for two or more entries, so that surplus ones reach the exact comparison below instead
    // of running into a timeout.
    EXPECT_TRUE (pumpUntil ([&] { return log.size() >= 2; }));
    EXPECT_EQ (log, (std::vector<std::string> { "ok", "close" }));

    // The close event runs once, however often the close button is clicked.
    panel->requestClose();
    panel->requestClose();
    // That nothing more happens cannot be awaited with a condition, so the loop gets some time in
    // which a repeated close would show up.
    pumpMessages (20);
    EXPECT_EQ (log, (std::vector<std::string> { "ok", "close" }));
}

TEST (Dialog, AnOptionWithoutActionOnlyCloses)
{
    int closes = 0;
    auto panel = Dialog::createUIDialog (configWith (1));
    panel->closeRequested.subscribe (Events::EventSubscription<> ([&] { ++closes; }));
    contentOf (*panel).getButton (0)->onClick();
    EXPECT_TRUE (pumpUntil ([&] { return closes == 1; }));
}

TEST (Dialog, AnActionThatDeletesTheDialogEndsTheClick)
{
    // Declared before the config because the action captures it by reference; it is filled only
    // after the dialog has been built from that config.
    std::unique_ptr<HideableDialogPanel> panel;
    Dialog::Config config { "Warning", "Sure?", { { "OK", [&] { panel.reset(); }, false } } };
    panel = Dialog::createUIDialog (config);
    // The action destroys the panel, and with it the button whose click is still being handled.
    // The click code must not touch either of them once the action returns.
    contentOf (*panel).getButton (0)->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return panel == nullptr; }));
}

TEST (Dialog, ButtonsShowTheLookAndFeelsColoursSwapped)
{
    juce::LookAndFeel_V4 laf;
    laf.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    laf.setColour (juce::TextButton::buttonOnColourId, juce::Colours::green);
    laf.setColour (juce::TextButton::textColourOffId, juce::Colours::blue);
    laf.setColour (juce::TextButton::textColourOnId, juce::Colours::yellow);
    juce::Component parent;
    parent.setLookAndFeel (&laf);

    auto panel = Dialog::createUIDialog (configWith (1));
    // The panel is built outside this parent, so the button can meet the look-and-feel's colours
    // only from here on.
    parent.addAndMakeVisible (*panel);
    auto* b = contentOf (*panel).getButton (0);
    EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colours::green);
    EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), juce::Colours::red);
    EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colours::yellow);
    EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId), juce::Colours::blue);
    // The panel leaves the parent and the parent drops the look-and-feel before the locals are
    // destroyed, so nothing still refers to laf when it goes.
    parent.removeChildComponent (panel.get());
    parent.setLookAndFeel (nullptr);
}

TEST (HideableDialogPanel, HeaderGeometry)
{
    ScopedLatoLookAndFeel lato;
    // The icon's side is the rounded ascent of the title font, so the expected positions follow
    // the font rather than fixed numbers.
    const int icon = juce::roundToInt (HideableDialogPanel::getTitleFont().getAscent());

    auto panel = createHideableDialogPanel ("SETUP", std::make_unique<juce::Component>());
    panel->setSize (400, 300);
    EXPECT_TRUE (panel->getCloseButton().isVisible());
    // The icon is centred in a 44 px square at the right end of the header. An icon of 16 px, for
    // example, would sit at x = 356 + 14 = 370 and y = 14.
    EXPECT_EQ (panel->getCloseButton().getBounds(), juce::Rectangle<int> (400 - 44 + (44 - icon) / 2, (44 - icon) / 2, icon, icon));
    EXPECT_EQ (panel->getTitleLabel().getBounds(), juce::Rectangle<int> (0, 0, 356, 44));
    EXPECT_EQ (panel->getContent()->getBounds(), juce::Rectangle<int> (0, 44, 400, 256));
    EXPECT_EQ (panel->getTitleLabel().getText(), "SETUP");

    // Narrower than the header: the square shrinks to the width and the title gets none.
    panel->setSize (30, 300);
    // The square takes all 30 px of the width, which leaves 30 - 30 = 0 for the title.
    EXPECT_EQ (panel->getTitleLabel().getWidth(), 0);
    EXPECT_EQ (panel->getCloseButton().getX(), (30 - icon) / 2);

    // A message dialog shows the warning sign instead of a close button.
    auto dialog = Dialog::createUIDialog (configWith (2));
    dialog->setSize (500, 300);
    EXPECT_FALSE (dialog->getCloseButton().isVisible());
    ASSERT_NE (dialog->getHeaderComponent(), nullptr);
    EXPECT_EQ (dialog->getHeaderComponent()->getName(), "Icon");
    EXPECT_EQ (dialog->getHeaderComponent()->getWidth(), icon);

    const auto image = renderToPng (*dialog);
    EXPECT_TRUE (pixelIs (image, { 2, 2 }, Palette::background));
    EXPECT_TRUE (pixelIs (image, { 250, 44 + 5 }, Palette::dialogBackground));
    // The sign's ink sits inside the header square, in the text colour.
    const auto sign = dialog->getHeaderComponent()->getBounds();
    // Demands ink on more than a sixth of the icon's square, so a sign that is missing or drawn in
    // another colour fails.
    EXPECT_GT (countPixels (image, sign, Palette::dialogText, 24), icon * icon / 6);
    // The title starts near the left edge and ends where the font says.
    const auto title = boundsOfPixelsUnlike (image, { 0, 0, 400, 44 }, Palette::background, 24);
    // The searched strip ends at x = 400, short of the header square that begins at 500 - 44 =
    // 456, so the sign cannot widen the measured title.
    EXPECT_NEAR (title.getWidth(), HideableDialogPanel::getTitleFont().getStringWidthFloat ("Warning"), 4.0f);
}

TEST (ProgressOverlay, PulsesOnceEvery800Milliseconds)
{
    // The values fit 255 * |sin (pi * ms / 800)|. At 200 ms that is 255 * 0.7071 = 180.3, hence
    // 180; 1200 ms is half a period into the second pulse and gives the peak again.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 200, 180 }, { 400, 255 }, { 600, 180 }, { 800, 0 }, { 1200, 255 } };
    for (const auto& [ms, alpha] : cases)
        EXPECT_EQ (ProgressOverlay::getPulseAlpha (ms), alpha) << ms;

    ProgressOverlay overlay;
    overlay.setSize (300, 200);
    // A 120 px square centred in 300 x 200: (300 - 120) / 2 = 90 and (200 - 120) / 2 = 40.
    EXPECT_EQ (overlay.getEmblemArea(), juce::Rectangle<int> (90, 40, 120, 120));
    EXPECT_TRUE (overlay.isOpaque());
    const auto image = render (overlay);
    EXPECT_TRUE (pixelIs (image, { 5, 5 }, Palette::dialogBackground));
}
