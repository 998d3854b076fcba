/*
 * Checks how times and time ranges convert to and from juce::var, how ranges are computed, and how
 * a time line and its position manager behave over several blocks. The time line pulls its data: a
 * test sets or advances a position, calls update on the time line, and then reads the current time
 * and the range gathered so far. A source has to be attached first, either directly with setSource
 * or through the manager's setActivePosition. The manager owns the registered positions, so the
 * tests keep raw pointers to drive them after handing them over.
 */
#include "engine/HostTimePosition.h"
#include "engine/ProcessedSamplesTimePosition.h"
#include "engine/SystemTimePosition.h"
#include "engine/TimeLine.h"
#include "engine/base/TimeLineKeys.h"
#include "engine/TimeLinePositionManager.h"

#include <gtest/gtest.h>

using Audio::Time;
using Audio::TimeRange;

namespace
{
// Sample counts are passed in as juce::int64 where a 64-bit element is wanted, because a plain
// literal such as 1 becomes an int element.
juce::var array (std::initializer_list<juce::var> elements) { return juce::var (juce::Array<juce::var> (elements)); }

/** A position whose time the test sets directly. */
class ScriptedPosition : public Audio::AbstractTimeLinePosition
{
public:
    // Empty stands for a block in which the source has no position, which differs from a time of
    // zero.
    std::optional<Time> time;
    // Lets a test see that resetting the time line reaches its source.
    int resets = 0;

    int save (juce::ValueTree) override { return 0; }
    int restore (const juce::ValueTree&, juce::NotificationType) override { return 0; }
    std::optional<Time> getPosition() const override { return time; }
    void advance (std::int64_t) override {}
    void rewind (std::int64_t) override {}
    void reset() override { ++resets; }
    void update (double, const std::optional<juce::AudioPlayHead::PositionInfo>&) override {}
};
} // namespace

// A time is stored as a pair of sample count and rate. Anything that is not such a pair reads as
// the zero time instead of failing.
TEST (TimeVarForm, ConvertsBothWaysAndRejectsOtherShapes)
{
    const auto v = juce::VariantConverter<Time>::toVar ({ 48000, 48000.0 });
    ASSERT_TRUE (v.isArray());
    ASSERT_EQ (v.size(), 2);
    EXPECT_EQ (static_cast<juce::int64> (v[0]), 48000);
    // The cast above would also succeed for an int or a double, so the stored type is checked
    // separately. A 32-bit count would overflow after about 12 hours at 48 kHz.
    EXPECT_TRUE (v[0].isInt64());
    EXPECT_TRUE (v[1].isDouble());
    EXPECT_EQ (static_cast<double> (v[1]), 48000.0);

    EXPECT_EQ (juce::VariantConverter<Time>::fromVar (v), Time (48000, 48000.0));
    // An array of the wrong length is rejected as a whole; its first two elements are not taken as
    // a time.
    EXPECT_EQ (juce::VariantConverter<Time>::fromVar (array ({ 1, 2, 3 })), Time (0, 0.0));
    EXPECT_EQ (juce::VariantConverter<Time>::fromVar (juce::var ("text")), Time (0, 0.0));
}

TEST (TimeRangeVarForm, OrdersEndsAndRejectsInvalidRates)
{
    // The ends are stored as 96000 then 0, and reading exchanges them, so the result runs from 0
    // to 96000.
    const auto reversed = array ({ array ({ juce::int64 (96000), 48000.0 }), array ({ juce::int64 (0), 48000.0 }) });
    EXPECT_EQ (juce::VariantConverter<TimeRange>::fromVar (reversed), TimeRange ({ 0, 48000.0 }, { 96000, 48000.0 }));

    // One end with rate 0 discards the whole range, including the valid end at 10 samples.
    const auto invalidRate = array ({ array ({ juce::int64 (0), 0.0 }), array ({ juce::int64 (10), 48000.0 }) });
    EXPECT_EQ (juce::VariantConverter<TimeRange>::fromVar (invalidRate), TimeRange());

    const TimeRange range { { 5, 44100.0 }, { 10, 44100.0 } };
    EXPECT_EQ (juce::VariantConverter<TimeRange>::fromVar (juce::VariantConverter<TimeRange>::toVar (range)), range);
}

TEST (TimeRange, CentredOnAndEnclosingRange)
{
    // The length is kept and split around the centre: 1000 samples give 5000 - 500 = 4500 and 5000
    // + 500 = 5500.
    EXPECT_EQ (TimeRange::centredOn ({ { 0, 48000.0 }, { 1000, 48000.0 } }, 5000, 48000.0),
               TimeRange ({ 4500, 48000.0 }, { 5500, 48000.0 }));
    // Half of 1000 samples at 48 kHz is 500, which is 1000 at 96 kHz.
    EXPECT_EQ (TimeRange::centredOn ({ { 0, 48000.0 }, { 1000, 48000.0 } }, 5000, 96000.0),
               TimeRange ({ 4000, 96000.0 }, { 6000, 96000.0 }));

    // An empty list has no enclosing range, so the result must be tested before it is
    // dereferenced.
    EXPECT_FALSE (TimeRange::getEnclosingRange ({}).has_value());
    const auto enclosing = TimeRange::getEnclosingRange ({ { { 10, 1.0 }, { 20, 1.0 } }, { { 30, 1.0 }, { 40, 1.0 } } });
    ASSERT_TRUE (enclosing.has_value());
    EXPECT_EQ (*enclosing, TimeRange ({ 10, 1.0 }, { 40, 1.0 }));
    // The order of the input matters. The expected ends are the start of the first entry, 30, and
    // the end of the last entry, 5, put in ascending order; they are not the smallest and largest
    // values, 0 and 40.
    EXPECT_EQ (*TimeRange::getEnclosingRange ({ { { 30, 1.0 }, { 40, 1.0 } }, { { 0, 1.0 }, { 5, 1.0 } } }),
               TimeRange ({ 5, 1.0 }, { 30, 1.0 }));
}

TEST (TimeLine, GrowsTheRangeAndRestartsItOnARateChange)
{
    Audio::TimeLine timeLine;
    ScriptedPosition position;
    timeLine.setSource (&position);

    // The last value lies inside the range already covered, so it moves the current time to 150
    // but leaves the range at 100 to 200.
    for (auto samples : { 100, 200, 150 })
    {
        position.time = Time (samples, 48000.0);
        timeLine.update();
    }

    ASSERT_TRUE (timeLine.getRange().has_value());
    EXPECT_EQ (*timeLine.getRange(), TimeRange ({ 100, 48000.0 }, { 200, 48000.0 }));
    EXPECT_EQ (*timeLine.getCurrentTime(), Time (150, 48000.0));

    position.time = Time (50, 48000.0); // a jump backwards extends the start
    timeLine.update();
    EXPECT_EQ (*timeLine.getRange(), TimeRange ({ 50, 48000.0 }, { 200, 48000.0 }));

    // Sample counts at different rates cannot share one range, so the old one is dropped and the
    // new range starts and ends at 300.
    position.time = Time (300, 44100.0);
    timeLine.update();
    EXPECT_EQ (*timeLine.getRange(), TimeRange ({ 300, 44100.0 }, { 300, 44100.0 }));
}

TEST (TimeLine, ABlockWithoutPositionClearsTheTimeButTheRangeContinues)
{
    Audio::TimeLine timeLine;
    ScriptedPosition position;
    timeLine.setSource (&position);

    position.time = Time (100, 48000.0);
    timeLine.update();
    position.time = Time (200, 48000.0);
    timeLine.update();

    // Both getters turn empty here, yet the range is kept internally: the next valid time, 400,
    // extends it from the old start at 100.
    position.time.reset();
    timeLine.update();
    EXPECT_FALSE (timeLine.getCurrentTime().has_value());
    EXPECT_FALSE (timeLine.getRange().has_value());

    position.time = Time (400, 48000.0);
    timeLine.update();
    EXPECT_EQ (*timeLine.getRange(), TimeRange ({ 100, 48000.0 }, { 400, 48000.0 }));
}

// Unlike a block without a position, a reset forgets the gathered range for good.
TEST (TimeLine, ResetRestartsTheRangeAndResetsTheSource)
{
    Audio::TimeLine timeLine;
    ScriptedPosition position;
    timeLine.setSource (&position);
    position.time = Time (100, 48000.0);
    timeLine.update();
    position.time = Time (900, 48000.0);
    timeLine.update();

    timeLine.reset();
    EXPECT_EQ (position.resets, 1);
    EXPECT_FALSE (timeLine.getCurrentTime().has_value());
    EXPECT_FALSE (timeLine.getRange().has_value());

    // Had the old range survived, the result would run from 100 to 5000. A single point at 5000
    // shows that the start was dropped too.
    position.time = Time (5000, 48000.0);
    timeLine.update();
    EXPECT_EQ (*timeLine.getRange(), TimeRange ({ 5000, 48000.0 }, { 5000, 48000.0 }));
}

TEST (TimeLine, SaveAndRestore)
{
    Audio::TimeLine fresh;
    juce::ValueTree empty ("TimeLine");
    // A return value of 1 means there was nothing to save, and the tree stays untouched; 0 means
    // success.
    EXPECT_EQ (fresh.save (empty), 1);
    EXPECT_EQ (empty.getNumProperties(), 0);

    Audio::TimeLine timeLine;
    ScriptedPosition position;
    timeLine.setSource (&position);
    position.time = Time (100, 48000.0);
    timeLine.update();
    position.time = Time (700, 48000.0);
    timeLine.update();

    juce::ValueTree tree ("TimeLine");
    ASSERT_EQ (timeLine.save (tree), 0);

    Audio::TimeLine restored;
    // A tree without the properties is reported with 1, the counterpart of saving a fresh time
    // line.
    EXPECT_EQ (restored.restore (juce::ValueTree ("TimeLine"), juce::dontSendNotification), 1);
    // This time line has no source and is not updated, so the time and the range below can come
    // from the tree alone.
    ASSERT_EQ (restored.restore (tree, juce::dontSendNotification), 0);
    EXPECT_EQ (*restored.getCurrentTime(), Time (700, 48000.0));
    EXPECT_EQ (*restored.getRange(), TimeRange ({ 100, 48000.0 }, { 700, 48000.0 }));

    // A time line that restores under its source continues the restored range.
    Audio::TimeLine continued;
    // The new source knows nothing of earlier times. The start at 100 therefore comes from the
    // tree, and the update at 800 extends the restored end of 700.
    ScriptedPosition next;
    continued.setSource (&next);
    ASSERT_EQ (continued.restore (tree, juce::dontSendNotification), 0);
    next.time = Time (800, 48000.0);
    continued.update();
    EXPECT_EQ (*continued.getRange(), TimeRange ({ 100, 48000.0 }, { 800, 48000.0 }));
}

TEST (TimeLinePositionManager, SelectsTheActivePosition)
{
    Audio::TimeLine timeLine;
    Audio::TimeLinePositionManager manager (timeLine);

    auto host = std::make_unique<Audio::HostTimePosition>();
    auto counter = std::make_unique<Audio::ProcessedSamplesTimePosition>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards. It
    // stays usable while the manager keeps the position.
    auto* counterPointer = counter.get();
    manager.addPosition (Audio::TimeLineKeys::hostTime, std::move (host));
    manager.addPosition (Audio::TimeLineKeys::processedSampleCounter, std::move (counter));

    // An active identifier can be present while the time line still has no source;
    // setActivePosition is what connects the two.
    EXPECT_EQ (*manager.getActivePositionIdentifier(), Audio::TimeLineKeys::hostTime);
    EXPECT_EQ (timeLine.getSource(), nullptr); // registering does not select

    manager.setActivePosition (Audio::TimeLineKeys::processedSampleCounter);
    EXPECT_EQ (timeLine.getSource(), counterPointer);

    // The counter starts at rate 0, so it needs this update to learn the rate before the time line
    // reads it. The time line first looks after 512 samples, which makes the range start at 512
    // rather than 0.
    counterPointer->update (48000.0, std::nullopt);
    counterPointer->advance (512);
    timeLine.update();
    counterPointer->advance (512);
    timeLine.update();
    ASSERT_TRUE (timeLine.getRange().has_value());

    // Selecting the active position again changes nothing.
    manager.setActivePosition (Audio::TimeLineKeys::processedSampleCounter);
    EXPECT_EQ (*timeLine.getRange(), TimeRange ({ 512, 48000.0 }, { 1024, 48000.0 }));

    // The same holds for the wall clock: selecting "systemTime" again keeps its start.
    auto system = std::make_unique<Audio::SystemTimePosition>();
    auto* systemPointer = system.get();
    manager.addPosition (Audio::TimeLineKeys::systemTime, std::move (system));
    manager.setActivePosition (Audio::TimeLineKeys::systemTime);
    EXPECT_EQ (timeLine.getSource(), systemPointer);
    systemPointer->update (48000.0, std::nullopt);
    timeLine.update();
    // The wall clock gives a different start on each run, so the range is remembered and compared
    // with itself instead of with fixed numbers.
    const auto systemRange = timeLine.getRange();
    ASSERT_TRUE (systemRange.has_value());
    manager.setActivePosition (Audio::TimeLineKeys::systemTime);
    EXPECT_EQ (timeLine.getRange(), systemRange);
    EXPECT_EQ (timeLine.getCurrentTime(), systemPointer->getPosition());

    // An unknown identifier leaves the time line without a source; update then does nothing.
    manager.setActivePosition (juce::Identifier ("unknown"));
    EXPECT_EQ (timeLine.getSource(), nullptr);
    timeLine.update();
    EXPECT_FALSE (timeLine.getCurrentTime().has_value());
}

TEST (TimeLinePositionManager, SaveAndRestoreThePositions)
{
    Audio::TimeLine timeLine;
    Audio::TimeLinePositionManager manager (timeLine);
    auto counter = std::make_unique<Audio::ProcessedSamplesTimePosition>();
    auto* counterPointer = counter.get();
    manager.addPosition (Audio::TimeLineKeys::processedSampleCounter, std::move (counter));
    manager.addPosition (Audio::TimeLineKeys::hostTime, std::make_unique<Audio::HostTimePosition>());
    manager.setActivePosition (Audio::TimeLineKeys::hostTime);
    // The counter advances although hostTime is the active position, which shows that saving
    // covers inactive positions as well.
    counterPointer->advance (1234);

    juce::ValueTree tree ("Positions");
    ASSERT_EQ (manager.save (tree), 0);
    EXPECT_EQ (tree.getProperty (Audio::TimeLineKeys::activePositionIdentifier).toString(), "hostTime");
    // Each position writes into its own child tree, named after the identifier it was registered
    // with.
    EXPECT_EQ (static_cast<juce::int64> (tree.getChildWithName (Audio::TimeLineKeys::processedSampleCounter)
                                              .getProperty (Audio::TimeLineKeys::sampleCounter)),
               1234);

    Audio::TimeLine otherTimeLine;
    Audio::TimeLinePositionManager other (otherTimeLine);
    auto otherCounter = std::make_unique<Audio::ProcessedSamplesTimePosition>();
    auto* otherCounterPointer = otherCounter.get();
    // Only the counter is registered here. Restoring still succeeds and takes over hostTime as the
    // active identifier, although this manager has no position of that name.
    other.addPosition (Audio::TimeLineKeys::processedSampleCounter, std::move (otherCounter));
    ASSERT_EQ (other.restore (tree, juce::dontSendNotification), 0);
    EXPECT_EQ (*other.getActivePositionIdentifier(), Audio::TimeLineKeys::hostTime);
    EXPECT_EQ (otherTimeLine.getSource(), nullptr); // restoring does not select
    // The state is restored into the registered object itself, so a pointer taken before the
    // restore sees the count.
    EXPECT_EQ (otherCounterPointer->getPosition()->samples, 1234);
}
