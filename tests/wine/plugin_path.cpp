// Files beside the running program.
#include "tests/wine/plugin_path.h"

#include "interface/platform.h"

// The program's own path, from the module handle of the running executable, cut after its last
// slash or backslash.
std::string besideProgram(const std::string &name) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  // With no separator in the path, npos + 1 wraps to zero and the whole folder is erased, leaving
  // just the name.
  folder.erase(folder.find_last_of("\\/") + 1);
  return folder + name;
}

std::string pluginPath() { return besideProgram("Sort.dll"); }
