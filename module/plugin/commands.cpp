// The menu commands: the two sorts, the separator's, and the three options with their check marks.
#include "module/plugin/commands.h"

#include "module/hostcalls/host.h"
#include "module/plugin/catch_all.h"
#include "module/plugin/command_table.h"
#include "module/sort/sort_lines.h"
#include "module/sort/sort_options.h"

void PLUGIN_CALL sortAscending() {
  catchAll([] { sortLines(true); });
}

void PLUGIN_CALL sortDescending() {
  catchAll([] { sortLines(false); });
}

void PLUGIN_CALL separatorCommand() {}

// The flag changes before the menu is touched, so it holds for the next sort even if the menu
// cannot be reached (before setInfo, say).
void PLUGIN_CALL toggleCaseSensitivity() {
  catchAll([] {
    sortOptions.caseSensitive = !sortOptions.caseSensitive;
    checkMenuItem(commandTable[caseSensitivityEntry].commandId, sortOptions.caseSensitive);
  });
}

// Picking the mode already chosen sets both marks again: a radio item is not unchecked by a pick.
void PLUGIN_CALL compareEntireLine() {
  catchAll([] {
    sortOptions.compareFromColumn = false;
    updateCompareChecks();
  });
}

void PLUGIN_CALL compareFromSelectionColumn() {
  catchAll([] {
    sortOptions.compareFromColumn = true;
    updateCompareChecks();
  });
}

void updateCompareChecks() {
  checkMenuItem(commandTable[entireLineEntry].commandId, !sortOptions.compareFromColumn);
  checkMenuItem(commandTable[fromColumnEntry].commandId, sortOptions.compareFromColumn);
}
