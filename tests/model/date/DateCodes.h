#pragma once
#include "model/DateEngine.h"

#include <QString>

#include <initializer_list>

namespace datecodes {
// Codes from a list of code bytes and ASCII literals.
inline QString codes(std::initializer_list<int> bytes) {
  QString s;
  for (int b : bytes) s.append(dates::CodeChar(b));
  return s;
}
}  // namespace datecodes
