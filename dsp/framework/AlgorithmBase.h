#pragma once

#include "dsp/framework/AlgorithmExceptions.h"
#include "dsp/framework/Any.h"
#include "dsp/framework/FlaggedResult.h"
#include "dsp/framework/Parameter.h"
#include "dsp/framework/ParameterInfo.h"
#include "dsp/framework/Result.h"
#include "dsp/framework/Tree.h"

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace tulmar
{

/** The base of every measuring algorithm: a node of a tree of named algorithms with registered
    parameters, runtime parameters and aux outputs.

    Life: construct, prepare once with a parameter map (everything is validated first, then the
    children are prepared, then onPrepare runs), process blocks (Algorithm<In,Out>::processOrThrow),
    reset, change runtime parameters, ask for aux outputs, unprepare. Preparation, reset,
    unpreparation, runtime changes and aux-output queries travel down the tree. The tree owns
    nothing: a composite keeps its children alive itself. An algorithm and its tree are used from
    one thread at a time; nothing is locked. */
class AlgorithmBase : public Tree::Node<AlgorithmBase>
{
public:
    /** How a parent treats a child. */
    struct ChildOptions
    {
        /** Stored with the child; consulted by no operation of the framework. */
        bool reserved = false;
        /** Runtime parameter changes that the parent passes on are offered to this child. */
        bool forwardRuntimeParameters = false;
        /** The child's aux outputs are listed and answered through the parent. */
        bool exposeAuxOutputs = false;

        static const ChildOptions none;
        static const ChildOptions all;
    };

    /** kindName: the class name without namespace. An empty instance name is replaced by the
        object's address as a text stream writes it. */
    AlgorithmBase (std::string kindName, std::string instanceName);
    ~AlgorithmBase() override;

    std::string getName() const { return name; }
    std::string getInstanceName() const { return instanceName; }

    /** "[" + kind name + "] " + instance name. */
    std::string getFullName() const;

    //==============================================================================================
    /** Adds (or re-adds with new options) a child: a negative position or an empty child list
        appends; position p >= 0 inserts at min(p, count - 1). Sets the child's parent. */
    void addChild (AlgorithmBase* child, ChildOptions options, int position = -1);

    /** Removes the child's options and its first occurrence; an unknown child is ignored. The
        child's parent is left unchanged. */
    void removeChild (AlgorithmBase* child);

    /** The options a child was added with (all false for an unknown child). */
    ChildOptions getChildOptions (const AlgorithmBase* child) const;

    //==============================================================================================
    /** Dry run of preparation: validation of this algorithm and of every child. Messages carry the
        full names of the algorithms that reported them. Never throws. */
    Result canPrepare (const ParameterMap& parameters);

    /** Validates, prepares the children, runs onPrepare and stores a copy of the map; with
        resetAfterwards, resets afterwards. Throws AlgorithmExceptions::CannotPrepare when validation
        fails (nothing changed); exceptions of prepareChild and onPrepare pass through. */
    virtual void prepare (const ParameterMap& parameters, bool resetAfterwards);

    bool isPrepared() const noexcept { return prepared; }
    bool wasProcessed() const noexcept { return processed; }

    /** Used when a meter restores its state from a snapshot. */
    void setProcessed (bool wasProcessed) noexcept { processed = wasProcessed; }

    /** The map given to the last successful prepare; empty while unprepared. */
    const ParameterMap& getParameters() const noexcept { return preparedParameters; }

    /** Children first, then onReset. Nothing while unprepared; keeps wasProcessed. */
    void reset();

    /** Clears the state and stored maps, unprepares the children, then onUnprepare. Nothing while
        unprepared. */
    void unprepare();

    //==============================================================================================
    /** Offers a runtime value to this algorithm, then (when its handler asks for it) to the children
        that forward runtime parameters, depth first, until one takes it. Fails with "is not prepared"
        while unprepared. */
    Result setRuntimeParameter (const std::string& key, const any& value);

    /** The runtime values this algorithm's own handler accepted since prepare. */
    const ParameterMap& getRuntimeParameterValues() const noexcept { return runtimeParameterValues; }

    //==============================================================================================
    /** The registered aux outputs, followed by those of every child that exposes its aux outputs. */
    std::vector<ParameterInfo> getAuxOutputs() const;

    /** Whether an aux output of this key and type can be computed now. The flag tells whether some
        algorithm of the tree knows it. */
    FlaggedResult checkAuxOutput (const std::string& key, const std::type_info& type);

    /** checkAuxOutput with the descriptor's key and type; only the Result. */
    Result checkAuxOutput (const ParameterBase& descriptor);

    /** The value of an aux output, from this algorithm or an exposing child; empty when no algorithm
        knows the key. Checks neither state nor type: ask checkAuxOutput first. */
    any getAuxOutput (const std::string& key);

    /** Checks, then returns the value. Throws AlgorithmExceptions::CannotComputeAuxOutput when the
        check fails and bad_any_cast when the value is missing or of another type. */
    template <typename T>
    T getAuxOutputValue (const TypedParameterBase<T>& descriptor)
    {
        const auto& key = descriptor.getKey();
        const auto check = checkAuxOutput (key, typeid (T)).result;
        if (! check.isOk())
            throw AlgorithmExceptions::CannotComputeAuxOutput (this, check.getMessage());
        return any_cast<T> (getAuxOutput (key));
    }

    //==============================================================================================
    const std::vector<ParameterInfo>& getRegisteredParameters() const noexcept { return parameters; }
    const std::vector<ParameterInfo>& getRegisteredRuntimeParameters() const noexcept { return runtimeParameters; }

protected:
    /** Registration, called by derived constructors with static descriptors. */
    void registerParameter (const ParameterBase& descriptor);
    void registerRuntimeParameter (const ParameterBase& descriptor);
    void registerAuxOutput (const ParameterBase& descriptor);

    /** Validates every registered parameter found in the map (instance-, kind- or bare key);
        absent required ones give "Missing required parameter: " + key. */
    virtual Result validateParameters (const ParameterMap& parameters);

    /** child.canPrepare (getChildParameters (parameters, child)). */
    virtual Result canPrepareChild (const ParameterMap& parameters, AlgorithmBase& child);

    /** child.prepare (getChildParameters (parameters, child), false). */
    virtual void prepareChild (const ParameterMap& parameters, AlgorithmBase& child);

    /** A copy of the whole map. */
    virtual ParameterMap getChildParameters (const ParameterMap& parameters, const AlgorithmBase& child);

    /** The algorithm's own preparation; isPrepared is still false and getParameters still empty
        when called from prepare. */
    virtual void onPrepare (const ParameterMap& parameters);

    /** Default: FlaggedResult (Result (false), true): not taken here, offer to the children. Return
        Result(true) with flag true to take a value; flag false ends the search with this Result. */
    virtual FlaggedResult onRuntimeParameterChange (const std::string& key, const any& value);

    /** Default: looks the key and type up in getAuxOutputs; "was not prepared" or "process() was not
        called yet" (flag true) for a known one that cannot be computed yet; notSupported otherwise. */
    virtual FlaggedResult canComputeAuxOutput (const std::string& key, const std::type_info& type);

    /** The value of one of this algorithm's own aux outputs; an empty any for other keys. */
    virtual any computeAuxOutput (const std::string& key);

    /** Default: onUnprepare, then onPrepare with a copy of the prepared parameters. */
    virtual void onReset();

    virtual void onUnprepare();

private:
    std::string name;
    std::string instanceName;
    std::map<const AlgorithmBase*, ChildOptions> childOptions;
    bool prepared = false;
    bool processed = false;
    std::vector<ParameterInfo> parameters;
    ParameterMap preparedParameters;
    std::vector<ParameterInfo> runtimeParameters;
    ParameterMap runtimeParameterValues;
    std::vector<ParameterInfo> auxOutputs;
};

} // namespace tulmar
