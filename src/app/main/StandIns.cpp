/*
 * Gives a plain top-level window its object name, the name of its global, and the program's
 * caption as title.
 */
#include "app/main/StandIns.h"

#include "app/main/UnitMain.h"
#include "platform/DataRoot.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <QPushButton>
#include <QVBoxLayout>

StandInWindow::StandInWindow(const char* globalName) : QWidget(nullptr, Qt::Window) {
  setObjectName(QString::fromLatin1(globalName));
  setWindowTitle(platform::kAppCaption);
}
