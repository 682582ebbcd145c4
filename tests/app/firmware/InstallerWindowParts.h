#pragma once
// What the installer window tests share: the window made with short pauses
// between its steps, and the readings of its controls.
#include "app/firmware/UnitFirmwareInstaller.h"
#include "platform/WindowHelpers.h"

#include <QPlainTextEdit>
#include <QString>
#include <QToolButton>

#include <memory>

namespace installerwindow {

inline quint32 memoColour(QPlainTextEdit* m) { return platform::bgrFromColour(m->palette().color(QPalette::Base)); }

// Own enabled flags (the top panel disables its children as a whole).
inline QString states(TFormFirmwareInstaller& w) {
  QString s;
  for (QToolButton* b : {w.SpeedButton_Oeffnen, w.SpeedButton_Hilfe, w.SpeedButton_PrintScreen, w.SpeedButton_Download,
                         w.SpeedButton_Speichern, w.SpeedButton_Add, w.SpeedButton_Content})
    s += b->isEnabledTo(w.Panel_Top) ? QLatin1Char('1') : QLatin1Char('0');
  return s;
}

struct WindowParts {
  WindowParts() {
    TFormFirmwareInstaller::StepPauseMs = 1;
    window = std::make_unique<TFormFirmwareInstaller>();
  }
  ~WindowParts() { TFormFirmwareInstaller::StepPauseMs = 500; }
  std::unique_ptr<TFormFirmwareInstaller> window;
};

}  // namespace installerwindow
