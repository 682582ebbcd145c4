#pragma once
// Which device a serial port number "COM<n>" stands for.
//   1. A symbolic link named COM<n> in the folder data root + "/PORTS" wins
//      (this is how a site pins a port, and how tests point at a
//      pseudo-terminal).
//   2. COM1 to COM32 are /dev/ttyS0 to /dev/ttyS31.
//   3. USB adapters (ttyUSB*, ttyACM*) follow from COM33 upwards, in the
//      sorted order of their /dev/serial/by-id names, so that their numbers
//      survive a reboot and a re-plug into another socket.
#include <QString>
#include <QStringList>

namespace platform {

// The folder with the COM<n> links: data root + "/PORTS".
QString portLinkFolder();

// The device path for port n, or "" when the number maps to nothing.
// devRoot replaces "/dev" (tests).
QString serialDevicePath(unsigned n, const QString& devRoot = QStringLiteral("/dev"));

// The USB adapters in COM33.. order (full paths of their by-id links, or of
// the devices themselves where the system keeps no by-id folder).
QStringList usbSerialDevices(const QString& devRoot = QStringLiteral("/dev"));

}  // namespace platform
