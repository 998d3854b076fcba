/*
 * Keeps the chosen theme in one tree property and recolours scale descriptions from it. A change
 * of that property runs themeChanged, which notifies onThemeChanged; the lambda subscribed by
 * bindToColorTheme answers by writing a recoloured description through its own cached value.
 */
#include "editor/ColorThemeManager.h"

const juce::Identifier ColorThemeManager::propertyKey { "colorThemeManager" };

namespace
{
std::vector<juce::Colour> colours (std::initializer_list<juce::uint32> argb)
{
    std::vector<juce::Colour> result;
    for (auto c : argb)
        result.emplace_back (c);
    return result;
}
} // namespace

std::vector<ColorTheme> ColorThemeManager::getAvailableThemes()
{
    // The first entry doubles as the default theme, so reordering the list changes what an editor
    // without a stored theme shows.
    return { { "Theme1", colours ({ 0xFF95C7F9, 0xFFC5FF4D, 0xFFF492B3 }) },
             { "Theme2", colours ({ 0xFF85AF29, 0xFFF1FFAC, 0xFFF76890 }) },
             { "Theme3", colours ({ 0xFF92A0B3, 0xFFCDD7F1, 0xFFC7637E }) },
             { "Theme4", colours ({ 0xFFA0BE5E, 0xFFD9E3FF, 0xFFD0FF66 }) },
             { "Theme5", colours ({ 0xFF4AC2FD, 0xFFFD7AAD, 0xFF5AFF5A, 0xFFFD7AAD, 0xFFFF4C4C }) },
             { "Theme6", colours ({ 0xFF8E9BAE, 0xFFD3EDFD, 0xFFCDD7F1, 0xFFD3EDFD, 0xFFC7637E }) },
             { "Theme7", colours ({ 0xFF8F9DB0, 0xFFF1FFAC, 0xFF85AF29, 0xFFF1FFAC, 0xFFF76890 }) } };
}

ColorThemeManager::ColorThemeManager (const ValueTreeProperty& property)
{
    auto tree = property.tree;
    currentTheme.referTo (tree, property.property, nullptr, getAvailableThemes().front());
    listener.listenTo (currentTheme, [this] { themeChanged(); }, ValueTreePropertyListener::whenChanged);
}

void ColorThemeManager::themeChanged()
{
    // The cached value hears the tree through a listener of its own, so it might still hold the
    // old theme here; subscribers read it through getCurrentTheme.
    currentTheme.forceUpdateOfCachedValue();
    onThemeChanged.notify();
}

ColoredScaleDescription withThemeColours (const ColoredScaleDescription& description, const ColorTheme& theme)
{
    if (theme.colours.empty())
        return description;

    auto result = description;
    result.colours = theme.colours;

    const auto& points = result.scale.getPoints();
    // Theme1's three colours fit a scale of four points, which stays as it is. Theme5's five
    // colours need six, so a four-point scale is rebuilt from its end values and loses its inner
    // points.
    if (points.size() != theme.colours.size() + 1)
    {
        tulmar::ScaleDescription ends;
        if (! points.empty())
        {
            ends.addPoint ({ points.front().value, 0.0f });
            ends.addPoint ({ points.back().value, 1.0f });
        }
        // The early return for an empty theme keeps this subtraction from wrapping around; five
        // colours pass 4.
        const auto divided = ends.subdivided ((unsigned) theme.colours.size() - 1);
        result.scale = tulmar::ScaleDescription (divided.getPoints(), divided.getText());
    }
    return result;
}

void bindToColorTheme (ColorThemeManager& manager, juce::CachedValue<ColoredScaleDescription>& description)
{
    auto update = [&manager, &description]
    {
        description.forceUpdateOfCachedValue();
        description = withThemeColours (description.get(), manager.getCurrentTheme());
    };
    manager.onThemeChanged.subscribe (Events::EventSubscription<> (update));
    update();
}
