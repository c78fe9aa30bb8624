// The command table.
#include "module/plugin/command_table.h"

#include "module/plugin/commands.h"
#include "module/sort/sort_options.h"

#include <cstring>

// Static storage, so every commandId starts at zero until the host writes it; fillCommandTable
// sets the other fields only.
CommandItem commandTable[commandCount];

namespace {

void fillEntry(CommandItem &entry, const char *caption, CommandFunction command, bool checked) {
  // The host reads all 64 bytes, so everything behind the caption's terminator is zero.
  std::memset(entry.itemName, 0, sizeof entry.itemName);
  // At most 63 bytes are copied, so byte 63 keeps the memset's zero and a longer caption is cut to
  // 63 characters.
  std::strncpy(entry.itemName, caption, sizeof entry.itemName - 1);
  entry.command = command;
  entry.initiallyChecked = checked ? 1 : 0;
}

} // namespace

void fillCommandTable() {
  fillEntry(commandTable[ascendingEntry], "Ascending", sortAscending, false);
  fillEntry(commandTable[descendingEntry], "Descending", sortDescending, false);
  fillEntry(commandTable[caseSensitivityEntry], "Use Case-sensitivity", toggleCaseSensitivity,
            sortOptions.caseSensitive);
  // The "-" caption is what fixUpSeparators later turns into a real separator; its function does
  // nothing.
  fillEntry(commandTable[separatorEntry], "-", separatorCommand, false);
  // The two compare entries take opposite marks from compareFromColumn, so exactly one starts
  // checked.
  fillEntry(commandTable[entireLineEntry], "Compare entire line", compareEntireLine,
            !sortOptions.compareFromColumn);
  fillEntry(commandTable[fromColumnEntry], "Compare from selection column",
            compareFromSelectionColumn, sortOptions.compareFromColumn);
}
