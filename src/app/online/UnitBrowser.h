#pragma once
// The mail and shop pages of the maker. Their base addresses come from the
// address file that a background service fetches from the maker's FTP
// server; the pages open in the desktop's web browser, and this window shows
// only what happened (loading, no Internet, no data).
#include "online/PeriodicWorker.h"
#include "online/UrlService.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

class TForm_Browser : public QWidget {
  Q_OBJECT
 public:
  TForm_Browser();
  ~TForm_Browser() override;

  // Starts the address service (the program entry does, right after the
  // windows are created); its first pass runs at once.
  void StartService();
  // Ends the service (the main window's close).
  void SuspendThread();

  // 0 while no pass has ended, 1 after a good pass; -1 otherwise (for a
  // failed connection after the no-Internet message).
  int GetThreadStatus();
  // Waits (at most WaitSteps x 100 ms, serving the window but dropping the
  // user's input) for the service and reads the two base addresses; 0 when
  // read, -1 otherwise. A service that has not answered within that bound
  // gets the no-Internet box; a call during a wait returns -1 at once.
  int WaitForUrls();
  // Sets the caption and opens base address + query in the desktop's web
  // browser. An address that is not https on an allowed host is treated as
  // an empty one.
  void OpenPage(const QString& caption, const QString& baseUrl, const QString& query);

  QString NoInternetText = QStringLiteral("Keine Verbindung zum Internet...");
  QString NoDataText = QStringLiteral("Keine Daten verfügbar...");
  QString LoadingText = QStringLiteral("Daten werden geladen...");
  QString MailBaseUrl;
  QString ShopBaseUrl;
  // The last address handed to the desktop (tests read it).
  QString LastOpenedUrl;
  int WaitSteps = 101;
  QLabel* Panel_Wait = nullptr;

  online::UrlService* Service() { return service_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int waitForUrls();

  std::unique_ptr<online::UrlService> service_;
  online::PeriodicWorker worker_;
  bool waiting_ = false;
};

extern TForm_Browser* Form_Browser;
