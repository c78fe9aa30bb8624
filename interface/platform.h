// Where the Windows calls come from: the platform's own headers on Windows, our stand-in elsewhere.
// This is the only file that makes that choice.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The host calls the exports and the menu commands with the caller-cleans convention.
#define PLUGIN_CALL __cdecl
#else
#include "standin/win32.h"
#define PLUGIN_CALL
#endif
