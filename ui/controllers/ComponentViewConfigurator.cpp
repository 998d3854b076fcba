/*
 * Works out what a read-out configuration means for a view: its caption, the identifiers it
 * covers, the values to bind and the colour id that goes with a view value. The configuration's
 * list of bindings is the common source for the first three. A binding's view value id decides its
 * place in the caption and whether a given view gets it at all.
 */
#include "ui/controllers/ComponentViewConfigurator.h"

#include "ui/controllers/ParameterToViewBinder.h"
#include "ui/views/LargeNumericView.h"

#include <algorithm>

juce::String ComponentViewConfigurator::Configuration::getDisplayName() const
{
    if (name)
        return name();

    std::vector<RealtimeParameterIdentifier> shown;
    for (const auto& binding : bindings)
    {
        // A quantity bound to two view values is named once, at the place its first binding gave
        // it.
        if (std::find (shown.begin(), shown.end(), binding.parameterId) != shown.end())
            continue;
        const std::size_t wanted = binding.viewValueId == BaseNumericView::numberDisplayID ? 0
                                 : binding.viewValueId == LargeNumericView::sideNumberDisplayID ? 1
                                                                                                  : 2;
        // The minimum keeps the position inside the list built so far. If the side number comes
        // first it goes in at min (1, 0) = 0; the main number is then inserted at 0 and pushes it
        // to 1, so the main number still leads.
        shown.insert (shown.begin() + (std::ptrdiff_t) std::min (wanted, shown.size()), binding.parameterId);
    }

    juce::StringArray names;
    for (const auto& identifier : shown)
        names.add (composeViewValueIdentifier (identifier).getShortName());
    return names.joinIntoString (" + ");
}

std::vector<RealtimeParameterIdentifier> ComponentViewConfigurator::Configuration::getIdentifiers() const
{
    std::vector<RealtimeParameterIdentifier> identifiers;
    for (const auto& binding : bindings)
        identifiers.push_back (binding.parameterId);
    return identifiers;
}

bool ComponentViewConfigurator::Configuration::binds (const RealtimeParameterIdentifier& identifier) const
{
    return std::any_of (bindings.begin(), bindings.end(), [&] (const Binding& b) { return b.parameterId == identifier; });
}

void ComponentViewConfigurator::bindParameters (ComponentView& view, const Configuration& configuration)
{
    // bind takes the parameter by reference, so a binding without one has to be passed over before
    // the pointer is dereferenced.
    for (const auto& binding : configuration.bindings)
        if (binding.parameter != nullptr && view.acceptsValue (binding.viewValueId))
            ParameterToViewBinder::bind (view, binding.viewValueId, *binding.parameter, 30);
}

int ComponentViewConfigurator::colourIdFor (ViewValueIdentifier viewValueId)
{
    if (viewValueId == BaseNumericView::numberDisplayID)
        return BaseNumericView::numberColourId;
    if (viewValueId == BaseNumericView::parameterNameID)
        return BaseNumericView::parameterNameColourId;
    if (viewValueId == BaseNumericView::unitNameID)
        return BaseNumericView::unitTextColourId;
    if (viewValueId == LargeNumericView::sideNumberDisplayID)
        return BaseNumericView::sideNumberColourId;
    return 0;
}
