// The history panel of the editor: the loudness history, its overview and their controls.

#include "editor/Peer.h"

void Peer::setupHistoryView()
{
}
