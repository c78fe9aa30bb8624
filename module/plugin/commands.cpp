// The menu commands: the two sorts, the separator's, and the three options with their check marks.
#include "module/plugin/commands.h"

#include "module/door/host.h"
#include "module/plugin/command_table.h"
#include "module/plugin/contained.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"

void PLUGIN_CALL sortAscending() {
  contained([] { sortLines(true); });
}

void PLUGIN_CALL sortDescending() {
  contained([] { sortLines(false); });
}

void PLUGIN_CALL separatorCommand() {}

// The flag changes before the menu is touched, so it holds for the next sort even if the menu
// cannot be reached (before setInfo, say).
void PLUGIN_CALL toggleCaseSensitivity() {
  contained([] {
    sortOptions.caseSensitive = !sortOptions.caseSensitive;
    checkMenuItem(commandTable[caseSensitivityEntry].commandId, sortOptions.caseSensitive);
  });
}

// Picking the mode already chosen sets both marks again: a radio item is not unchecked by a pick.
void PLUGIN_CALL compareEntireLine() {
  contained([] {
    sortOptions.compareFromColumn = false;
    updateCompareChecks();
  });
}

void PLUGIN_CALL compareFromSelectionColumn() {
  contained([] {
    sortOptions.compareFromColumn = true;
    updateCompareChecks();
  });
}

void updateCompareChecks() {
  checkMenuItem(commandTable[entireLineEntry].commandId, !sortOptions.compareFromColumn);
  checkMenuItem(commandTable[fromColumnEntry].commandId, sortOptions.compareFromColumn);
}
