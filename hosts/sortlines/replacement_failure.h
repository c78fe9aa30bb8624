// Why a file could not be replaced, beyond what errno can say. One list for every platform.
#pragma once

enum class Failure {
  none,
  system,           // errno says why
  notRegular,       // -i on a device, a FIFO, a socket or a folder
  changedMeanwhile, // the name no longer holds the file that was found there
  changedWhileRead, // the file found there was changed after it was opened
};

// Words for a failure errno cannot name, the same on every platform; nullptr for Failure::system.
inline const char *describeFailure(Failure failure) {
  switch (failure) {
  case Failure::changedMeanwhile:
    return "changed by another program meanwhile";
  case Failure::changedWhileRead:
    return "changed while it was read";
  case Failure::notRegular:
    return "not a regular file";
  default:
    return nullptr;
  }
}
