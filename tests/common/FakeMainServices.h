#pragma once
// The environment of a window without a main window: a host widget to
// centre on, fixed colours, paths, texts and clock, and a record of what
// the window asked for. Set for as long as it lives.
#include "app/main/MainServices.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <map>

namespace testsupport {

class FakeMainServices : public MainServices {
 public:
  FakeMainServices() {
    host.setGeometry(100, 100, 800, 600);
    setMainServices(this);
  }
  ~FakeMainServices() override { setMainServices(nullptr); }
  FakeMainServices(const FakeMainServices&) = delete;
  FakeMainServices& operator=(const FakeMainServices&) = delete;

  QStringList paths;
  QColor formColour{10, 20, 30};
  QColor pageColour{40, 50, 60};
  std::map<int, QString> uiTexts;
  QDateTime now{QDate(2024, 2, 29), QTime(12, 0)};
  QWidget host;
  // The answer of the file dialog (with the request it was given) and of
  // modal showing.
  FileDialogResult fileDialogResult;
  FileDialogRequest fileDialogRequest;
  int modalResult = 0;
  int printMark = 0;
  // What was asked: "fileDialog", "modal <object name>", "print <object
  // name>[ marked]", "help", "busy <text> <steps>", "progress <n>", "idle".
  QStringList calls;

  QString Path(int index) const override { return paths.value(index); }
  QStringList Paths() const override { return paths; }
  QColor FormColour() const override { return formColour; }
  QColor PageColour() const override { return pageColour; }
  QString UiText(int index, const QString& fallback) const override {
    const auto it = uiTexts.find(index);
    return it == uiTexts.end() ? fallback : it->second;
  }
  QString UiTextOf(const QString& german) const override { return german; }
  QDateTime Now() const override { return now; }
  QWidget* Window() override { return &host; }
  FileDialogResult ShowFileDialog(const FileDialogRequest& request) override {
    calls << QStringLiteral("fileDialog");
    fileDialogRequest = request;
    return fileDialogResult;
  }
  int ShowModal(QWidget* window) override {
    calls << QStringLiteral("modal ") + (window ? window->objectName() : QString());
    return modalResult;
  }
  void PrintWindow(QWidget* window, bool markPrinting) override {
    calls << QStringLiteral("print ") + (window ? window->objectName() : QString()) +
                 (markPrinting ? QStringLiteral(" marked") : QString());
  }
  int PrintMark() const override { return printMark; }
  void ShowHelp() override { calls << QStringLiteral("help"); }
  void ShowBusy(const QString& text, int steps) override {
    calls << QStringLiteral("busy %1 %2").arg(text).arg(steps);
  }
  void SetBusyProgress(int position) override { calls << QStringLiteral("progress %1").arg(position); }
  void HideBusy() override { calls << QStringLiteral("idle"); }
};

}  // namespace testsupport
