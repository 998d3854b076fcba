#pragma once
#include "b/B.h"
#include <juce_core/juce_core.h>
