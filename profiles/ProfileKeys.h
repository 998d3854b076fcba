#pragma once

// Keys of the stored form of profiles, profile values and the profile manager, and the names of
// the algorithm property sets and their parameters. Every key is defined once here. Some keep
// historical spellings ("intergatedMomentary") on purpose: stored sessions and the measuring
// units use them.

namespace Processing::Keys
{

// Profile value properties.
inline constexpr const char* identifier = "identifier";
inline constexpr const char* type = "type";
inline constexpr const char* value = "value";
inline constexpr const char* tolerance = "tolerance";
inline constexpr const char* scale = "scale";
inline constexpr const char* scaleRelativeValue = "scaleRelative.value";
inline constexpr const char* scaleRelativeUnitLabel = "scaleRelative.unitLabel";

// Children of a profile tree.
inline constexpr const char* values = "Values";
inline constexpr const char* enabledOptionalValues = "EnabledOptionalValues";
inline constexpr const char* algorithmProperties = "AlgorithmProperties";

// Profile manager.
inline constexpr const char* activeProfileId = "activeProfileId";

// Algorithm property sets, one per measuring unit.
inline constexpr const char* integratedMomentarySet = "intergatedMomentary";
inline constexpr const char* rangeShortTermSet = "rangeShortterm";
inline constexpr const char* dialogSet = "dialog";
inline constexpr const char* truePeakSet = "truepeak";

// Parameters of an algorithm property set.
inline constexpr const char* hopSizeInSec = "hopSizeInSec";                                   ///< double, seconds
inline constexpr const char* blockSizeInSec = "blockSizeInSec";                               ///< double, seconds
inline constexpr const char* absoluteGatingThresholdInLUFS = "absoluteGatingThresholdInLUFS"; ///< int, LUFS
inline constexpr const char* relativeGatingThresholdInLU = "relativeGatingThresholdInLU";     ///< int, LU

} // namespace Processing::Keys
