// The plug-in tests load only the bundles of the build under test: the hosts also search the
// user's folders (JUCE's LV2 host always loads ~/.lv2 first, and the first bundle of a URI wins),
// so a copy installed there by scripts/run.sh would be loaded instead. While the tests run, HOME
// names an empty scratch folder; the Standalone started by a test keeps its settings there too.

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{

class ScratchHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (const auto* home = std::getenv ("HOME"))
            previous = home;
        home.emplace ("orvala-plugin-test-home");
        ::setenv ("HOME", home->get().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        home.reset();
    }

private:
    std::optional<std::string> previous;
    std::optional<orvala::test::ScratchFolder> home;
};

[[maybe_unused]] auto* const scratchHome = ::testing::AddGlobalTestEnvironment (new ScratchHome);

} // namespace
