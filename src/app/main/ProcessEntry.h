#pragma once
// The program's windows, created once each in their fixed order and living
// until the process ends.
#include <QStringList>

// Creates the 47 windows, the main window first. Ends with ProcessExit when
// the main window refuses to start; the windows made so far are destroyed.
void CreateWindows();
// Destroys them in reverse order (the main window last). Safe to call twice.
void DestroyWindows();
// The global names of the windows created, in creation order.
QStringList CreatedWindowNames();

// The whole process: application object, windows, message loop, the bounded
// stop of worker threads. Returns the exit code.
int RunProcess(int argc, char** argv);
