#pragma once
// The update check: every five minutes a background pass looks on the
// maker's FTP server for a newer release and fetches its installer into the
// update folder. The service page's version label and update button show
// when a verified installer is ready; the user is asked before it is started
// as the last step of the program's close.
#include "online/PeriodicWorker.h"
#include "online/UpdateCheck.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>

class TForm_Update : public QWidget {
  Q_OBJECT
 public:
  TForm_Update();
  ~TForm_Update() override;

  // Starts the background check (the program entry does, right after the
  // windows are created); the first pass runs at once.
  void StartService(std::chrono::milliseconds period = std::chrono::minutes(5));
  void StopService();

  // Asks whether to install now, unless already agreed.
  void AskInstall();
  // Starts the installer that the kept release description names, once its
  // signature checks again; never through a shell.
  void RunInstaller();
  // Shows the indicator on the service page (GUI thread).
  void ShowIndicator(online::UpdateIndicator state);

  QString ReadyText = QStringLiteral("Eine neue Version ist auf dem PC bereit.");
  QString QuestionText = QStringLiteral("Möchten Sie die Express-Installation jetzt starten?");
  QString UnverifiedText =
      QStringLiteral("Das Update kann nicht geprüft werden und wird nicht installiert.");
  bool UpdateReady = false;
  bool InstallAgreed = false;
  online::UpdateIndicator Indicator = online::UpdateIndicator::None;
  // Passes that have ended (tests wait on it).
  std::atomic<int> Passes{0};

 signals:
  // What the service page shows of the update: its version field's colour
  // (white, yellow while loading, red when ready) and its update button.
  void versionColourChanged(const QColor& colour);
  void updateButtonEnabled(bool on);

 private:
  QString folder() const;
  QString dataRoot() const;
  online::PeriodicWorker worker_;
};

extern TForm_Update* Form_Update;
