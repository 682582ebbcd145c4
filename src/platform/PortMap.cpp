/*
 * Turns a port number into a device path by looking at the file system on each call, keeping no
 * state of its own. serialDevicePath() tries the PORTS link, then the fixed ttyS range, then the
 * list from usbSerialDevices(), so plugging in an adapter can shift the numbers of those sorted
 * after it.
 */
#include "platform/PortMap.h"

#include "platform/DataRoot.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace platform {

QString portLinkFolder() { return dataRoot() + QStringLiteral("/PORTS"); }

QStringList usbSerialDevices(const QString& devRoot) {
  QStringList out;
  const QDir byId(devRoot + QStringLiteral("/serial/by-id"));
  if (byId.exists()) {
    QStringList names = byId.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.sort();
    for (const QString& name : names) {
      // The link's target tells which driver serves the adapter; the by-id path, not the target,
      // goes into the list.
      const QString target = QFileInfo(byId.filePath(name)).symLinkTarget();
      const QString base = QFileInfo(target.isEmpty() ? name : target).fileName();
      if (base.startsWith(QStringLiteral("ttyUSB")) || base.startsWith(QStringLiteral("ttyACM")))
        out << byId.filePath(name);
    }
    return out;
  }
  // Without udev's by-id folder the device names are the best order there is.
  const QDir dev(devRoot);
  QStringList names = dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                    QDir::Files | QDir::System, QDir::Name);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    // ttyACM before ttyUSB, then by number, so ttyUSB10 follows ttyUSB9.
    const QString pa = a.left(6), pb = b.left(6);
    if (pa != pb) return pa < pb;
    return a.mid(6).toInt() < b.mid(6).toInt();
  });
  for (const QString& n : names) out << dev.filePath(n);
  return out;
}

QString serialDevicePath(unsigned n, const QString& devRoot) {
  if (n == 0) return {};
  const QString link = portLinkFolder() + QStringLiteral("/COM%1").arg(n);
  const QFileInfo li(link);
  // A link whose target is gone still wins: isSymLink() holds there although exists() does not.
  if (li.isSymLink() || li.exists()) return link;
  if (n <= 32) return devRoot + QStringLiteral("/ttyS%1").arg(n - 1);
  const QStringList usb = usbSerialDevices(devRoot);
  // COM33 is index 0, COM35 index 2; a number past the last adapter gives an empty string.
  const qsizetype i = static_cast<qsizetype>(n) - 33;
  if (i < usb.size()) return usb.at(i);
  return {};
}

}  // namespace platform
