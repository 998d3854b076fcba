#pragma once

/** The product's and its maker's names, as folders, file names, reports and the about box spell
    them. Any thread. */
namespace ProductInfo
{
inline constexpr const char* name = "ORVALA";
inline constexpr const char* maker = "tulmar";
} // namespace ProductInfo
