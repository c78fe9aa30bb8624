// Why a file could not be replaced, beyond what errno can say. One list for every platform.
#pragma once

enum class Failure {
  none,
  system,           // errno says why
  notRegular,       // -i on a device, a FIFO, a socket or a folder
  changedMeanwhile, // the name no longer holds the file that was found there
  changedWhileRead, // the file found there was changed after it was opened
};
