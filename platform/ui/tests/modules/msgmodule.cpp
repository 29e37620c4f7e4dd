// A library that registers a window message while it is loaded, as a deliverable does.
#include "platform/messages.h"

namespace {
const unsigned g_updateTree = plat::RegisterWindowMessage("VexoUpdateZanTree");
}

extern "C" unsigned MODULE_FUNCTION() { return g_updateTree; }
