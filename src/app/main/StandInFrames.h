#pragma once
// The five page frames of the main window; the ones not built yet are small
// stand-ins. Each keeps the names and the few fields and
// operations that the main window and its start-up sequence call on it.
#include "app/editors/Unitbearbeiten.h"
#include "app/group/UnitAuswahl.h"
#include "editors/DateFormatTable.h"
#include "printers/Unitdrucker.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;

// Printer page.
#include "app/printers/UnitFrameDrucker.h"

// PC and service page.
class TFrame_Service : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_Service(QWidget* owner);
  void ShowPcPart();
  void CloseService();
  int GetViewMode() const { return viewMode_; }
  int LoadSettingsFile() { return 0; }
  void LoadLastBackupInfo() {}
  void LoadRecentBackupFiles() {}
  void SpeedButton_SpracheClick(QObject*) {}
  void SpeedButton_BedienungsmodusClick(QObject*) {}

  QLabel* Label_Sprache = nullptr;
  // The enabled interfaces ("COM + LAN1", ...).
  QLabel* Label_Kommunikation = nullptr;
  // Writes the connection settings into the program settings file, keeping
  // whatever else it holds; 0, or -1 when it cannot be written.
  int SaveSettingsFile();
  // The checksum that the language loader computed for the last file read.
  QLineEdit* Edit_SpracheCRC = nullptr;
  QStringList MessageTexts;
  // Indices of the two texts of the unsaved-data refusal in MessageTexts.
  static constexpr int kUnsavedText1 = 0;
  static constexpr int kUnsavedText2 = 1;
  QWidget* Panel_Top = nullptr;
  QWidget* Panel_TopPC = nullptr;
  QWidget* Panel_Unten = nullptr;

 private:
  int viewMode_ = -1;
};

// Counter page.
#include "app/counters/UnitZaehler.h"
