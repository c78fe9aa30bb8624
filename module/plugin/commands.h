// The functions behind the menu items. Each takes no arguments, returns nothing, and lets nothing
// escape into the host: an exception that reached the host's code would take it down, and the
// user's unsaved documents with it.
#pragma once

#include "interface/platform.h"

void PLUGIN_CALL sortAscending();
void PLUGIN_CALL sortDescending();
void PLUGIN_CALL separatorCommand();
void PLUGIN_CALL toggleCaseSensitivity();
void PLUGIN_CALL compareEntireLine();
void PLUGIN_CALL compareFromSelectionColumn();

// Checks exactly one of the two compare-mode items, the one of the current mode.
void updateCompareChecks();
