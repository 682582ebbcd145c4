#pragma once
// The printer-search wizard: when a search finds no printer at all it leads
// the user through the usual causes (serial ports switched off, printer off,
// cable not plugged, USB serial adapter not recognised) page by page. It never
// searches itself; every good ending asks the user to search again.
//
// The dialogue is one state machine run by Timer_AssistentDruckersuchen, its
// state kept in the timer's "Tag" property. Buttons only record an answer;
// the waiting states pick it up on the next tick.
#include "printers/Unitservicecomport.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

// The enabled interfaces in one line: "-", "LAN2", "LAN1", "LAN1 + LAN2",
// "COM", "COM + LAN2", "COM + LAN1" or "COM + LAN1 + LAN2".
QString ConnectionSummaryText(const ConnectionSettings& settings);

class TForm_AssistentDruckersuchen : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kPageCount = 29;
  static constexpr int kPageLines = 8;

  // Answers of the buttons.
  enum : int { AnswerNone = 0, AnswerOK = 10, AnswerJa = 20, AnswerNein = 30 };

  TForm_AssistentDruckersuchen();

  QWidget* Panel_Top = nullptr;
  QLabel* Label_Top = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QWidget* Panel_Mitte = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Ja = nullptr;
  QPushButton* BitBtn_Nein = nullptr;
  QPushButton* BitBtn_Abbrechen = nullptr;
  QTimer* Timer_AssistentDruckersuchen = nullptr;

  int Answer = 0;
  int PortsBefore = 0;
  int PortsAfter = 0;
  // 0 not yet chosen, 1 black USB cable, 2 grey interface box, 3 network.
  int ConnectionKind = 0;
  std::uint8_t DriverStarted = 0;
  QString InstallerPath;
  // Line 0 of a page is its title, lines 1..7 its text.
  std::array<std::array<QString, kPageLines>, kPageCount> Pages;

  // The language sections of the pages, by page number.
  static const QStringList& PageSections();
  // A page's texts from its language section: all lines emptied, then filled
  // from the section's lines up to the first empty one (at most 8).
  void SetPageFromSection(int page, const QStringList& lines);

  void ShowPage(int page);
  void SetButtons(bool ok, bool ja, bool abbrechen, bool nein);
  void EnableButtons(bool on);

  void FormShow();
  void FormClose();
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void BitBtn_OKClick();
  void BitBtn_JaClick();
  void BitBtn_NeinClick();
  void BitBtn_AbbrechenClick();
  void Timer_AssistentDruckersuchenTimer();

  // The state (the timer's tag).
  int State() const;
  // Number of serial ports COM1..COM256 that open and accept 115200 baud.
  static int CountUsablePorts();

  // Starts the USB serial driver installer; false when it cannot be started.
  // Nothing in the program is allowed to run an installer found in the data
  // folder unchecked, and this platform has its USB serial drivers in the
  // system, so none is set: a start always fails and the wizard says the
  // driver is missing.
  std::function<bool(const QString& path)> StartInstaller;

  void done(int result) override;
  void reject() override;

 signals:
  // The serial ports were switched on in the connection settings; the
  // settings are to be saved and shown.
  void connectionSettingsChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void setDefaultPages();
  void setState(int state);
  void setPeriod(int ms);
  void showStatePage(int state);
  void decide(int state);
  void changeSettings();
  void startDriverInstaller();
  void closeWizard();
  void pressed(int answer);
  void placeButtons();
  bool closing_ = false;
};

extern TForm_AssistentDruckersuchen* Form_AssistentDruckersuchen;
