#pragma once
// The line writer of the files made from a print text (the text's own file
// and the files the printer prints from): each value on a line of its own,
// ended by CR LF as the printer's reader expects.
#include <QByteArray>
#include <QString>

#include <cstdint>

#include "platform/TextList.h"

namespace drucktext::lines {

inline void line(QByteArray& out, const QByteArray& text) {
  out += text;
  out += "\r\n";
}
inline void line(QByteArray& out, long long v) { line(out, QByteArray::number(v)); }
inline void line(QByteArray& out, const QString& text) { line(out, platform::encodeWindows1252(text)); }
// Eight upper-case hex digits.
inline void hexLine(QByteArray& out, std::uint32_t v) {
  line(out, QByteArray::number(v, 16).toUpper().rightJustified(8, '0'));
}

}  // namespace drucktext::lines
