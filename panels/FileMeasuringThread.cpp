/*
 * Measures a dropped audio file, or reopens a session, on a thread of its own. The file's kind
 * decides the path: audio is fed block by block through the processor, a session is restored into
 * it, and both paths end by writing the compliance summary. What the window shows is kept in one
 * FileInfo, changed through update and read as a copy, both under infoLock. Preparing, restoring
 * and summarising hold the message manager's lock, while the feeding runs without it so that the
 * interface stays responsive.
 */
#include "panels/FileMeasuringThread.h"

#include "engine/base/FailureReport.h"
#include "engine/files/AudioFileSource.h"
#include "engine/offline/FileFeeder.h"
#include "engine/offline/FileKind.h"
#include "engine/offline/SessionFile.h"
#include "profiles/DialogAwareChecker.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr const char* measuringThreadName = "FileMeterComponent";
} // namespace

FileMeasuringThread::FileMeasuringThread (Audio::PluginProcessor& p, const juce::File& file, Listener& l)
    : juce::Thread (measuringThreadName), processor (p), listener (l)
{
    // Needs no lock, because the thread has not been started yet.
    info.file = file;
}

FileMeasuringThread::~FileMeasuringThread()
{
    // The thread uses the members and the listener, so it has to end before any of them is
    // destroyed.
    stop();
}

void FileMeasuringThread::stop()
{
    signalThreadShouldExit();
    // Never killed: the thread looks at the signal before every block and gives up waiting for
    // the message manager's lock when signalled.
    waitForThreadToExit (-1);
}

FileInfo FileMeasuringThread::getInfo() const
{
    const juce::ScopedLock lock (infoLock);
    return info;
}

void FileMeasuringThread::update (const std::function<void (FileInfo&)>& change)
{
    // The change runs with infoLock held, so it should be short. It must not wait for the message
    // manager's lock either: the message thread may itself be waiting for infoLock in getInfo, and
    // the two would block each other.
    const juce::ScopedLock lock (infoLock);
    change (info);
}

//==================================================================================================
void FileMeasuringThread::run()
{
    // An exception must not leave the thread function. Catching it here keeps the range, progress
    // and summary reached so far, and only the error is added.
    try
    {
        switch (Audio::classifyFile (getInfo().file))
        {
            case Audio::FileKind::audio: measureAudio(); break;
            case Audio::FileKind::session: measureSession(); break;
            case Audio::FileKind::unsupported:
                update ([] (FileInfo& i) { i.error = "The file cannot be read, or it is neither an audio file nor a session."; });
                break;
        }
    }
    catch (...)
    {
        Audio::reportFailure ("the measuring of a dropped file");
        update ([] (FileInfo& i) { i.error = "The measurement failed; what was measured is shown."; });
    }
    // Reached on every path, also after a stop, and called on the measuring thread, so the
    // listener must still exist and accept calls from there.
    listener.repaintRequested();
}

void FileMeasuringThread::measureAudio()
{
    const auto file = getInfo().file;
    juce::String error;
    const auto source = Audio::AudioFileSource::open (file, error);
    if (source == nullptr)
    {
        update ([&error] (FileInfo& i) { i.error = "The file cannot be measured: " + error + "."; });
        return;
    }

    const auto rate = source->getSampleRate();
    // Asks the source for its length at each call instead of keeping it, since the length can
    // change while the file is read.
    const auto fileRange = [&source, rate]
    {
        return Audio::TimeRange { { 0, rate }, { source->getLengthInSamples(), rate } };
    };
    // Published before the feeder is prepared, so that the window has length and layout even if
    // the preparation is then refused.
    update ([&] (FileInfo& i) {
        i.progress = 0.0f;
        i.range = fileRange();
        i.layout = source->getChannelLayout();
        i.summary = {};
    });

    Audio::FileFeeder feeder (processor, *source);
    juce::String refusal, summary;
    {
        // The lock is not gained when the thread is told to stop, and the measurement then ends
        // without an error. The block closes before the feeding starts, otherwise the message
        // thread would be held for the whole file.
        const juce::MessageManagerLock lock (this);
        if (! lock.lockWasGained())
            return;
        refusal = feeder.prepare();
        if (refusal.isEmpty())
            summary = complianceSummary (processor.getEngine(), 0.0f);
    }
    if (refusal.isNotEmpty())
    {
        update ([&refusal] (FileInfo& i) { i.error = "The file cannot be measured: " + refusal + "."; });
        return;
    }
    update ([&summary] (FileInfo& i) { i.summary = summary; });

    auto lastRepaintMs = juce::Time::getMillisecondCounter();
    // Cleared by the first block, whichever half of the later condition applies, so the whole file
    // is shown once and after that only upon a re-initialisation.
    bool firstBlock = true;
    const auto outcome = feeder.feed ([this] { return threadShouldExit(); },
                                      [&] (const Audio::FileFeeder::Block& block)
                                      {
                                          // With a length of 1000 and blocks of 512, the second
                                          // block ends at 1024 and gives 1.024. An empty file
                                          // counts as finished, which also avoids dividing by
                                          // zero.
                                          const float progress = block.fileLength > 0 ? (float) block.end / (float) block.fileLength : 1.0f;
                                          update ([progress] (FileInfo& i) { i.progress = progress; });
                                          // The history shows the whole file from the first block on, and
                                          // again after the processor re-initialised its measurement.
                                          if (std::exchange (firstBlock, false) || block.reinitialisationWasPending)
                                              listener.wholeFileShouldBeShown (fileRange());

                                          const auto now = juce::Time::getMillisecondCounter();
                                          // The unsigned difference stays right when the
                                          // millisecond counter wraps: from 4294967290 to 5 it
                                          // gives 11.
                                          if (now - lastRepaintMs >= (juce::uint32) repaintIntervalMs)
                                          {
                                              listener.repaintRequested();
                                              lastRepaintMs = now;
                                          }
                                      });
    // A stopped measurement keeps the summary that names just the profile, and its notes are not
    // filled in.
    if (outcome == Audio::FileFeeder::Outcome::stopped)
        return;

    update ([&] (FileInfo& i) {
        i.range = fileRange(); // a damaged stream may have turned out shorter
        i.notes = source->getProblems();
        if (outcome == Audio::FileFeeder::Outcome::timeLimitReached)
            i.notes.add ("the measurement stopped at its 24-hour limit; the rest of the file was not measured");
    });
    widenScaleToFit();
    // Uses the progress left by the last block, so a measurement cut off by the time limit before
    // the end of the file still lists no values.
    writeSummary();
}

void FileMeasuringThread::measureSession()
{
    juce::String error;
    const auto content = Audio::SessionFile::read (getInfo().file, error);
    if (! content)
    {
        update ([&error] (FileInfo& i) { i.error = error; });
        return;
    }

    juce::String refusal;
    {
        const juce::MessageManagerLock lock (this);
        if (! lock.lockWasGained())
            return;
        refusal = Audio::SessionFile::restore (processor, *content);
    }
    if (refusal.isNotEmpty())
    {
        update ([&refusal] (FileInfo& i) { i.error = refusal; });
        return;
    }

    const auto rate = content->sampleRate;
    const auto measured = processor.getEngine().getMeasuredRange();
    update ([&] (FileInfo& i) {
        i.layout = Audio::SessionFile::layoutOf (*content);
        // Without a measured range the span is empty but keeps the session's rate, so the length
        // (":000") and the rate can still be shown.
        i.range = measured ? *measured : Audio::TimeRange { { 0, rate }, { 0, rate } };
        // Must be set before writeSummary, which lists the values only from a progress of 1 on.
        i.progress = 1.0f;
    });
    writeSummary();
}

void FileMeasuringThread::writeSummary()
{
    juce::String summary;
    {
        const juce::MessageManagerLock lock (this);
        if (! lock.lockWasGained())
            return;
        // The progress is read while the message manager's lock is held, so the order is that lock
        // first and infoLock second; keep it that way everywhere.
        summary = complianceSummary (processor.getEngine(), getInfo().progress);
    }
    update ([&summary] (FileInfo& i) { i.summary = summary; });
}

void FileMeasuringThread::widenScaleToFit()
{
    const auto& published = processor.getEngine().getRealtimeParameters();
    const float momentary = published.momentaryMax.value.load();
    const float shortTerm = published.shortTermMax.value.load();
    const float maximum = shortTerm > momentary ? shortTerm : momentary;

    const auto scale = createDefaultLoudnessScale().subdivided (10);
    // Nothing is widened for a maximum that is infinite or not a number, as it can be when nothing
    // was measured, or for one that the default scale already covers.
    if (! std::isfinite (maximum) || ! (maximum > scale.getPoints().back().value))
        return;

    tulmar::ScaleDescription wider;
    wider.addPoint ({ scale.getPoints().front().value, 0.0f });
    // The top goes six above the maximum, rounded to a whole number: -4.2 gives 1.8 and so 2. The
    // lower end stays where it was.
    wider.addPoint ({ std::round (maximum + 6.0f), 1.0f });
    wider = wider.subdivided (10);
    wider.setText (scale.getText());
    listener.loudnessScaleWidened (wider);
}

//==================================================================================================
juce::String FileMeasuringThread::complianceSummary (Audio::Engine& engine, float progress)
{
    const auto& profile = engine.getProfileManager().getActiveProfile();
    auto text = "Profile: " + profile.identifier.toString();
    // Written as a negation so that a progress that is not a number also counts as unfinished.
    if (! (progress >= 1.0f))
        return text;

    const auto& published = engine.getRealtimeParameters();
    const Compliancy::DialogAwareChecker checker (profile, published.dialogRatio);
    // Values never measured (a reopened session, a file too short to measure) are listed as they
    // stand, but judging them would call silence compliant.
    const auto measuredRange = engine.getMeasuredRange();
    const bool judged = measuredRange.has_value() && measuredRange->getLengthInSamples() > 0;

    for (const auto* measured : { &published.integrated, &published.dialogIntegrated, &published.lra, &published.momentaryMax,
                                  &published.shortTermMax, &published.overallMaxTruePeak })
    {
        // The text is rounded to one decimal, but the verdict below is given the measured
        // parameter itself, so two values that read the same can be judged differently.
        text << "\n" << measured->identifier.getShortName() << " : " << juce::String (measured->value.load(), 1);

        const auto* value = profile.findValue (measured->identifier);
        if (value == nullptr)
            continue; // a profile without this value has no unit and no verdict for it

        text << " " << juce::String (value->scale.getText());

        if (! judged)
            continue;

        // Stays false when isRelevant throws, so that value is listed without a verdict and the
        // loop goes on. Uncaught, the exception would end the whole summary in run.
        bool relevant = false;
        try
        {
            relevant = checker.isRelevant (measured->identifier);
        }
        catch (...)
        {
            // A profile without a speech-ratio value judges neither loudness against speech.
        }
        if (relevant)
            text << (checker.checkValue (*measured, *value, Compliancy::DialogAwareChecker::pausedState).compliant ? " [COMPLIANT]"
                                                                                                                  : " [NOT COMPLIANT]");
    }
    return text;
}

tulmar::ScaleDescription FileMeasuringThread::createDefaultLoudnessScale()
{
    // One and eight units in the last place below -59 and -5: the bit patterns 0xC26C0001 and
    // 0xC0A00008.
    const auto fromBits = [] (juce::uint32 bits)
    {
        float value;
        // Copies the bits as they are; a cast would convert the integer's value instead.
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    };
    tulmar::ScaleDescription scale;
    scale.addPoint ({ fromBits (0xc26c0001), 0.0f });
    scale.addPoint ({ fromBits (0xc0a00008), 1.0f });
    scale.setText ("LUFS");
    return scale;
}
