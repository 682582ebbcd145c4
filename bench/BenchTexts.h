#pragma once
// Print texts with real content for the benchmarks: 24 texts (some turned),
// 4 dates, a bitmap and a barcode picture, 30 elements in all; and a group of
// them written to disk as a group file with its print texts beside it.
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

#include "model/DrucktextUnit.h"
#include "platform/TextList.h"

namespace benchtexts {

inline void select(TFrame_Drucktext& f, int n) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(n);
  f.SelectedParameter = f.GetElementParameter(n);
}

inline void fillThirtyElements(TFrame_Drucktext& f, int seed) {
  f.SetPrintParameters(-1, 1500, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  for (int n = 1; n <= 24; ++n) {
    select(f, n);
    f.SelectedImage->Left = (n - 1) % 8 * 150;
    f.SelectedImage->Top = (n - 1) / 8 * 30;
    f.SetTextElement(QStringLiteral("Ei %1-%2").arg(seed).arg(n), n % 7 == 0 ? 900 : 0, -1, 10 + n % 8);
  }
  for (int n = 25; n <= 28; ++n) {
    select(f, n);
    f.SelectedImage->Left = 1250 + (n - 25) % 2 * 250;
    f.SelectedImage->Top = (n - 25) / 2 * 50;
    struct_DATUM_PARAMETER p = dates::NewDateElementParameter();
    p.OffsetDays = n;
    f.SetDateElement(-1, 14, p);
  }
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int y = 0; y < 100; ++y)
    for (int x = (y + seed) % 3; x < 200; x += 3) picture.setPixel(x, y, qRgb(0, 0, 0));
  select(f, 29);
  f.SelectedImage->Left = 900;
  f.SetBitmapElement(picture, 0);
  select(f, 30);
  f.SelectedImage->Left = 1100;
  f.SetBarcodeElement(picture.copy(0, 0, 95, 60), 0, "EAN-13", "0", "60", "1", "2.0", "1", "4006381333931", "2",
                      "4", "2", "0", "0");
  f.Deselect();
  f.UpdatePixelChecksum();
  f.UpdateParameterChecksum();
  f.UpdateChecksums();
}

// Writes folder/name.gw5 of the type with n print texts name_1.w56 ... beside
// it; `shape` may change each print text before it is saved. The group
// file's path, empty when something could not be written.
template <typename Shape>
QString writeGroup(const QString& folder, const QString& name, int type, int n, Shape shape) {
  QDir().mkpath(folder);
  QStringList lines{QStringLiteral("V06.00"), QStringLiteral("-"), QString::number(type), name, QString::number(n),
                    QStringLiteral("1500"), QStringLiteral("0"), QStringLiteral("0"), QString(), QStringLiteral("-")};
  for (int i = 1; i <= n; ++i) {
    TFrame_Drucktext f;
    fillThirtyElements(f, i);
    shape(f, i);
    const QString file = name + QStringLiteral("_%1.w56").arg(i);
    if (f.SaveToFile(folder + QLatin1Char('/') + file) != 0) return QString();
    lines << file;
  }
  lines << QStringLiteral("-");
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".gw5");
  return platform::saveTextList(path, lines) ? path : QString();
}

inline QString writeGroup(const QString& folder, const QString& name, int type, int n) {
  return writeGroup(folder, name, type, n, [](TFrame_Drucktext&, int) {});
}

}  // namespace benchtexts
