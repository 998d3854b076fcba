/*
 * Implements the tree walk behind preparation, reset, runtime changes and aux-output queries: each
 * operation combines a node's own virtual hook with the same operation on its children.
 * Preparation first checks the whole subtree, then prepares children before their parent, so a
 * parent's hook can rely on them. Reset and unpreparation also visit children first, whereas
 * runtime values and aux-output queries ask the node itself before its children. The prepared and
 * processed flags of each node decide which of these calls are accepted.
 */
#include "dsp/framework/AlgorithmBase.h"

#include <algorithm>
#include <exception>
#include <sstream>

namespace tulmar
{

const AlgorithmBase::ChildOptions AlgorithmBase::ChildOptions::none { false, false, false };
const AlgorithmBase::ChildOptions AlgorithmBase::ChildOptions::all { true, true, true };

namespace
{
std::string addressText (const void* address)
{
    std::ostringstream stream;
    stream << address;
    return stream.str();
}
} // namespace

AlgorithmBase::AlgorithmBase (std::string kindName, std::string instance)
    : name (std::move (kindName)), instanceName (std::move (instance))
{
    // Gives unnamed instances of one kind distinct names in messages while they are alive.
    if (instanceName.empty())
        instanceName = addressText (this);
}

AlgorithmBase::~AlgorithmBase() = default;

std::string AlgorithmBase::getFullName() const
{
    auto fullName = "[" + name + "]";
    if (! instanceName.empty())
        fullName += " " + instanceName;
    return fullName;
}

void AlgorithmBase::addChild (AlgorithmBase* child, ChildOptions options, int position)
{
    if (child == nullptr)
        return;

    childOptions[child] = options;
    child->parent = this;

    if (position < 0 || children.empty())
        children.push_back (child);
    else
    {
        // A position given for a non-empty list inserts before an existing child and so cannot
        // append. With children A and B, position 5 becomes min(5, 1) = 1 and the new child lands
        // between them; only a negative position puts it last.
        const auto index = std::min (static_cast<std::size_t> (position), children.size() - 1);
        children.insert (children.begin() + static_cast<std::ptrdiff_t> (index), child);
    }
}

void AlgorithmBase::removeChild (AlgorithmBase* child)
{
    childOptions.erase (child);
    const auto found = std::find (children.begin(), children.end(), child);
    if (found != children.end())
        children.erase (found);
}

AlgorithmBase::ChildOptions AlgorithmBase::getChildOptions (const AlgorithmBase* child) const
{
    const auto found = childOptions.find (child);
    return found != childOptions.end() ? found->second : ChildOptions::none;
}

void AlgorithmBase::registerParameter (const ParameterBase& descriptor)
{
    parameters.emplace_back (descriptor, this);
}

void AlgorithmBase::registerRuntimeParameter (const ParameterBase& descriptor)
{
    runtimeParameters.emplace_back (descriptor, this);
}

void AlgorithmBase::registerAuxOutput (const ParameterBase& descriptor)
{
    auxOutputs.emplace_back (descriptor, this);
}

//==================================================================================================
Result AlgorithmBase::canPrepare (const ParameterMap& map)
{
    // Preparing again requires unprepare first. A child that was already prepared on its own makes
    // its parent's check fail too, through canPrepareChild.
    if (prepared)
        return Result (false, "was already prepared");

    try
    {
        Result r (true);
        // A failure here doesn't stop the walk: the children are still checked, so one call can
        // gather the problems of the whole subtree.
        r.merge (validateParameters (map));
        for (auto* child : children)
            r.merge (canPrepareChild (map, *child));

        // Each level wraps what its children reported, prefixes included, so a nested message
        // shows the path from this node down to the algorithm that failed.
        Result prefixed (true);
        prefixed.mergeWithPrefix (getFullName(), r);
        return prefixed;
    }
    catch (const std::exception& e)
    {
        return Result (false, e.what());
    }
    catch (...)
    {
        return Result (false, "unknown exception");
    }
}

void AlgorithmBase::prepare (const ParameterMap& map, bool resetAfterwards)
{
    // Covers the whole subtree before anything is changed. Each child checks itself again when its
    // own prepare runs below.
    const auto r = canPrepare (map);
    if (! r.isOk())
        throw AlgorithmExceptions::CannotPrepare (this, r.getMessage());

    for (auto* child : children)
        prepareChild (map, *child);

    // Runs after the children are prepared, so it may query them. The map and the flag are stored
    // only once it has returned without throwing.
    onPrepare (map);
    preparedParameters = map;
    prepared = true;

    // Children were prepared without a reset of their own; this single call from the top reaches
    // them all.
    if (resetAfterwards)
        reset();
}

void AlgorithmBase::reset()
{
    if (! prepared)
        return;
    for (auto* child : children)
        child->reset();
    onReset();
}

void AlgorithmBase::unprepare()
{
    if (! prepared)
        return;
    // State is cleared before any hook runs, so onUnprepare sees an unprepared node with empty
    // maps and children that are already unprepared. Anything it needs must be held in the derived
    // class's own members.
    prepared = false;
    processed = false;
    preparedParameters.clear();
    runtimeParameterValues.clear();
    for (auto* child : children)
        child->unprepare();
    onUnprepare();
}

Result AlgorithmBase::validateParameters (const ParameterMap& map)
{
    Result r (true);
    // Walks the registered parameters, not the map, so map entries that no parameter claims are
    // ignored here. That matters because children receive the whole map by default.
    for (const auto& info : parameters)
    {
        const auto& key = info.getKey();
        if (const auto* entry = findParameterValue (map, key, this))
            r.merge (info.validate (entry->second));
        else if (info.isRequired())
            r.merge (Result (false, "Missing required parameter: " + key));
    }
    return r;
}

Result AlgorithmBase::canPrepareChild (const ParameterMap& map, AlgorithmBase& child)
{
    return child.canPrepare (getChildParameters (map, child));
}

void AlgorithmBase::prepareChild (const ParameterMap& map, AlgorithmBase& child)
{
    child.prepare (getChildParameters (map, child), false);
}

ParameterMap AlgorithmBase::getChildParameters (const ParameterMap& map, const AlgorithmBase&)
{
    return map;
}

void AlgorithmBase::onPrepare (const ParameterMap&) {}

void AlgorithmBase::onReset()
{
    // Calls the hook, not unprepare(), so the prepared flag, the stored maps and the children stay
    // as they are while the node's own state is rebuilt.
    onUnprepare();
    const ParameterMap copy = preparedParameters;
    onPrepare (copy);
}

void AlgorithmBase::onUnprepare() {}

//==================================================================================================
FlaggedResult AlgorithmBase::onRuntimeParameterChange (const std::string&, const any&)
{
    return FlaggedResult (Result (false), true);
}

Result AlgorithmBase::setRuntimeParameter (const std::string& key, const any& value)
{
    if (! prepared)
        return Result (false, "is not prepared");

    auto fr = onRuntimeParameterChange (key, value);
    // Only values taken by this node's own handler are recorded here; a value taken by a child is
    // recorded in that child.
    if (fr.result.isOk())
        runtimeParameterValues[key] = value;
    // A false flag makes the handler's answer final, message included. With a true flag the answer
    // below is a bare success or failure without the handler's message.
    if (! fr.flag)
        return fr.result;

    bool accepted = fr.result.isOk();
    for (auto* child : children)
    {
        // Tested before each offer, so a value this node accepted reaches no child, and the first
        // child to accept ends the search.
        if (accepted)
            break;
        if (getChildOptions (child).forwardRuntimeParameters)
            accepted = child->setRuntimeParameter (key, value).isOk();
    }
    return Result (accepted);
}

//==================================================================================================
std::vector<ParameterInfo> AlgorithmBase::getAuxOutputs() const
{
    auto list = auxOutputs;
    for (const auto* child : children)
    {
        // The option is tested at every level: a grandchild's output is listed only if both its
        // parent and this node expose the child in between.
        if (getChildOptions (child).exposeAuxOutputs)
        {
            const auto childList = child->getAuxOutputs();
            list.insert (list.end(), childList.begin(), childList.end());
        }
    }
    return list;
}

FlaggedResult AlgorithmBase::canComputeAuxOutput (const std::string& key, const std::type_info& type)
{
    // The list includes outputs of exposing children, so those are answered here too, using this
    // node's prepared and processed flags. The type must match exactly, without conversion.
    const auto list = getAuxOutputs();
    const auto found = std::find_if (list.begin(), list.end(), [&] (const ParameterInfo& info) {
        return info.getKey() == key && info.getType() == type;
    });
    // Tested before the state, so an unknown key is reported as unsupported even on an unprepared
    // node.
    if (found == list.end())
        return FlaggedResult::notSupported();
    if (! prepared)
        return FlaggedResult (Result (false, "was not prepared"), true);
    if (! processed)
        return FlaggedResult (Result (false, "process() was not called yet"), true);
    return FlaggedResult (Result (true), true);
}

FlaggedResult AlgorithmBase::checkAuxOutput (const std::string& key, const std::type_info& type)
{
    auto fr = canComputeAuxOutput (key, type);
    // A set flag ends the search even when the result is a failure: the key is known, and its
    // reason is the answer.
    if (fr.flag)
        return fr;

    for (auto* child : children)
    {
        if (! getChildOptions (child).exposeAuxOutputs)
            continue;
        auto sub = child->checkAuxOutput (key, type);
        if (sub.flag)
            return sub;
    }
    return FlaggedResult::notSupported();
}

Result AlgorithmBase::checkAuxOutput (const ParameterBase& descriptor)
{
    return checkAuxOutput (descriptor.getKey(), descriptor.getType()).result;
}

any AlgorithmBase::computeAuxOutput (const std::string&)
{
    return {};
}

any AlgorithmBase::getAuxOutput (const std::string& key)
{
    auto value = computeAuxOutput (key);
    // An empty value means the key is not this node's own. If several algorithms answer the same
    // key, this node wins, then the first exposing child in list order.
    if (value.hasValue())
        return value;

    for (auto* child : children)
    {
        if (! getChildOptions (child).exposeAuxOutputs)
            continue;
        value = child->getAuxOutput (key);
        if (value.hasValue())
            return value;
    }
    return {};
}

} // namespace tulmar
