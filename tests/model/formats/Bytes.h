/*
 * Builds a QByteArray from int literals, keeping the low byte of each.
 */
#pragma once
#include <QByteArray>

#include <initializer_list>

namespace formatbytes {
inline QByteArray bytesOf(std::initializer_list<int> list) {
  QByteArray b;
  for (int v : list) b.append(static_cast<char>(v));
  return b;
}
}  // namespace formatbytes
