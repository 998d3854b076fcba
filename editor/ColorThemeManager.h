#pragma once

#include "editor/ColorTheme.h"
#include "ui/controllers/ColoredScaleDescription.h"
#include "ui/controllers/events/Event.h"
#include "ui/toolkit/base/ValueTreePropertyListener.h"

#include <vector>

/** The editor's keeper of the chosen colour theme: the theme lives in one property of the "UI"
    tree (so it survives closing the editor; without the property it is "Theme1"), and every
    change of that property, from whichever writer, notifies the subscribers of `onThemeChanged`
    once, after the cached theme was re-read. Subscribers whose hook died are dropped first.
    Message thread.

    @code
    ColorThemeManager themes ({ uiTree, ColorThemeManager::propertyKey });
    themes.onThemeChanged.subscribe ([&] { recolour (themes.getCurrentTheme()); }, hook);
    themes.currentTheme = ColorThemeManager::getAvailableThemes()[4]; // "Theme5"
    @endcode */
class ColorThemeManager
{
public:
    /** "colorThemeManager", the key of the stored theme. */
    static const juce::Identifier propertyKey;

    /** Listens to `property` (the "UI" tree and `propertyKey`), without an immediate call. */
    explicit ColorThemeManager (const ValueTreeProperty& property);

    /** The seven built-in themes, "Theme1" to "Theme7", built anew on every call. */
    static std::vector<ColorTheme> getAvailableThemes();

    /** A copy of the cached theme. */
    ColorTheme getCurrentTheme() const { return currentTheme.get(); }

    /** Fired after each change of the stored theme. */
    Events::Event<> onThemeChanged;

    /** The stored theme; assign a theme to change it (an equal theme writes nothing). */
    juce::CachedValue<ColorTheme> currentTheme;

private:
    void themeChanged();

    ValueTreePropertyListener listener;

    JUCE_DECLARE_NON_COPYABLE (ColorThemeManager)
};

/** Keeps a colour description of the bar meters in the colours of the manager's theme: once now
    and after every theme change, the description takes the theme's colours and, when its number
    of points no longer is the number of colours plus one, an evenly divided scale from its first
    to its last point value (without text). Writes the tree only when the result differs. The
    subscription lives as long as the manager; `description` must live as long. Message thread. */
void bindToColorTheme (ColorThemeManager& manager, juce::CachedValue<ColoredScaleDescription>& description);

/** `description` in the colours of `theme`, re-divided as `bindToColorTheme` describes; a theme
    without colours leaves the description as it is. */
ColoredScaleDescription withThemeColours (const ColoredScaleDescription& description, const ColorTheme& theme);
