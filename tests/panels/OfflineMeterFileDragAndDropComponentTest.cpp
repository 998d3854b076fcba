// The drop zone: which drags arm it, what a drop hands on, and clicks on it and its icons.

#include "panels/OfflineMeterFileDragAndDropComponent.h"
#include "support/AudioFileWriting.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"
#include "support/ScratchFolder.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using orvala::test::ScratchFolder;

// Holds a 100 by 60 zone with its icons. The zone owns the icons; the raw pointers are kept so
// that tests can tell by identity which one is showing.
struct Zone
{
    Zone (bool withDropIcon = true)
    {
        orvala::test::ensureJuceStarted();
        zone.setSize (100, 60);
        auto idleIcon = std::make_unique<juce::Component> ("idle");
        // Taken before the move below, which leaves the unique_ptr empty.
        idle = idleIcon.get();
        zone.setIdleIcon (std::move (idleIcon), juce::RelativeRectangle ("10, 10, parent.width - 10, parent.height - 10"));
        if (withDropIcon)
        {
            auto dropIcon = std::make_unique<juce::Component> ("drop");
            drop = dropIcon.get();
            zone.setDropIcon (std::move (dropIcon),
                              juce::RelativeRectangle ("parent.width * 0.2, parent.height * 0.2, parent.width * 0.8, parent.height * 0.8"));
        }
    }

    /** The icon shown, or null. */
    juce::Component* shown() const { return zone.getNumChildComponents() == 1 ? zone.getChildComponent (0) : nullptr; }

    OfflineMeterFileDragAndDropComponent zone;
    juce::Component* idle = nullptr;
    // Stays null when the zone is built without a drop icon.
    juce::Component* drop = nullptr;
};

TEST (OfflineMeterFileDragAndDropComponent, ArmsForExactlyOneAudioOrSessionFile)
{
    Zone z;
    ScratchFolder scratch;
    // The names mislead on purpose: WAV data is called .aif, a session .txt and plain words .wav.
    // Acceptance therefore has to come from the content and not from the extension.
    const auto wav = scratch.get().getChildFile ("take.aif");
    juce::WavAudioFormat format;
    orvala::test::writeAudioFile (format, wav, { std::vector<float> (480, 0.1f) }, 48000.0, 16);
    const auto session = scratch.get().getChildFile ("notes.txt");
    ASSERT_TRUE (session.replaceWithText ("fileHeader and then anything"));
    const auto text = scratch.get().getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("words"));
    // Opening a pipe for reading blocks until something writes to it, so a zone that tried to read
    // this one would hang the test.
    const auto pipe = scratch.get().getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (z.shown(), z.idle);
    const struct
    {
        juce::StringArray files;
        bool accepted;
    } drags[] = {
        { { wav.getFullPathName() }, true },
        { { session.getFullPathName() }, true },
        { { wav.getFullPathName(), session.getFullPathName() }, false },
        { { text.getFullPathName() }, false },
        { { pipe.getFullPathName() }, false },
        { { scratch.get().getFullPathName() }, false },
        { { "relative/take.wav" }, false },
        { {}, false },
    };
    // The question itself arms or disarms the zone. No drag exit is sent between the entries, so
    // the refused third entry must also undo what the accepted second one left behind.
    for (const auto& d : drags)
    {
        EXPECT_EQ (z.zone.isInterestedInFileDrag (d.files), d.accepted) << d.files.joinIntoString (", ");
        EXPECT_EQ (z.zone.isArmed(), d.accepted);
        EXPECT_EQ (z.shown(), d.accepted ? z.drop : z.idle);
    }

    // The drop icon sits in the middle 60 % of the zone, and stays there when the zone grows.
    z.zone.isInterestedInFileDrag ({ wav.getFullPathName() });
    // 20 % of 100 by 60 is (20, 12) and 80 % is (80, 48), which makes 60 by 36.
    EXPECT_EQ (z.drop->getBounds(), juce::Rectangle<int> (20, 12, 60, 36));
    z.zone.setSize (200, 100);
    EXPECT_EQ (z.drop->getBounds(), juce::Rectangle<int> (40, 20, 120, 60));

    z.zone.fileDragExit ({ wav.getFullPathName() });
    EXPECT_EQ (z.shown(), z.idle);
    // The idle icon was not a child while the zone grew, yet it returns fitted to the new size:
    // 200 - 20 by 100 - 20.
    EXPECT_EQ (z.idle->getBounds(), juce::Rectangle<int> (10, 10, 180, 80));
}

TEST (OfflineMeterFileDragAndDropComponent, WithoutADropIconAnAcceptedDragShowsNothing)
{
    Zone z (false);
    ScratchFolder scratch;
    const auto session = scratch.get().getChildFile ("s.orvala");
    ASSERT_TRUE (session.replaceWithText ("fileHeader"));
    EXPECT_TRUE (z.zone.isInterestedInFileDrag ({ session.getFullPathName() }));
    // Counted directly, because shown() returns null for several children as well as for none.
    EXPECT_EQ (z.zone.getNumChildComponents(), 0);
    z.zone.fileDragExit ({});
    EXPECT_EQ (z.shown(), z.idle);
}

TEST (OfflineMeterFileDragAndDropComponent, ADropShowsTheIdleIconThenHandsOnTheFirstFile)
{
    Zone z;
    ScratchFolder scratch;
    const auto session = scratch.get().getChildFile ("s.orvala");
    ASSERT_TRUE (session.replaceWithText ("fileHeader"));

    juce::File dropped;
    bool idleWhenHandedOn = false;
    z.zone.onFileDropped = [&] (const juce::File& f)
    {
        dropped = f;
        // Sampled inside the callback, since the order is the point: the zone must be back to idle
        // before the file is handed on.
        idleWhenHandedOn = z.shown() == z.idle && ! z.zone.isArmed();
    };
    // Arms the zone first; otherwise the idle icon would be showing anyway and the check would
    // prove nothing.
    ASSERT_TRUE (z.zone.isInterestedInFileDrag ({ session.getFullPathName() }));
    z.zone.filesDropped ({ session.getFullPathName() }, 5, 5);
    EXPECT_EQ (dropped, session);
    EXPECT_TRUE (idleWhenHandedOn);

    z.zone.onFileDropped = nullptr;
    z.zone.filesDropped ({ session.getFullPathName() }, 5, 5); // nothing to hand it to
    EXPECT_EQ (z.shown(), z.idle);
}

TEST (OfflineMeterFileDragAndDropComponent, AClickOnTheZoneOrAnIconRunsOnClickOnce)
{
    Zone z;
    // At this size the idle icon spans x 10 to 190 and y 10 to 110, so (100, 60) hits it while (3,
    // 3) and (4, 100) fall on the bare margin.
    z.zone.setSize (200, 120);
    // Declared after the zone, so the window goes away before the component it shows.
    orvala::test::ScopedDesktopWindow window (z.zone);
    orvala::test::MouseDriver mouse (z.zone);

    int clicks = 0;
    mouse.click ({ 3, 3 }); // no callback set: nothing happens
    z.zone.onClick = [&] { ++clicks; };
    mouse.click ({ 100, 60 }); // on the idle icon
    EXPECT_EQ (clicks, 1);
    mouse.click ({ 4, 100 }); // beside it, on the zone
    EXPECT_EQ (clicks, 2);
    // The right button counts as a click too, and press and release together add just one.
    mouse.press ({ 100, 60 }, juce::ModifierKeys::rightButtonModifier);
    mouse.release();
    EXPECT_EQ (clicks, 3);
}

} // namespace
