// Every page frame now has its own file; StandInFrames.h gathers them for
// the main window.
#include "app/main/StandInFrames.h"
