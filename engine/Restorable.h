#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** An object that belongs to a measurement session: it saves itself into a value tree and restores
    itself from one. Each implementer documents its own keys. */
class Restorable
{
public:
    /** Results of `save`. */
    enum SaveResult
    {
        saved = 0,
        nothingToSave = 1
    };

    /** Results of `restore`. */
    enum RestoreResult
    {
        restored = 0,
        nothingFound = 1,
        madeForOtherSampleRateOrBlockSize = 2
    };

    virtual ~Restorable() = default;

    /** Writes the object's state into `tree`; returns a `SaveResult`. */
    virtual int save (juce::ValueTree& tree) = 0;

    /** Reads the object's state from `tree`; returns a `RestoreResult`. */
    virtual int restore (const juce::ValueTree& tree, juce::NotificationType notification) = 0;
};
