#pragma once

#include "profiles/Profile.h"

#include <optional>
#include <vector>

namespace Processing
{

class ProfileManager;

/** The 26 built-in profiles in their fixed order, the first being "ITU-R BS.1770-4". Built from
    code on every call; nothing is cached. */
std::vector<Profile> createBuiltInProfiles();

/** A fresh copy of the built-in profile with this name, or nothing ("Reset To Default"). */
std::optional<Profile> findBuiltInProfile (const juce::Identifier& name);

/** Adds the built-in profiles to `manager` in their order; the first becomes the active one when
    the manager held no profile before. */
void addBuiltInProfiles (ProfileManager& manager);

} // namespace Processing
