/*
 * Connects read-out configurations to the slots of a placement manager. `addChoice` picks the view
 * class with `kindFor` and registers a factory under the slot's path; the manager later calls
 * `create` and then `configure` on it for each new view. `pathOf` and `nameOf` build the keys for
 * both registration and `chooseDefault`, so a stored choice finds its factory only while both
 * sides use them.
 */
#include "ui/controllers/ComponentViewFactory.h"

#include "profiles/identifiers/ParameterIdentifiers.h"
#include "ui/views/CorrelationGradeView.h"
#include "ui/views/LargeNumericView.h"
#include "ui/views/SimpleNumericView.h"
#include "ui/views/SmallNumericView.h"

ComponentViewFactory::ComponentViewFactory (ComponentViewInSectionPlacementManager& managerToUse, juce::String nameToUse,
                                            ComponentViewConfigurator::Configuration configurationToUse, Kind kindToUse,
                                            juce::String sectionPathToUse)
    : manager (&managerToUse), name (std::move (nameToUse)), configuration (std::move (configurationToUse)),
      kind (kindToUse), sectionPath (std::move (sectionPathToUse))
{
}

std::unique_ptr<ComponentView> ComponentViewFactory::create()
{
    switch (kind)
    {
        case Kind::simple:      return std::make_unique<SimpleNumericView>();
        case Kind::small:       return std::make_unique<SmallNumericView>();
        case Kind::large:       return std::make_unique<LargeNumericView>();
        case Kind::correlation: return std::make_unique<CorrelationGradeView>();
    }
    // Reached only with a value outside the enumerators; the manager then leaves the slot as it
    // is.
    return {};
}

void ComponentViewFactory::configure (ComponentView& view)
{
    // A configuration may come without a wiring function; the tooltip and the click are still set
    // up below.
    if (configuration.configure)
        configuration.configure (view, configuration);

    // Views of other classes get neither the tooltip nor the menu click.
    if (auto* numeric = dynamic_cast<BaseNumericView*> (&view))
    {
        numeric->setTooltip (tooltip);
        // Lives as long as the view; the menu opens asynchronously, after the click's handler.
        numeric->getParameterNameClickEvent().subscribe (Events::EventSubscription<> ([m = manager, path = sectionPath]
        {
            if (auto* placement = m.get())
                placement->showChoicesFor (path);
        }));
    }
}

juce::String ComponentViewFactory::pathOf (const juce::String& sectionName)
{
    return "*/" + sectionName;
}

juce::String ComponentViewFactory::nameOf (const juce::String& sectionName, const ComponentViewConfigurator::Configuration& c)
{
    return sectionName + ":" + c.getDisplayName();
}

std::optional<ComponentViewFactory::Kind> ComponentViewFactory::kindFor (const juce::String& sectionName,
                                                                        const ComponentViewConfigurator::Configuration& c)
{
    const bool large = sectionName.contains ("Large");
    if (c.binds (ParameterIdentifiers::lrCorrelation()))
        return large ? std::nullopt : std::optional<Kind> (Kind::correlation);
    if (large)
        return Kind::large;
    // Tested after the large case: two bindings are accepted in "LargeView_1" but refused in
    // "SmallView_1".
    if (c.bindings.size() > 1)
        return std::nullopt;
    return Kind::small;
}

bool ComponentViewFactory::addChoice (ComponentViewInSectionPlacementManager& manager, const juce::String& sectionName,
                                      const ComponentViewConfigurator::Configuration& c)
{
    const auto kind = kindFor (sectionName, c);
    if (! kind)
        return false;
    // The factory takes its own copy of the configuration, so `c` may be a temporary or a loop
    // variable.
    manager.addFactory (pathOf (sectionName),
                        std::make_unique<ComponentViewFactory> (manager, nameOf (sectionName, c), c, *kind, pathOf (sectionName)));
    return true;
}

void ComponentViewFactory::chooseDefault (ComponentViewInSectionPlacementManager& manager, const juce::String& sectionName,
                                          const ComponentViewConfigurator::Configuration& c)
{
    // Only an empty choice is replaced; a stored name that matches no factory stays. Storing the
    // default triggers the manager's listener, which can build the view only if `addChoice` ran
    // before.
    if (manager.getChoice (pathOf (sectionName)).isEmpty())
        manager.setChoice (pathOf (sectionName), nameOf (sectionName, c));
}
