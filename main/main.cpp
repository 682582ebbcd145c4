#include "app/UnitMain.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rivezu50"));
  QApplication::setApplicationDisplayName(platform::kAppCaption);

  const QString root = platform::dataRoot();
  QDir().mkpath(platform::startFolder());
  QDir::setCurrent(platform::startFolder());

  platform::SingleInstance instance;
  if (!instance.acquire(root)) {
    platform::ShowMessage(platform::MessageKind::Error, platform::SingleInstance::refusalText());
    return -1;
  }

  TForm_Main window;
  window.show();
  const int rc = app.exec();
  instance.release();
  return rc;
}
