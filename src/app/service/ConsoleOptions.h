#pragma once
// The four options of the command console: how often a command is sent, the
// pause between repeats (ms), and whether the replies are cleared first and
// spaced. They live in the service page; the console and its options dialog
// work on them through these pointers.
struct ConsoleOptions {
  int* Repeats = nullptr;
  int* Period = nullptr;
  int* ClearMode = nullptr;
  int* Space = nullptr;
};
