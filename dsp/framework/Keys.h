#pragma once

// Parameter, runtime-parameter and aux-output keys of the algorithm framework. Every key is
// defined once here; callers use these constants, never their own string literals.

namespace tulmar::Keys
{

} // namespace tulmar::Keys
