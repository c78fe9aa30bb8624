// A module planted in the working directory under the name of the program's own module, as another
// user who can write there would plant one: loading it runs its constructor, which leaves a file
// named "planted-module-ran" there, whether or not the host then takes it for a module.
#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void leaveMarker() {
  const int marker = open("planted-module-ran", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (marker >= 0) close(marker);
}

} // namespace
