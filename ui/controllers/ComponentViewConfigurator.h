#pragma once

#include "engine/base/RealtimeParameter.h"
#include "ui/views/ComponentView.h"

#include <functional>
#include <vector>

/** One kind of read-out content (integrated loudness, momentary maximum, loudness range and so
    on): which published values feed which view values, the kind's name, and the function that
    wires a freshly created view to its sources. Made by
    `ComponentViewConfiguratorConfigurationFactory`, copied into the read-out factories, which call
    `configure` for every view they create. Message thread. */
class ComponentViewConfigurator
{
public:
    /** One value source: the published value `parameter` shown under `viewValueId`. */
    struct Binding
    {
        ViewValueIdentifier viewValueId;
        /** The measured quantity, modifiers included ("max. @", "@ ppm"). */
        RealtimeParameterIdentifier parameterId;
        /** The engine's published value; not owned, lives as long as the engine. */
        const RealtimeParameter<float>* parameter = nullptr;
    };

    /** A plain value; copies share nothing mutable. */
    struct Configuration
    {
        /** Wires a new view (binds values, sets transforms, scale and texts, registers it with
            the controllers). Called once per created view, with the configuration itself. */
        std::function<void (ComponentView&, const Configuration&)> configure;
        /** A fixed caption, or empty: then the caption is built from the bindings. */
        std::function<juce::String()> name;
        /** In display order; the first is the main number. */
        std::vector<Binding> bindings;

        /** The caption of the kind: `name` when set, else the short names of the bound values
            (without "@ ppm" and "@ hold"), the main number's first, joined with " + ". */
        juce::String getDisplayName() const;
        /** The bindings' identifiers, in order. */
        std::vector<RealtimeParameterIdentifier> getIdentifiers() const;
        /** True when a binding shows `identifier` (compared by text form). */
        bool binds (const RealtimeParameterIdentifier& identifier) const;
    };

    /** Binds every binding whose view value the view accepts, polled at 30 Hz; the others are
        skipped silently. */
    static void bindParameters (ComponentView& view, const Configuration& configuration);

    /** The colour id of the numeric read-outs that shows a view value ("numberDisplay" the
        number's, "sideNumberDisplay" the side number's, ...); 0 for any other. */
    static int colourIdFor (ViewValueIdentifier viewValueId);
};
