/*
 * Tests the life cycle, tree handling and error messages of the algorithm base classes through one
 * small recording subclass. Recorder writes its hook calls to an optional journal shared by a
 * parent and its children, so a test can compare the order across the tree with an expected list.
 * Most tests build a small tree, prepare it with validMap() and then check both state and exact
 * message texts, so rewording a message in the framework breaks them.
 */
#include "dsp/framework/Algorithm.h"
#include "dsp/framework/Keys.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tulmar;

namespace
{
// The validator produces the "violated condition: > 0" text that the validation test expects.
const Parameter<float> rateParameter ("rate", IsGreaterThan<float> (0.0f));
const Parameter<float> levelOutput ("level");
const Parameter<Keys::SampleTime> startTimeParameter (Keys::startTimeOfNextInputInSamples);

/** Records its calls; takes runtime values for `acceptedKey`; serves the aux output "level". */
class Recorder : public Algorithm<MultiChannel<Vector<float>>, NoInputOrOutput_t>
{
public:
    Recorder (std::string instance, std::vector<std::string>* journal = nullptr)
        : Algorithm ("Recorder", std::move (instance)), log (journal)
    {
        registerParameter (rateParameter);
        registerRuntimeParameter (startTimeParameter);
        registerAuxOutput (levelOutput);
    }

    using AlgorithmBase::addChild;

    // Tests set this to "none" to make an instance decline the start time, which sends the value
    // on to its children.
    std::string acceptedKey = Keys::startTimeOfNextInputInSamples;
    int doProcessCalls = 0;
    // This and the 99 below start at values the first onPrepare() must overwrite, so the later
    // checks for false and 0 also prove that the hook ran.
    bool preparedInsideOnPrepare = true;
    std::size_t parametersInsideOnPrepare = 99;
    std::vector<std::string>* log;

protected:
    void onPrepare (const ParameterMap&) override
    {
        preparedInsideOnPrepare = isPrepared();
        parametersInsideOnPrepare = getParameters().size();
        record ("prepare");
    }

    void onReset() override
    {
        // Recorded before the base call, so that "reset" stands in the journal ahead of the
        // "unprepare" and "prepare" that a reset brings about.
        record ("reset");
        AlgorithmBase::onReset();
    }

    void onUnprepare() override { record ("unprepare"); }

    FlaggedResult onRuntimeParameterChange (const std::string& key, const any&) override
    {
        if (key == acceptedKey)
        {
            record ("runtime");
            return FlaggedResult (Result (true), true);
        }
        // The refusal carries no message; the test with an unknown key relies on that when it
        // expects zero messages.
        return FlaggedResult (Result (false), true);
    }

    any computeAuxOutput (const std::string& key) override
    {
        // 0.25 is exact in binary, so the test can compare with EXPECT_EQ. Any other key gives an
        // empty any.
        return key == "level" ? any (0.25f) : any();
    }

    void doProcess (const MultiChannel<Vector<float>>&, NoInputOrOutput_t&) override { ++doProcessCalls; }

private:
    void record (const std::string& what)
    {
        if (log != nullptr)
            log->push_back (getInstanceName() + ":" + what);
    }
};

ParameterMap validMap()
{
    ParameterMap map;
    // A key without a prefix serves the parent and its children alike, so one entry prepares a
    // whole tree of Recorders. The value is a float to match the type of `rateParameter`.
    map["rate"] = 48000.0f;
    return map;
}
} // namespace

TEST (AlgorithmBase, NamesAndDefaultInstanceName)
{
    Recorder named ("meter");
    EXPECT_EQ (named.getName(), "Recorder");
    EXPECT_EQ (named.getFullName(), "[Recorder] meter");

    Recorder unnamed ("");
    std::ostringstream address;
    // The default name is the address of the AlgorithmBase part, which may differ from that of the
    // whole object; hence the cast before printing.
    address << static_cast<const void*> (static_cast<AlgorithmBase*> (&unnamed));
    EXPECT_EQ (unnamed.getInstanceName(), address.str());
    // rfind() with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ (unnamed.getInstanceName().rfind ("0x", 0), 0u);
}

TEST (AlgorithmBase, AddChildPositions)
{
    Recorder parent ("parent"), a ("a"), b ("b"), c ("c"), d ("d"), e ("e");
    // The order grows as a; a b; a b c; d a b c; d a b e c. So -1 appends like the default, 0
    // inserts at the front, and a position past the end lands before the last child.
    parent.addChild (&a, AlgorithmBase::ChildOptions::none);
    parent.addChild (&b, AlgorithmBase::ChildOptions::none, -1);
    parent.addChild (&c, AlgorithmBase::ChildOptions::none);
    parent.addChild (&d, AlgorithmBase::ChildOptions::none, 0);
    parent.addChild (&e, AlgorithmBase::ChildOptions::none, 100); // before the current last child

    const std::vector<AlgorithmBase*> expected { &d, &a, &b, &e, &c };
    EXPECT_EQ (parent.getChildren(), expected);
    EXPECT_EQ (a.getParent(), &parent);

    parent.removeChild (&b);
    parent.removeChild (&b); // unknown now: ignored
    EXPECT_EQ (parent.getChildren().size(), 4u);
    // Removal takes the child out of the parent's list but leaves the child's own parent pointer
    // as it was.
    EXPECT_EQ (b.getParent(), &parent);
}

TEST (AlgorithmBase, PrepareValidatesFirstAndPrefixesMessagesWithFullNames)
{
    Recorder parent ("parent"), child ("child");
    parent.addChild (&child, AlgorithmBase::ChildOptions::none);

    ParameterMap map;
    // The "child::" prefix addresses the value to that child alone, so the parent still lacks its
    // own "rate".
    map["child::rate"] = 0.0f; // the child fails its validator, the parent misses its value
    const auto r = parent.canPrepare (map);
    // The parent's own message comes first. The child's message already names the child and gets
    // the parent's name in front as it passes up; "; " separates the two.
    EXPECT_EQ (r.getMessage(), "[Recorder] parent: Missing required parameter: rate; "
                               "[Recorder] parent: [Recorder] child: value: 0; violated condition: > 0");

    try
    {
        parent.prepare (map, false);
        FAIL();
    }
    catch (const AlgorithmExceptions::CannotPrepare& e)
    {
        // The text of typeid().name() depends on the compiler, so the expectation is built from
        // it. The rest equals the message of the dry run.
        EXPECT_EQ (std::string (e.what()), "[" + std::string (typeid (Recorder).name()) + "] Cannot prepare instance: " + r.getMessage());
    }
    // Validation covers the whole tree before any instance is prepared, so a failure leaves both
    // untouched.
    EXPECT_FALSE (parent.isPrepared());
    EXPECT_FALSE (child.isPrepared());

    // A child prepared on its own makes the parent's dry run fail under the parent's prefix.
    child.prepare (validMap(), false);
    EXPECT_EQ (parent.canPrepare (validMap()).getMessage(), "[Recorder] parent: was already prepared");
    // Asked directly, the child reports the bare message; the name in the line above was added by
    // the parent.
    EXPECT_EQ (child.canPrepare (validMap()).getMessage(), "was already prepared");
}

TEST (AlgorithmBase, LifecycleOrderAndState)
{
    std::vector<std::string> journal;
    Recorder parent ("parent", &journal), child ("child", &journal);
    parent.addChild (&child, AlgorithmBase::ChildOptions::none);

    parent.reset(); // unprepared: nothing
    EXPECT_TRUE (journal.empty());

    parent.prepare (validMap(), false);
    // Children are prepared before their parent, so a parent's onPrepare() can rely on prepared
    // children.
    EXPECT_EQ (journal, (std::vector<std::string> { "child:prepare", "parent:prepare" }));
    // During the first onPrepare() the instance does not yet count as prepared and its parameters
    // are still empty; both are set once the hook has returned.
    EXPECT_FALSE (parent.preparedInsideOnPrepare);
    EXPECT_EQ (parent.parametersInsideOnPrepare, 0u);
    EXPECT_EQ (parent.getParameters().size(), 1u);

    journal.clear();
    parent.reset();
    // A reset finishes the child completely before it starts on the parent.
    EXPECT_EQ (journal, (std::vector<std::string> { "child:reset", "child:unprepare", "child:prepare",
                                                    "parent:reset", "parent:unprepare", "parent:prepare" }));
    // Within a reset the state stays in place, so this time onPrepare() sees a prepared instance
    // with its one parameter.
    EXPECT_TRUE (parent.preparedInsideOnPrepare);
    EXPECT_EQ (parent.parametersInsideOnPrepare, 1u);

    MultiChannel<Vector<float>> block;
    NoInputOrOutput_t none;
    parent.processOrThrow (block, none);
    EXPECT_TRUE (parent.wasProcessed());
    parent.reset();
    // A reset keeps the processed mark; unprepare() below clears it together with the parameters.
    EXPECT_TRUE (parent.wasProcessed());

    journal.clear();
    parent.unprepare();
    EXPECT_EQ (journal, (std::vector<std::string> { "child:unprepare", "parent:unprepare" }));
    EXPECT_FALSE (parent.isPrepared());
    EXPECT_FALSE (parent.wasProcessed());
    EXPECT_TRUE (parent.getParameters().empty());
    journal.clear();
    parent.unprepare();
    // A second unprepare() calls no hook. It also leaves the journal empty for the count that
    // follows.
    EXPECT_TRUE (journal.empty());

    // prepare with reset afterwards: one onReset after onPrepare.
    parent.prepare (validMap(), true);
    EXPECT_EQ (std::count (journal.begin(), journal.end(), "parent:reset"), 1);
    // The reset prepares again as its last step, so the final entry is "prepare" and not "reset".
    EXPECT_EQ (journal.back(), "parent:prepare");
}

TEST (AlgorithmBase, RuntimeParametersGoToTheFirstTaker)
{
    Recorder parent ("parent"), first ("first"), second ("second");
    // The parent declines, while both children would accept; only the order of the children
    // decides who gets the value.
    parent.acceptedKey = "none";
    parent.addChild (&first, AlgorithmBase::ChildOptions::all);
    parent.addChild (&second, AlgorithmBase::ChildOptions::all);

    const any start (Keys::SampleTime (4800));
    EXPECT_EQ (parent.setRuntimeParameter (Keys::startTimeOfNextInputInSamples, start).getMessage(), "is not prepared");

    parent.prepare (validMap(), false);
    const auto r = parent.setRuntimeParameter (Keys::startTimeOfNextInputInSamples, start);
    EXPECT_TRUE (r.isOk());
    EXPECT_EQ (r.getNumMessages(), 0u);
    // The value is kept by the instance that took it; neither the second child nor the forwarding
    // parent stores a copy.
    EXPECT_EQ (first.getRuntimeParameterValues().count (Keys::startTimeOfNextInputInSamples), 1u);
    EXPECT_TRUE (second.getRuntimeParameterValues().empty());
    EXPECT_TRUE (parent.getRuntimeParameterValues().empty());

    const auto unknown = parent.setRuntimeParameter ("unknown", start);
    EXPECT_FALSE (unknown.isOk());
    EXPECT_EQ (unknown.getNumMessages(), 0u);

    // Children without forwarding are not asked.
    Recorder lonely ("lonely"), hidden ("hidden");
    lonely.acceptedKey = "none";
    lonely.addChild (&hidden, AlgorithmBase::ChildOptions::none);
    lonely.prepare (validMap(), false);
    EXPECT_FALSE (lonely.setRuntimeParameter (Keys::startTimeOfNextInputInSamples, start).isOk());
    // `hidden` would have accepted the key, so its empty map shows that it was never asked.
    EXPECT_TRUE (hidden.getRuntimeParameterValues().empty());
}

TEST (AlgorithmBase, AuxOutputsThroughTheTree)
{
    Recorder parent ("parent"), exposed ("exposed"), hidden ("hidden");
    parent.addChild (&exposed, AlgorithmBase::ChildOptions::all);
    parent.addChild (&hidden, AlgorithmBase::ChildOptions::none);
    // Each of the three registers "level", but only the parent's own and that of `exposed` count.
    EXPECT_EQ (parent.getAuxOutputs().size(), 2u);

    EXPECT_EQ (parent.checkAuxOutput (levelOutput).getMessage(), "was not prepared");
    parent.prepare (validMap(), false);
    EXPECT_EQ (parent.checkAuxOutput (levelOutput).getMessage(), "process() was not called yet");

    // The instance is prepared but has not processed yet, and still the answer is about the type:
    // support is checked before the processed state.
    const auto wrongType = parent.checkAuxOutput ("level", typeid (double));
    EXPECT_FALSE (wrongType.flag);
    EXPECT_EQ (wrongType.result.getMessage(), "requested aux output is not supported");
    EXPECT_THROW (parent.getAuxOutputValue (levelOutput), AlgorithmExceptions::CannotComputeAuxOutput);

    MultiChannel<Vector<float>> block;
    NoInputOrOutput_t none;
    parent.processOrThrow (block, none);
    EXPECT_EQ (parent.getAuxOutputValue (levelOutput), 0.25f);
    // The untyped getter answers an unknown key with an empty any, whereas the typed getter below
    // throws.
    EXPECT_FALSE (parent.getAuxOutput ("unknown").hasValue());

    // Same key but declared as int, so the call fails even though the value is now available.
    const Parameter<int> wrongTypeDescriptor ("level");
    EXPECT_THROW (parent.getAuxOutputValue (wrongTypeDescriptor), AlgorithmExceptions::CannotComputeAuxOutput);
}

TEST (Algorithm, ProcessChecksBeforeWork)
{
    Recorder algorithm ("a");
    MultiChannel<Vector<float>> block;
    NoInputOrOutput_t none;

    try
    {
        algorithm.processOrThrow (block, none);
        // Reached only when nothing was thrown, which would otherwise let the test pass silently.
        FAIL();
    }
    catch (const AlgorithmExceptions::CannotProcess& e)
    {
        EXPECT_NE (std::string (e.what()).find ("Instance cannot process: was not prepared"), std::string::npos);
    }
    // The check comes before doProcess(), so a refused call does no work and leaves no processed
    // mark.
    EXPECT_EQ (algorithm.doProcessCalls, 0);
    EXPECT_FALSE (algorithm.wasProcessed());
}
