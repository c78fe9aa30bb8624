// Loading a module by its exported names.
#include "hosts/parts/plugin_library.h"

namespace {

template <class Function>
bool findExport(HMODULE module, const char *name, Function &function, std::string &error) {
  function = exportAs<Function>(module, name);
  if (!function) error = std::string("does not export ") + name + ", which a host needs";
  return function != nullptr;
}

} // namespace

std::optional<PluginLibrary> loadPluginLibrary(const std::string &path, std::string &error) {
  PluginLibrary library;
  library.module = LoadLibraryA(path.c_str());
  if (!library.module) {
    error = "cannot be loaded as a library";
    return std::nullopt;
  }
  // The chain stops at the first missing export, so `error` names only that one and any later
  // exports stay unchecked.
  if (findExport(library.module, "setInfo", library.setInfo, error) &&
      findExport(library.module, "getName", library.getName, error) &&
      findExport(library.module, "getFuncsArray", library.getFuncsArray, error) &&
      findExport(library.module, "beNotified", library.beNotified, error))
    return library;
  // The caller gets no library to unload on this path, so the module loaded above is freed here.
  FreeLibrary(library.module);
  return std::nullopt;
}

void unloadPluginLibrary(PluginLibrary &library) {
  if (library.module) FreeLibrary(library.module);
  // Resetting leaves a null module, so a second unload frees nothing.
  library = PluginLibrary{};
}
