/*
 * Pins down constants that other code relies on: the text of property keys, the names of
 * measurement parameters and a few colours, spans and paddings. The tests only read the constants
 * and share no state, so their order does not matter. A failure means that a key or visible name
 * has changed.
 */
#include "engine/base/EngineKeys.h"
#include "profiles/identifiers/ParameterIdentifiers.h"
#include "profiles/ProfileKeys.h"
#include "ui/toolkit/ProductConstants.h"

#include <gtest/gtest.h>

namespace
{

TEST (ProductConstants, KeysAreTheirOwnNamesAndTheTwoTruePeakKeysMatch)
{
    // The history layer and the measuring unit share the text "truepeak": pooled identifiers compare equal.
    EXPECT_EQ (HistoryLayerKeys::truepeak, juce::Identifier (Processing::Keys::truePeakSet));
    // The key is spelled this way in the code, and the text must match it letter by letter.
    EXPECT_EQ (HistoryLayerKeys::shorterm.toString(), "shorterm");
    EXPECT_EQ (UIKeys::showTruePeakView.toString(), "showTruePeakView");
    EXPECT_EQ (UIKeys::relativePositionOfReferenceValueInBargraph.toString(), "relativePositionOfReferenceValueInBargraph");
    EXPECT_NE (UIKeys::showHistoryView, Audio::EngineKeys::shouldMeasure);
}

TEST (ProductConstants, DerivedParameterNamesKeepTheirBaseAndModifierOrder)
{
    // Modifiers extend both names in their order: True Peak with hold and ppm gives "TP hold ppm"
    // and "True Peak hold ppm". The leading blank in " LR Corr" is part of the expected name.
    const struct
    {
        const RealtimeParameterIdentifier& id;
        const char* shortName;
        const char* longName;
    } cases[] = {
        { ParameterIdentifiers::integratedLoudness(), "IL", "Integrated Loudness" },
        { ParameterIdentifiers::dialogLoudness(), "Dia IL", "Dialog Loudness" },
        { ParameterIdentifiers::shortTermLoudness(), "S", "Short Term Loudness" },
        { ParameterIdentifiers::momentaryLoudness(), "M", "Momentary Loudness" },
        { ParameterIdentifiers::truePeak(), "TP", "True Peak" },
        { ParameterIdentifiers::truePeakHoldPpm(), "TP hold ppm", "True Peak hold ppm" },
        { ParameterIdentifiers::maxTruePeak(), "max. TP", "max. True Peak" },
        { ParameterIdentifiers::lrCorrelation(), " LR Corr", "LR Correlation" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.id.getShortName(), c.shortName);
        EXPECT_EQ (c.id.getLongName(), c.longName);
    }
    // The modifiers carry an "@" that does not appear in the finished names.
    EXPECT_EQ (ParameterIdentifiers::truePeakHoldPpm().getModifiers(), (juce::StringArray { "@ hold", "@ ppm" }));
    // The long name comes first in the list, then the short one.
    EXPECT_EQ (ParameterIdentifiers::lrCorrelation().getNames(), (juce::StringArray { "LR Correlation", " LR Corr" }));
}

TEST (ProductConstants, PaletteCopiesFollowTheirSources)
{
    EXPECT_EQ (Palette::historyBackground, Palette::readoutBackground);
    EXPECT_EQ (Palette::button, Palette::background);
    // The spans run from one second to one hour.
    EXPECT_EQ (TimeWindowSpansInSeconds.front(), 1.0);
    EXPECT_EQ (TimeWindowSpansInSeconds.back(), 3600.0);
    EXPECT_EQ (Metrics::mainPanelPadding.getRight(), 40);
    EXPECT_EQ (Metrics::truePeakPanelPadding.getBottom(), 39);
}

} // namespace
