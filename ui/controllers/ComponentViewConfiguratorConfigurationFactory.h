#pragma once

#include "ui/controllers/ComponentViewConfigurator.h"
#include "ui/controllers/ControllerHost.h"

#include <cstdint>
#include <vector>

/** Builds the read-out configurations from the editor: which published values each kind shows,
    its caption, and how a new view of the kind is wired (bindings, caption transform, "-" while
    there is no number, scale controller and compliance colouring). The configurations keep
    references to the host's controllers and engine: they must not outlive the editor.
    Message thread.

    @code
    for (const auto& configuration : ComponentViewConfiguratorConfigurationFactory::createAll (peer))
        ComponentViewFactory::addChoice (manager, "LargeView_1", configuration);
    @endcode */
class ComponentViewConfiguratorConfigurationFactory
{
public:
    /** The kinds of read-out content. */
    enum class Type : std::int32_t
    {
        integratedAuto = 0,      ///< integrated or dialogue-gated loudness, by the speech ratio ("IL Auto")
        momentary = 1,
        momentaryMax = 2,
        momentaryAndMax = 3,
        shortTerm = 4,
        shortTermMax = 5,
        shortTermAndMax = 6,
        loudnessRange = 7,
        integrated = 8,
        dialogIntegrated = 9,
        dialogRatio = 10,
        dialogLoudnessRange = 11,
        truePeakMax = 12,
        correlation = 13         ///< not offered to the user
    };

    /** The caption of the dialogue-aware kind. */
    static constexpr const char* integratedAutoName = "IL Auto";

    /** The configuration of `type`. */
    static ComponentViewConfigurator::Configuration create (Type type, ControllerHost& host);

    /** The kinds offered to the user, in menu order: 0, 1, 4, 8, 7, 12, 2, 5, 3, 6, 9, 10, 11. */
    static const std::vector<Type>& getOfferedTypes();

    /** `create` for each offered kind, in menu order. */
    static std::vector<ComponentViewConfigurator::Configuration> createAll (ControllerHost& host);
};
