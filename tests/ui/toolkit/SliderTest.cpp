#include "ui/toolkit/ProductConstants.h"
#include "ui/toolkit/Slider.h"

#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace orvala::test;
using tulmar::Slider;

namespace
{
/** A slider whose track leaves 20 px on each side for labels, as a labelled slider does. */
struct LabelledSlider : Slider
{
    juce::Rectangle<int> getSliderArea() override { return getLocalBounds().reduced (20, 0); }
};

/** Offers a text field over the whole slider for typing. */
struct TypingLookAndFeel : juce::LookAndFeel_V4, Slider::LookAndFeelMethods
{
    void drawSlider (juce::Graphics&, Slider&) override {}
    std::unique_ptr<juce::TextEditor> createThumbValueEditor (Slider& slider, int) override
    {
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setBounds (slider.getLocalBounds());
        return editor;
    }
};

juce::MouseEvent eventAt (juce::Component& c, int x, juce::Point<int> downAt = { -1, -1 }, int clicks = 1)
{
    if (downAt.x < 0)
        downAt = { x, 5 };
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float> ((float) x, 5.0f),
                             juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downAt.toFloat(), now,
                             clicks, false);
}

std::vector<float> valuesOf (const Slider& s)
{
    std::vector<float> v;
    for (int i = 0; i < s.getNumThumbs(); ++i)
        v.push_back (s.getThumbValue (i));
    return v;
}

void setThumbs (Slider& s, std::initializer_list<float> values)
{
    s.setNumThumbs ((int) values.size());
    int i = 0;
    for (auto v : values)
        s.getThumb (i++)->setValue (v);
}
} // namespace

TEST (Slider, NearestThumbTies)
{
    Slider s;
    s.setBounds (0, 0, 100, 10);
    struct Case
    {
        std::initializer_list<float> thumbs;
        int x;
        int expected;
    };
    const Case cases[] = {
        { { 0.25f, 0.75f }, 50, 0 }, // equally near: the one left of the mouse
        { { 0.25f, 0.75f }, 51, 1 },
        { { 0.5f, 0.5f }, 60, 1 },   // coincident, left of the mouse: the last
        { { 0.5f, 0.5f }, 40, 0 },   // coincident, right of the mouse: the first
        { { 0.1f, 0.2f, 0.9f }, 0, 0 },
        { { 0.1f, 0.2f, 0.9f }, 100, 2 },
    };
    for (const auto& c : cases)
    {
        setThumbs (s, c.thumbs);
        EXPECT_EQ (s.getNearestThumbIndex (eventAt (s, c.x)), std::optional<int> (c.expected)) << c.x;
    }
    s.setNumThumbs (0);
    EXPECT_EQ (s.getNearestThumbIndex (eventAt (s, 50)), std::nullopt);
}

TEST (Slider, ThumbsStayBetweenTheirNeighbours)
{
    Slider s;
    s.setNumThumbs (4);
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 0.25f, 0.5f, 0.75f, 1.0f }));

    setThumbs (s, { 0.3f, 0.6f });
    s.setThumbValue (0, 0.9f);
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 0.6f, 0.6f }));
    s.setThumbValue (1, 1.5f);
    s.setThumbValue (0, -2.0f);
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 0.0f, 1.0f }));
    s.setThumbValue (7, 0.5f); // no such thumb
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 0.0f, 1.0f }));

    s.valueFilter = [] (float v) { return std::round (v * 10.0f) / 10.0f; };
    s.setThumbValue (0, 0.44f);
    EXPECT_FLOAT_EQ (s.getThumbValue (0), 0.4f);

    // Without clamping, the others are pushed so that they keep their order; numbers may leave the range.
    s.valueFilter = nullptr;
    s.clampThumbsToNeighbours = false;
    setThumbs (s, { 0.2f, 0.4f, 0.6f, 0.8f });
    s.setThumbValue (2, 0.3f); // moving down pushes the next ones but the last
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 0.2f, 0.4f, 0.3f, 0.8f }));
    s.setThumbValue (1, 0.1f);
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 0.2f, 0.1f, 0.3f, 0.8f }));
    s.setThumbValue (1, 1.2f); // moving up pushes the earlier ones
    EXPECT_EQ (valuesOf (s), (std::vector<float> { 0.2f, 1.2f, 0.3f, 0.8f }));
}

TEST (Slider, AcceptedThumbText)
{
    const std::pair<const char*, const char*> cases[] = {
        { "12345", "123" }, { "-7.25", "-7.2" }, { "1-2", "12" }, { ".5", ".5" }, { "abc", "" },
        { "-.5", "-.5" },   { "3.", "3." },      { "-", "-" },    { "12.3.4", "12.3" },
    };
    for (const auto& [typed, accepted] : cases)
        EXPECT_EQ (Slider::toAcceptedThumbText (typed), accepted) << typed;
}

TEST (Slider, ThumbsReferringToSourcesKeepNotifying)
{
    // Thumbs bound one after another: adding the second must not cut the first from its source.
    juce::Value lower (0.2), upper (0.8);
    Slider s;
    s.addThumb().referTo (lower);
    s.addThumb().referTo (upper);
    int changes = 0;
    s.onValueChange = [&] { ++changes; };

    lower = 0.3;
    EXPECT_TRUE (pumpUntil ([&] { return changes > 0; }));
    EXPECT_FLOAT_EQ (s.getThumbValue (0), 0.3f);

    s.setThumbValue (1, 0.7f);
    EXPECT_DOUBLE_EQ ((double) upper.getValue(), (double) 0.7f);
}

TEST (Slider, MouseMovesTheNearestThumb)
{
    LabelledSlider s;
    s.setBounds (0, 0, 140, 10); // track from x 20 to 120
    setThumbs (s, { 0.25f, 0.75f });

    s.mouseDown (eventAt (s, 40));
    s.mouseUp (eventAt (s, 40));
    EXPECT_FLOAT_EQ (s.getThumbValue (0), 0.2f);

    // A press beside the track without sideways movement changes nothing ...
    s.mouseDown (eventAt (s, 130, { 130, 5 }));
    s.mouseUp (eventAt (s, 130, { 130, 5 }));
    EXPECT_FLOAT_EQ (s.getThumbValue (1), 0.75f);

    // ... but dragging from there does.
    s.mouseDown (eventAt (s, 130, { 130, 5 }));
    s.mouseDrag (eventAt (s, 110, { 130, 5 }));
    s.mouseUp (eventAt (s, 110, { 130, 5 }));
    EXPECT_FLOAT_EQ (s.getThumbValue (1), 0.9f);
}

TEST (Slider, DoubleClickBesideTheTrackOpensATextField)
{
    TypingLookAndFeel laf;
    juce::Component window;
    LabelledSlider s;
    window.setSize (200, 40);
    window.addAndMakeVisible (s);
    s.setLookAndFeel (&laf);
    s.setBounds (0, 0, 140, 10);
    setThumbs (s, { 0.25f, 0.75f });

    s.mouseDoubleClick (eventAt (s, 60, {}, 2)); // on the track
    EXPECT_EQ (s.getThumbValueEditor(), nullptr);

    s.mouseDoubleClick (eventAt (s, 130, {}, 2)); // on the right label: the second thumb
    auto* field = s.getThumbValueEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getParentComponent(), &s);
    EXPECT_EQ (field->getText(), "0.8"); // one decimal, as its box shows it

    // Every change is rewritten into the accepted form (JUCE reports text changes a moment later).
    field->setText ("abc", true);
    EXPECT_TRUE (pumpUntil ([&] { return field->getText().isEmpty(); }));
    field->setText ("-12.345", true);
    EXPECT_TRUE (pumpUntil ([&] { return field->getText() == "-12.3"; }));

    // Return on an empty field sets 0, which the neighbour rule then raises to the first thumb.
    field->setText ("", true);
    field->onReturnKey();
    EXPECT_EQ (s.getThumbValueEditor(), nullptr);
    EXPECT_FLOAT_EQ (s.getThumbValue (1), 0.25f);

    // Escape keeps the value.
    s.mouseDoubleClick (eventAt (s, 5, {}, 2));
    ASSERT_NE (s.getThumbValueEditor(), nullptr);
    s.getThumbValueEditor()->setText ("0.1", true);
    s.getThumbValueEditor()->onEscapeKey();
    EXPECT_EQ (s.getThumbValueEditor(), nullptr);
    EXPECT_FLOAT_EQ (s.getThumbValue (0), 0.25f);
    pumpMessages (10);
    s.setLookAndFeel (nullptr);

    // Without the interface nothing opens.
    s.mouseDoubleClick (eventAt (s, 130, {}, 2));
    EXPECT_EQ (s.getThumbValueEditor(), nullptr);
}

TEST (Slider, TheFieldOpensWithTheShownNumberAndReturnKeepsIt)
{
    TypingLookAndFeel laf;
    LabelledSlider s;
    s.setLookAndFeel (&laf);
    s.setBounds (0, 0, 140, 10);
    s.setRange (-10.0f, 0.0f);
    s.valueSuffix = " dB";

    // Each a float whose text in full has more digits than the box shows.
    for (const float value : { -1.3f, -0.1f, -9.7f })
    {
        SCOPED_TRACE (value);
        setThumbs (s, { value });
        s.mouseDoubleClick (eventAt (s, 130, {}, 2)); // on the right label
        auto* field = s.getThumbValueEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), juce::String (value, 1));
        EXPECT_EQ (Slider::toAcceptedThumbText (field->getText()), field->getText());
        pumpMessages (20); // the text-change notice arrives: nothing to rewrite
        EXPECT_EQ (field->getText(), juce::String (value, 1));
        field->onReturnKey();
        EXPECT_FLOAT_EQ (s.getThumbValue (0), value);
        pumpMessages (10);
    }
    s.setLookAndFeel (nullptr);
}

TEST (Slider, DisabledParentMakesItIgnoreTheMouse)
{
    ScopedLatoLookAndFeel lato;
    juce::Component window;
    Slider s;
    window.setSize (220, 40);
    window.addAndMakeVisible (s);
    s.setBounds (10, 10, 200, 20);
    setThumbs (s, { 0.25f, 0.5f, 0.75f });
    ScopedDesktopWindow onScreen (window);
    MouseDriver mouse (window);

    window.setEnabled (false);
    EXPECT_FALSE (s.hitTest (5, 5));
    mouse.click ({ 10 + 10, 20 });
    EXPECT_FLOAT_EQ (s.getThumbValue (0), 0.25f);

    window.setEnabled (true);
    mouse.click ({ 10 + 10, 20 });
    EXPECT_FLOAT_EQ (s.getThumbValue (0), 0.05f);

    // The default drawing: a dot at each thumb on the track.
    const auto image = renderToPng (window);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (pixelIs (image, { 10 + juce::roundToInt (200 * s.getThumbValue (i)), 20 }, Palette::panelTextBright, 16)) << i;
}

//==============================================================================
// Typing into the field inside a host's window. The window system's focus moves between the
// host's windows and the plug-in's; what JUCE then does is played here on a real window through
// its peer: handleFocusLoss and handleFocusGain are JUCE's answers to the window losing and
// getting back the focus, handleKeyPress its way of passing on every key the window receives.
namespace
{
/** A window with a slider whose right label opens a field on the second thumb (at -24 of -59 to
    -5), and a button that takes the keyboard on a click. */
struct HostedSlider
{
    HostedSlider()
    {
        root.setSize (200, 60);
        root.addAndMakeVisible (slider);
        root.addAndMakeVisible (button);
        slider.setLookAndFeel (&laf);
        slider.setBounds (0, 0, 140, 20);
        slider.setRange (-59.0f, -5.0f);
        setThumbs (slider, { -25.0f, -24.0f });
        button.setBounds (0, 30, 60, 20);
    }

    ~HostedSlider() { slider.setLookAndFeel (nullptr); }

    juce::TextEditor* openField()
    {
        slider.mouseDoubleClick (eventAt (slider, 130, {}, 2));
        return slider.getThumbValueEditor();
    }

    TypingLookAndFeel laf;
    juce::Component root;
    LabelledSlider slider;
    juce::TextButton button { "other" };
};
} // namespace

TEST (Slider, TheFieldGetsTheKeysWhenItsWindowGetsTheFocusBackLate)
{
    HostedSlider w;
    ScopedDesktopWindow onScreen (w.root);
    auto& peer = onScreen.getPeer();
    ASSERT_TRUE (pumpUntil ([&] { w.button.grabKeyboardFocus(); return w.button.hasKeyboardFocus (false); }, 30000));

    // A click: the window manager focuses the host's top-level window, the plug-in's window takes
    // the focus back for the field a double-click opens, and hears of its own gain only then.
    peer.handleFocusLoss();
    auto* field = w.openField();
    ASSERT_NE (field, nullptr);
    peer.handleFocusGain(); // hands the keyboard to the button, which had it before
    ASSERT_TRUE (pumpUntil ([&] { return field->hasKeyboardFocus (false); }, 30000));

    typeIntoWindow (peer, "-23.5");
    EXPECT_TRUE (pumpUntil ([&] { return w.slider.getThumbValueEditor() == nullptr; }));
    EXPECT_FLOAT_EQ (w.slider.getThumbValue (1), -23.5f);
}

TEST (Slider, TheFieldTakesTheKeysAHostPassesOnAndClosesWhenAnotherControlTakesThem)
{
    HostedSlider w;
    ScopedDesktopWindow onScreen (w.root);
    auto& peer = onScreen.getPeer();
    auto* field = w.openField();
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { field->grabKeyboardFocus(); return field->hasKeyboardFocus (false); }, 30000));

    // The host keeps the keyboard to itself (Ardour's "grab keyboard"): the window loses the
    // focus at once, and the host passes the keys on to it.
    peer.handleFocusLoss();
    ASSERT_TRUE (drainMessages());
    ASSERT_EQ (w.slider.getThumbValueEditor(), field) << "the field stays while the keyboard is with another window";
    typeIntoWindow (peer, "-23.5");
    EXPECT_TRUE (pumpUntil ([&] { return w.slider.getThumbValueEditor() == nullptr; }));
    EXPECT_FLOAT_EQ (w.slider.getThumbValue (1), -23.5f);

    // Another control taking the keyboard closes the field, and the keyboard stays there.
    field = w.openField();
    ASSERT_NE (field, nullptr);
    field->setText ("-30", true);
    w.button.grabKeyboardFocus();
    EXPECT_TRUE (pumpUntil ([&] { return w.slider.getThumbValueEditor() == nullptr; }));
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (w.button.hasKeyboardFocus (false));
    EXPECT_FLOAT_EQ (w.slider.getThumbValue (1), -23.5f);
}
