/*
 * Builds parentless top-level windows that carry a given object name and the application caption;
 * the print dialog replaces that caption and adds a cancel button.
 */
#include "app/StandIns.h"

#include "platform/MessageService.h"

#include <QPushButton>
#include <QVBoxLayout>

StandInWindow::StandInWindow(const char* globalName) : QWidget(nullptr, Qt::Window) {
  setObjectName(QString::fromLatin1(globalName));
  setWindowTitle(platform::kAppCaption);
}

TAbortDialog::TAbortDialog() : StandInWindow("AbortDialog") {
  setWindowTitle(QStringLiteral("Printing"));
  auto* layout = new QVBoxLayout(this);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelButton"));
  layout->addWidget(cancel);
}
