// Where the programs run under Wine find the module and the edit control: in their own folder,
// where the build puts them all.
#pragma once

#include <string>

// The path of a file in the running program's folder.
std::string besideProgram(const std::string &name);
std::string pluginPath();
