#pragma once
// Playing the program's wave files. There is no sound library in the stack, so
// a desktop player found on the PATH (PipeWire, PulseAudio or ALSA) plays
// them; the file name goes to it as an argument, never through a shell.
#include <QString>

namespace platform {

// Starts playing the file and returns at once. False when no player could be
// started.
bool PlaySoundAsync(const QString& path);
// Plays the file and returns when it has ended (at most timeoutMs). False when
// no player could be started or the player failed.
bool PlaySoundSync(const QString& path, int timeoutMs = 10000);

}  // namespace platform
