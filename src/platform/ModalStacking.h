#pragma once
// Keeps modal windows usable where no window manager stacks them (a bare X
// server, a kiosk session): every modal top-level window becomes transient
// for the window that opened it (or the main window), is centred over it when
// it is a message box, and stays above the windows it blocks, even when one
// of those is mapped after it.
class QWidget;

namespace platform {

// Lives as long as the main window (it is its child).
void KeepModalWindowsOnTop(QWidget* mainWindow);

}  // namespace platform
