// The true-peak panel of the editor: one bar meter per measured channel.

#include "editor/Peer.h"

void Peer::setupTruePeakView()
{
}
