#include "app/main/ProcessEntry.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv) {
  // Before anything opens a descriptor: a closed standard error must not be
  // given to the first file or pipe the program makes.
  platform::TakeStandardDescriptors();
  return RunProcess(argc, argv);
}
