// The whole editor on a processor.

#include "editor/Peer.h"
#include "support/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// Compares no values: it passes when the editor can be built, run and rendered on a prepared
// processor, and prints the editor's size.
TEST (PeerWindow, Draft)
{
    Audio::PluginProcessor processor (false);
    processor.prepareToPlay (48000.0, 512);
    Peer editor (processor);
    orvala::test::pumpMessages (300);
    std::cout << editor.getWidth() << " x " << editor.getHeight() << "\n";
    orvala::test::renderToPng (editor);
    processor.releaseResources();
}
} // namespace
