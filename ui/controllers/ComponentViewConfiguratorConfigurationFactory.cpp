/*
 * Builds the configuration for each type of read-out: the published engine values it shows and a
 * closure that wires a new view to them. create fills the bindings from the type, then chooses the
 * closure, which runs later for each new view and reads the bindings from the configuration passed
 * to it. The closures bind values, add the shared caption step, set a scale or join a controller
 * and, except for correlation, register for compliance. They refer to objects of the host and
 * engine, which must outlive the configurations and their copies.
 */
#include "ui/controllers/ComponentViewConfiguratorConfigurationFactory.h"

#include "ui/controllers/LoudnessViewScaleController.h"
#include "ui/controllers/NumericViewComplianceController.h"
#include "ui/controllers/ParameterNameTransform.h"
#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/controllers/TruePeakViewController.h"
#include "ui/views/LargeNumericView.h"

namespace
{
using Type = ComponentViewConfiguratorConfigurationFactory::Type;
using Binding = ComponentViewConfigurator::Binding;
using Configuration = ComponentViewConfigurator::Configuration;

// The binding keeps the parameter's address, so the argument has to be the engine's own long-lived
// object and not a temporary.
Binding numberOf (const RealtimeParameter<float>& parameter)
{
    return { BaseNumericView::numberDisplayID, parameter.identifier, &parameter };
}

Binding sideNumberOf (const RealtimeParameter<float>& parameter)
{
    return { LargeNumericView::sideNumberDisplayID, parameter.identifier, &parameter };
}

std::vector<Binding> bindingsOf (Type type, const Audio::RealtimeParameters& p)
{
    switch (type)
    {
        // Both entries target the same number, so this type cannot go through bindParameters,
        // which would bind the two values to one view value; create uses the switchable binding
        // instead.
        case Type::integratedAuto:      return { numberOf (p.dialogIntegrated), numberOf (p.integrated) };
        case Type::momentary:           return { numberOf (p.momentaryPPMValue) };
        case Type::momentaryMax:        return { numberOf (p.momentaryMax) };
        case Type::momentaryAndMax:     return { numberOf (p.momentaryPPMValue), sideNumberOf (p.momentaryMax) };
        case Type::shortTerm:           return { numberOf (p.shortTermPPMValue) };
        case Type::shortTermMax:        return { numberOf (p.shortTermMax) };
        case Type::shortTermAndMax:     return { numberOf (p.shortTermPPMValue), sideNumberOf (p.shortTermMax) };
        case Type::loudnessRange:       return { numberOf (p.lra) };
        case Type::integrated:          return { numberOf (p.integrated) };
        case Type::dialogIntegrated:    return { numberOf (p.dialogIntegrated) };
        case Type::dialogRatio:         return { numberOf (p.dialogRatio) };
        case Type::dialogLoudnessRange: return { numberOf (p.dialogLra) };
        case Type::truePeakMax:         return { numberOf (p.overallMaxTruePeak) };
        case Type::correlation:         return { numberOf (p.lrCorrelation) };
    }
    return {};
}

/** The caption transform and the text shown while there is no number. */
void addSharedSteps (ComponentView& view, const Configuration& configuration)
{
    // The name function is called here, once for this view, and its text is handed over; an empty
    // string stands for a configuration without a fixed name.
    view.addValueTransform (std::make_unique<ParameterNameTransform> (
        view, configuration.getIdentifiers(), configuration.name ? configuration.name() : juce::String()));
    if (auto* numeric = dynamic_cast<BaseNumericView*> (&view))
        numeric->setNoNumberText ("-");
}

// Makes one registration per binding, pairing the colour id of a number with the single parameter
// behind it, so momentaryAndMax registers its view twice: once for the main and once for the side
// number. Each binding needs a non-null parameter, which numberOf and sideNumberOf provide.
void registerEachBinding (NumericViewComplianceController& compliance, ComponentView& view, const Configuration& configuration)
{
    for (const auto& binding : configuration.bindings)
        compliance.registerView (&view, ComponentViewConfigurator::colourIdFor (binding.viewValueId), { *binding.parameter });
}

// Pairs the lowest value with 0 and the highest with 1; correlation, for example, passes -1 and 1
// with an empty unit.
tulmar::ScaleDescription linearScale (float lowest, float highest, const char* unit)
{
    return tulmar::ScaleDescription ({ { lowest, 0.0f }, { highest, 1.0f } }, unit);
}
} // namespace

ComponentViewConfigurator::Configuration ComponentViewConfiguratorConfigurationFactory::create (Type type, ControllerHost& host)
{
    auto& engine = host.getEngine();
    const auto& parameters = engine.getRealtimeParameters();
    auto& compliance = host.getNumericViewComplianceController();

    Configuration configuration;
    configuration.bindings = bindingsOf (type, parameters);

    switch (type)
    {
        case Type::integratedAuto:
        {
            auto& scales = host.getLoudnessViewScaleController();
            auto& profiles = engine.getProfileManager();
            // Without a fixed name, getDisplayName would join the short names of both integrated
            // values with a plus sign.
            configuration.name = [] { return juce::String (integratedAutoName); };
            // The captured names are themselves references, so the closure refers to the host's
            // and engine's objects and not to locals of create, and stays usable after create
            // returns.
            configuration.configure = [&scales, &compliance, &profiles, &parameters] (ComponentView& view, const Configuration& c)
            {
                ParameterToViewBinder::bindSwitchableLoudnessParameter (view, BaseNumericView::numberDisplayID, parameters.dialogRatio,
                                                                        parameters.integrated, parameters.dialogIntegrated, profiles);
                addSharedSteps (view, c);
                // This is one registration holding two parameters, unlike registerEachBinding,
                // which would make two registrations with the same colour id. Both bindings share
                // one view value, so the first is enough to find the colour.
                scales.addView (&view);
                // Both are judged; the checker decides by the speech ratio which one counts.
                compliance.registerView (&view, ComponentViewConfigurator::colourIdFor (c.bindings.front().viewValueId),
                                         { parameters.integrated, parameters.dialogIntegrated });
            };
            break;
        }

        case Type::truePeakMax:
        {
            auto& truePeaks = host.getTruePeakViewController();
            configuration.configure = [&truePeaks, &compliance] (ComponentView& view, const Configuration& c)
            {
                ComponentViewConfigurator::bindParameters (view, c);
                addSharedSteps (view, c);
                truePeaks.addView (&view);
                registerEachBinding (compliance, view, c);
            };
            break;
        }

        case Type::loudnessRange:
        case Type::dialogLoudnessRange:
        case Type::dialogRatio:
        {
            // The scale is a local, so the closure captures it by value; a reference would dangle
            // once create returned. All three types run from 0 to 100 and differ only in the unit.
            const auto scale = linearScale (0.0f, 100.0f, type == Type::dialogRatio ? "%" : "LU");
            configuration.configure = [&compliance, scale] (ComponentView& view, const Configuration& c)
            {
                ComponentViewConfigurator::bindParameters (view, c);
                addSharedSteps (view, c);
                view.setScaleDescription (scale);
                registerEachBinding (compliance, view, c);
            };
            break;
        }

        // This closure captures nothing from the host: the type joins no controller and is not
        // registered for compliance.
        case Type::correlation:
            configuration.configure = [] (ComponentView& view, const Configuration& c)
            {
                ComponentViewConfigurator::bindParameters (view, c);
                addSharedSteps (view, c);
                view.setScaleDescription (linearScale (-1.0f, 1.0f, ""));
            };
            break;

        case Type::momentary:
        case Type::momentaryMax:
        case Type::momentaryAndMax:
        case Type::shortTerm:
        case Type::shortTermMax:
        case Type::shortTermAndMax:
        case Type::integrated:
        case Type::dialogIntegrated:
        {
            // These eight types differ only in their bindings. The ones with a side number need no
            // extra step, because bindParameters and registerEachBinding walk the whole list.
            auto& scales = host.getLoudnessViewScaleController();
            configuration.configure = [&scales, &compliance] (ComponentView& view, const Configuration& c)
            {
                ComponentViewConfigurator::bindParameters (view, c);
                addSharedSteps (view, c);
                scales.addView (&view);
                registerEachBinding (compliance, view, c);
            };
            break;
        }
    }
    // A type without a case above would leave here with an empty configure function, and calling
    // an empty std::function throws, so a new type needs an entry both here and in bindingsOf.
    return configuration;
}

const std::vector<ComponentViewConfiguratorConfigurationFactory::Type>& ComponentViewConfiguratorConfigurationFactory::getOfferedTypes()
{
    // The order here is also the order of createAll's result. Correlation is not in the list,
    // although create can build it. The vector is made on the first call and lives until the
    // program ends, so the returned reference stays valid.
    static const std::vector<Type> offered { Type::integratedAuto, Type::momentary, Type::shortTerm, Type::integrated,
                                             Type::loudnessRange, Type::truePeakMax, Type::momentaryMax, Type::shortTermMax,
                                             Type::momentaryAndMax, Type::shortTermAndMax, Type::dialogIntegrated,
                                             Type::dialogRatio, Type::dialogLoudnessRange };
    return offered;
}

std::vector<ComponentViewConfigurator::Configuration> ComponentViewConfiguratorConfigurationFactory::createAll (ControllerHost& host)
{
    // Entry i belongs to getOfferedTypes()[i]; a configuration does not record its type, so
    // callers that need it have to rely on this position.
    std::vector<Configuration> configurations;
    for (const auto type : getOfferedTypes())
        configurations.push_back (create (type, host));
    return configurations;
}
