/*
 * Builds the main window: a column of buttons on the left and a stack of empty pages on the right,
 * where a button click brings its page to the front. The window publishes itself in the global
 * Form_Main.
 */
#include "app/UnitMain.h"

#include "platform/DataRoot.h"
#include "platform/MessageService.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TForm_Main* Form_Main = nullptr;

TForm_Main::TForm_Main(QWidget* parent) : QWidget(parent) {
  // Set before anything is built, so code running during construction can already reach the
  // window, although its page pointers are still null.
  Form_Main = this;
  setObjectName(QStringLiteral("Form_Main"));
  setWindowTitle(platform::kAppCaption);
  resize(800, 600);

  auto* layout = new QHBoxLayout(this);
  auto* left = new QWidget(this);
  left->setObjectName(QStringLiteral("Panel_Links"));
  auto* leftLayout = new QVBoxLayout(left);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("Panel_Mitte"));

  auto addPage = [&](const char* frameName) {
    auto* frame = new QWidget(pages_);
    frame->setObjectName(QString::fromLatin1(frameName));
    pages_->addWidget(frame);
    return frame;
  };
  FrameAuswahl = addPage("Frame_Auswahl");
  FrameBearbeiten = addPage("Frame_Bearbeiten");
  FrameDrucker = addPage("Frame_Drucker");
  FrameService = addPage("Frame_Service");
  FrameZaehler = addPage("Frame_Zaehler");

  struct Button {
    const char* name;
    const char* caption;
    QWidget* page;
  };
  // The table copies the page pointers, so it has to come after the addPage calls.
  const Button buttons[] = {{"SpeedButton_Gruppen", "&Daten", FrameAuswahl},
                            {"SpeedButton_Drucker", "&Printer", FrameDrucker},
                            {"SpeedButton_Zaehler", "&Zähler", FrameZaehler},
                            {"SpeedButton_Service", "P&C", FrameService}};
  for (const Button& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), left);
    button->setObjectName(QString::fromLatin1(b.name));
    // The lambda needs its own copy, because the table is gone once the constructor returns.
    QWidget* page = b.page;
    connect(button, &QPushButton::clicked, this, [this, page] { pages_->setCurrentWidget(page); });
    leftLayout->addWidget(button);
  }
  leftLayout->addStretch();
  layout->addWidget(left);
  layout->addWidget(pages_, 1);

  PathTable = platform::buildPathTable(platform::startFolder());
  // Without this the stack would start on the first page added, Frame_Auswahl.
  pages_->setCurrentWidget(FrameDrucker);
}
