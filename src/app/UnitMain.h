#pragma once
// The main window. Its pages are placeholders until their subsystems exist.
#include <QStringList>
#include <QWidget>

class QStackedWidget;

class TForm_Main : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_Main(QWidget* parent = nullptr);

  QStringList PathTable;
  QWidget* FrameAuswahl = nullptr;
  QWidget* FrameBearbeiten = nullptr;
  QWidget* FrameDrucker = nullptr;
  QWidget* FrameService = nullptr;
  QWidget* FrameZaehler = nullptr;

 private:
  QStackedWidget* pages_ = nullptr;
};

extern TForm_Main* Form_Main;
