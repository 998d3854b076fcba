#pragma once
// no orvala_juce among the declared libraries
#include <juce_core/juce_core.h>
#include <vector>
