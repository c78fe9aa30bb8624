// The host's side of loading a module: the library and its four exports, found by name as the host
// editor finds them.
#pragma once

#include "interface/records.h"

#include <cstdint>
#include <optional>
#include <string>

struct PluginLibrary {
  HMODULE module = nullptr;
  void(PLUGIN_CALL *setInfo)(HostHandles) = nullptr;
  const char *(PLUGIN_CALL *getName)() = nullptr;
  CommandItem *(PLUGIN_CALL *getFuncsArray)(std::int32_t *) = nullptr;
  void(PLUGIN_CALL *beNotified)(void *) = nullptr;
};

// An export as a function of the type the host gives it; null when there is none.
template <class Function>
Function exportAs(HMODULE module, const char *name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Nothing when the library cannot be loaded or lacks an export; `error` then says which.
std::optional<PluginLibrary> loadPluginLibrary(const std::string &path, std::string &error);
void unloadPluginLibrary(PluginLibrary &library);
