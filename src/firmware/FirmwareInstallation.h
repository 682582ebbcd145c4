#pragma once
// Installing firmware images into a printer's main unit (unit 0) and its
// head units (1 to 16) over the serial printer link. Two procedures share
// this code: the application images ("MAP.BIN", "HAP.BIN") and the firmware
// loader images ("MFL.BIN", "HFL.BIN"). Each runs once on its own worker
// thread and reports only through the installer window's protocol.
//
// The procedure talks to the window through FirmwareInstallerUi; the
// installation threads pass every call to the GUI thread and wait for it.
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

enum class FirmwareKind : int { Application = 0, Loader = 1 };

// What the procedure needs of the installer window. Called on the thread that
// runs the procedure; the installation threads forward to the GUI thread.
class FirmwareInstallerUi {
 public:
  virtual ~FirmwareInstallerUi() = default;
  // One protocol line, then a repaint.
  virtual void AppendLog(const QString& line) = 0;
  virtual void ShowLogSucceeded() = 0;
  virtual void ShowLogFailed() = 0;
  // Count := 0, maximum, text, display mode (1 bytes sent, 2 count up), timer
  // interval; timer on.
  virtual void StartProgress(std::int32_t maximum, const QString& text, int mode, int intervalMs) = 0;
  virtual void SetProgressInterval(int intervalMs) = 0;
  virtual int ProgressBarPosition() = 0;
  // Display mode 0: the next tick hides the panel and stops the timer.
  virtual void StopProgress() = 0;
  // The counter a file transfer writes while it runs (read whole by the
  // window's timer).
  virtual std::int32_t* ProgressCounter() = 0;
  virtual bool ForceMainUnit() = 0;
  virtual bool ForceHeadUnits() = 0;
  virtual void FinishInstallation() = 0;
};

// Pauses and time-outs of the procedures. Tests shorten them.
struct FirmwareTimings {
  int commandTimeoutMs = 5000;
  int pollTimeoutMs = 1000;
  int installTimeoutMs = 90000;
  int pollPauseMs = 100;
  int headSearchPauseMs = 5000;
  int headProbePauseMs = 200;
  int afterTransferPauseMs = 1000;
  int fillStepPauseMs = 500;
  int afterInstallPauseMs = 1000;
};
FirmwareTimings& FirmwareTiming();

// Sizes of the image files and where their 8 CRC digits stand.
constexpr std::int32_t kApplicationImageSize = 392968;
constexpr std::int32_t kApplicationCrcOffset = 392960;
constexpr std::int32_t kLoaderImageSize = 131080;
constexpr std::int32_t kLoaderCrcOffset = 131072;
// Replies longer than this are not taken as replies.
constexpr int kFirmwareReplyChars = 255;

// The procedure of one kind. Plain class: tests run it on their own thread
// with a recording window.
class FirmwareProcedure {
 public:
  FirmwareProcedure(FirmwareKind kind, FirmwareInstallerUi& ui);

  // Runs the whole procedure once. Returns 0 after success, else the number
  // shown in the "Abort Error" line. FinishInstallation has run in any case.
  int Run();
  // Ends pauses early and makes every later exchange fail without being sent.
  void RequestStop() { stop_.store(true); }
  // Asked as well as RequestStop (the installation thread's stop flag).
  std::function<bool()> StopCheck;

  // The unit operations; results as the protocol's error numbers use them.
  int DisablePrinter();
  int SetPrinterStatus(unsigned state);
  int WaitForPrinterStatus(unsigned s1, unsigned s2, unsigned s3, unsigned s4);
  int QueryPrinterError(int& code);
  int QueryCliVersion();
  int ProbeHeadUnit(unsigned head);
  int SwitchUnitMode(unsigned unit, unsigned mode);
  // The loader procedure passes the same mode twice.
  int WaitForUnitMode(unsigned unit, unsigned modeA, unsigned modeB);
  int QueryInstalledCrc(unsigned unit, std::uint32_t& crc1, std::uint32_t& crc2);
  int InstallImage(unsigned unit, const QByteArray& printerFile, int timeoutMs);
  // 0 and the CRC from the image file's trailer; -1 when the file cannot be
  // read, has not the image size of this kind or no 8 hex digits there; -2
  // when the trailer is not the CRC of the image before it.
  int ReadImageCrc(const QString& pcFile, std::uint32_t& crc) const;
  QString ElapsedTimeText() const;
  // The process's millisecond clock, the base of StartTime.
  static std::int64_t ClockMs();
  void ReturnUnitsToApplication();

  std::uint32_t PresentUnits = 0;
  std::uint32_t UpdateUnits = 0;
  std::int64_t StartTime = 0;

  // File names: on the PC (the installer's work folder) and on the printer.
  QString MainImagePc, HeadImagePc;
  QByteArray MainImagePrinter, HeadImagePrinter;

 private:
  // One exchange under the link lock: 0 and the reply, or non-zero (not
  // written, no reply, or a reply too long to be one).
  int exchange(const QByteArray& command, QByteArray& reply, int timeoutMs);
  bool stopped() const { return stop_.load() || (StopCheck && StopCheck()); }
  bool present(unsigned unit) const { return unit <= 16 && (PresentUnits & (1u << unit)) != 0; }
  void pause(int ms);
  void log(const QString& text);
  void endBlock(const QString& english, const QString& german, bool tryAgain);
  int failF(int code);
  int abortWith(int code);
  QString firmwareText() const;
  int transfer(const QString& pc, const QByteArray& printer, const QString& text);
  void fillInstallBar();
  int run();

  FirmwareKind kind_;
  FirmwareInstallerUi& ui_;
  std::atomic<bool> stop_{false};
  QByteArray serviceWord_, guardWord_, loaderNumber_;
  std::int32_t imageSize_;
  std::int32_t crcOffset_;
};

// The two installation threads: started by the window's install button,
// they free themselves at the end and reach the window only through
// synchronised calls.
class FirmwareInstallerThread : public platform::WorkerThread {
  Q_OBJECT
 public:
  FirmwareInstallerThread(FirmwareKind kind, const QString& name, FirmwareInstallerUi& ui);
  ~FirmwareInstallerThread() override;

 protected:
  void Execute() override;

 private:
  class Forwarder;
  FirmwareKind kind_;
  FirmwareInstallerUi& ui_;
};

class Thread_FirmwareInstallerAP : public FirmwareInstallerThread {
  Q_OBJECT
 public:
  explicit Thread_FirmwareInstallerAP(FirmwareInstallerUi& ui);
};

class Thread_FirmwareInstallerFL : public FirmwareInstallerThread {
  Q_OBJECT
 public:
  explicit Thread_FirmwareInstallerFL(FirmwareInstallerUi& ui);
};
