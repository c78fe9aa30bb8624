// Where the programs run under Wine find the module: Sort.dll in their own folder, where the build
// puts both.
#pragma once

#include <string>

std::string pluginPath();
