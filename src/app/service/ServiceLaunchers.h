#pragma once
// The buttons and link labels of the service page's printer part that open
// the setting dialogs and information windows: each presets its dialog from
// the value the engine last read, shows it modally and, on OK, queues the
// dialog's job with the values confirmed.
// Also the printer-settings backup and restore labels, which pick a file
// and post their job.
#include <QObject>
#include <QString>
#include <QStringList>

class TFrame_Service;

class ServiceLaunchers : public QObject {
  Q_OBJECT
 public:
  // Connects the page's controls; lives as a child of the page.
  explicit ServiceLaunchers(TFrame_Service* page);

  // Runs the launcher of a page control by its object name (what a click
  // does); false for a name that has none.
  bool Run(const QString& control);
  // Every control that has a launcher.
  QStringList Controls() const;

 private:
  bool runSetting(const QString& control);
  bool runInformation(const QString& control);
  void pickBackupFile(bool restore);
  TFrame_Service* page_;
};

// Installs the launchers on the page and wires the dialogs to it (job
// posting, window flags of the engine). Once, after the windows exist.
void InstallServiceLaunchers(TFrame_Service* page);
