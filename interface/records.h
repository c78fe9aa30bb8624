// The two records exchanged with the host: the window handles it hands over and one menu command.
#pragma once

#include "interface/platform.h"

#include <cstddef>
#include <cstdint>

// The host's main window and its two edit controls, received by value through setInfo.
struct HostHandles {
  HWND hostWindow;
  HWND primaryEditor;
  HWND secondaryEditor;
};

using CommandFunction = void(PLUGIN_CALL *)();

// One entry of the menu the host builds for the module. The host reads the caption, the function
// and the initial check mark, and writes commandId, the identifier of the menu item it made.
struct CommandItem {
  char itemName[64];
  CommandFunction command;
  std::int32_t commandId;
  std::int32_t initiallyChecked;
};

// The host reads these records by offset, so on 32-bit Windows they must match it to the byte.
// 64-bit builds keep the platform's natural layout, with 8-byte pointers and handles.
inline constexpr bool is32Bit = sizeof(void *) == 4;
static_assert(!is32Bit || sizeof(HostHandles) == 12, "HostHandles is three 32-bit handles");
static_assert(!is32Bit || sizeof(CommandItem) == 76, "CommandItem is 76 bytes on 32-bit");
static_assert(!is32Bit || offsetof(CommandItem, command) == 64, "command follows the caption");
static_assert(!is32Bit || offsetof(CommandItem, commandId) == 68, "commandId at 68");
static_assert(!is32Bit || offsetof(CommandItem, initiallyChecked) == 72, "initiallyChecked at 72");
static_assert(!is32Bit || sizeof(MENUITEMINFOA) == 48, "the menu calls read a 48-byte record");
