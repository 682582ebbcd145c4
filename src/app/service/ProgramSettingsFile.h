#pragma once
// The program settings file CONFIG/Rivezu50.ini: the language file in use,
// the user's comments on the inputs of the main unit and the head units, and
// the connection settings. Fifteen blocks in a fixed order, each a key line
// naming window, control and property, its value line or lines and an empty
// line. The reader takes the keys in any order and skips what it does not
// know, so older files with other layouts are read too.
#include <QString>
#include <QStringList>
#include <array>

#include "printers/Unitservicecomport.h"

namespace servicepage {

// The five unit-input comments, in file order: inputs X2..X5 of the main unit,
// input X4 of the head units.
constexpr int kCommentCount = 5;
// Window and control of each comment.
struct CommentKey {
  const char* window;
  const char* control;
};
const std::array<CommentKey, kCommentCount>& CommentKeys();
// A comment nobody has written yet.
QString DefaultComment();

struct ProgramSettings {
  QString LanguagePath;
  std::array<QString, kCommentCount> Comments;
  ConnectionSettings Connection;
  ProgramSettings();
};

// What the reader found besides the values themselves.
struct ProgramSettingsRead {
  // The language key was seen (its value may be empty).
  bool languageSeen = false;
};

// The whole file, 81 lines.
QStringList ProgramSettingsLines(const ProgramSettings& settings);
// Applies every recognised key of `lines` onto `settings`; the rest of
// `settings` keeps its values. A key on the last line is never taken; a list
// cut short by the end of the file takes the lines there are; a flag whose
// value is not a decimal number leaves the flag as it was.
ProgramSettingsRead ParseProgramSettings(const QStringList& lines, ProgramSettings& settings);

// "Rivezu50.ini"
QString ProgramSettingsFileName();

}  // namespace servicepage
