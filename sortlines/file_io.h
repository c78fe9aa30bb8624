// Reading the input and writing the result for sortlines: whole files in few large calls, and a
// file that is replaced either whole or not at all.
#pragma once

#include <string>
#include <string_view>

// Reads all of `path`, or of standard input for "-". On failure `error` names the file and why.
bool readInput(const std::string &path, std::string &bytes, std::string &error);

// Writes `bytes` to `path`. A regular file (or a new one) is written beside it under a temporary
// name, flushed to disk, given the original's permissions and renamed over it, so that on any
// failure the original stays as it was and the temporary file is gone. Anything else there (a
// device, a pipe) is written directly.
bool writeOutput(const std::string &path, std::string_view bytes, std::string &error);

bool writeStandardOutput(std::string_view bytes, std::string &error);

// The directory of the running program, where the module built with it lies.
std::string programDirectory();
