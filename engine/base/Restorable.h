#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Save and restore of an object that belongs to a measurement session, into and from a
    `juce::ValueTree`. Each implementer documents its own keys. */
class Restorable
{
public:
    enum SaveResult
    {
        saved = 0,
        nothingToSave = 1
    };

    enum RestoreResult
    {
        restored = 0,
        nothingFound = 1,
        madeForOtherFormat = 2 ///< the state was made for another sample rate or block size
    };

    virtual ~Restorable() = default;

    /** Writes the object's state into `tree` (a handle: the caller's tree is written); returns a `SaveResult`. */
    virtual int save (juce::ValueTree tree) = 0;

    /** Reads the object's state from `tree`; returns a `RestoreResult`. */
    virtual int restore (const juce::ValueTree& tree, juce::NotificationType notification) = 0;
};
