// The library entry routine, the exports and the one-time separator fix-up.
#include "module/plugin/entry_points.h"

#include "module/hostcalls/host.h"
#include "module/plugin/catch_all.h"
#include "module/plugin/command_table.h"

namespace {

constexpr char moduleName[] = "Sort";

// Whether the separators have been made: the fix-up runs once.
bool separatorsFixedUp = false;

constexpr MENUITEMINFOA makeSeparatorItemInfo() {
  MENUITEMINFOA info{};
  info.cbSize = sizeof(MENUITEMINFOA);
  info.fMask = MIIM_TYPE;
  info.fType = MFT_SEPARATOR;
  return info;
}
const MENUITEMINFOA separatorItemInfo = makeSeparatorItemInfo();

// The host cannot make a separator from a table entry, so the module turns every entry whose
// caption starts with "-" into one, once, when the host first speaks to it after building the menu.
void fixUpSeparators() {
  if (separatorsFixedUp) return;
  MENUITEMINFOA info = separatorItemInfo;
  for (int i = 0; i < commandCount; ++i) {
    const CommandItem &entry = commandTable[i];
    if (entry.itemName[0] == '-') setMenuItemInfo(entry.commandId, info);
  }
  separatorsFixedUp = true;
  drawMenuBar();
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) fillCommandTable();
  return TRUE;
}

void PLUGIN_CALL setInfo(HostHandles handles) { hostHandles = handles; }

const char *PLUGIN_CALL getName() { return moduleName; }

CommandItem *PLUGIN_CALL getFuncsArray(std::int32_t *count) {
  *count = commandCount;
  return commandTable;
}

void PLUGIN_CALL beNotified(void *) { catchAll(fixUpSeparators); }
