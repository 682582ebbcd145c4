#pragma once
// The download: writes one print-text group (the printer frame's
// DownloadGroupPath) into the connected printer. It checks that group and
// printer fit, puts the printer into its PC state, removes the old group
// file, sends the parts of every print text that changed (decided by the
// ident words of the text and of the printer's copy), sends the group file,
// adjusts the printer's print-text count, reloads, stops the printer and
// restores its enable switch. The outcome goes to the frame's ProgressText
// and SaveResult.
#include "platform/WorkerThread.h"
#include "printers/PrinterWayBack.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TFrame_DruckerCore;
class TFrame_Drucktext;
class DownloadPreparer;
class TextFileSource;

// The local files of print text n of a download, written before the line
// needs them, with the result of every write (reported where the sequence
// reaches that file, as if written there).
struct PreparedTextFiles {
  int Parameter = -1;       // the X or Y parameter file; kNoParameterFile for an unknown group type
  int Dates = -1;           // WriteDateElementFiles
  int Rasters = -1;         // WriteElementBitmapFiles
  int Image = -1;           // WritePrintImageFiles
  int StaticImage = -1;     // WritePrintImageFilesStatic (a text with dates only)
  int Zip = -1;             // SaveZipped
  static constexpr int kNoParameterFile = -1000000;
};

// Reads the head of a group file and the path of print text k (from 0) when
// textPath is given. 0, or -1 with type -1, count -1, maxima 0 and an empty
// path. A name line that is not a bare file name also gives -1: the group
// file is outside input and must not point elsewhere. The file is read
// through the group file reader, whose bound refuses a larger file unread.
int ReadGroupFileHeader(const QString& groupPath, int k, int& type, int& count, int& maxLength, int& dateUsage1,
                        int& dateUsage2, QString* textPath);

// The enable switch read by the last successful "ENABLE" query of a download.
extern std::atomic<int> SavedEnableState;

class Thread_DownloadDT : public platform::WorkerThread {
  Q_OBJECT
 public:
  // slot: the printer whose limits the download checks (the current printer
  // when the thread is made, so that a later click on another row does not
  // change it).
  Thread_DownloadDT(TFrame_DruckerCore& frame, int slot);
  ~Thread_DownloadDT() override;

  int CurrentText = 0;
  QString TextPath;
  int GroupType = 0;
  int TextCount = 0;
  int MaxPrintLength = 0;
  int MaxDateUsage1 = 0;
  int MaxDateUsage2 = 0;
  std::array<std::uint32_t, 11> LocalIdent{};
  std::array<std::uint32_t, 11> PrinterIdent{};
  int ParameterFiles = 0;
  int PrintImages = 0;
  int DateParameterFiles = 0;
  int DateRasters = 0;
  int TextSlots = 0;
  int MaxTextLength = 0;
  int MaxDateFields = 0;
  int MaxDateType = 0;
  int DateChangeTypes = 0;

  // Pause between two "STATUS 0" queries while waiting for a state.
  int StatusPauseMs = 250;
  // How long the way back waits for a printer that goes silent during it.
  int WayBackPatienceMs = printers::PrinterWayBack::kUnattendedPatienceMs;
  // Runs on the thread that writes the texts' files ahead, before it loads
  // text n; tests put their faults here.
  std::function<void(int n)> OnPrepareText;

  // --- steps (public so that tests can run them on the test thread) ---
  void Init();
  bool LoadPrintText();
  int QueryMachine(int& machine);
  int QueryStatus(int& state);
  int SendStatus(int n);
  // Mode 0 reads the switch (the value the way back writes back); 1 writes
  // back the value read, 2 switches printing on.
  int EnableControl(int mode);
  // Takes the printer to its PC state, owing from its first command on the
  // closing state and the switch read this run: 0, or -1..-8.
  int EnterPcState();
  int DeletePrinterFile(const QByteArray& name);
  int QueryMaxDt(int& m);
  int SetMaxDt(int m);
  int SelectDt(int n);
  int Reload();
  int DeleteIdentFile(int k);
  int CheckClock();
  int TransferGroupSerial() { return transferGroup(true); }
  int TransferGroupNetwork() { return transferGroup(false); }
  int TransferTextSerial(int n) { return transferText(n, true); }
  int TransferTextNetwork(int n) { return transferText(n, false); }
  // Writes the local files of print text n (loaded in text) after its ident
  // file into folder, their results into f; abandon() is asked before each
  // (true: stop there).
  void PrepareTextFiles(TFrame_Drucktext& text, int n, const QString& folder, const std::function<bool()>& abandon,
                        PreparedTextFiles& f) const;
  int ReadLocalIdent(const QString& path);
  int ReadPrinterIdent(int n);
  int DeleteDateFile(int n, int k);
  int UnzipOnPrinter(const QByteArray& tmpName, const QByteArray& target);
  int CopyStaticImage(int n);
  int SendIdentFile(const QString& local, const QByteArray& name);
  int SendParameterFile(const QString& local, const QByteArray& name);
  int SendDateFile(const QString& local, const QByteArray& name);
  // After a failed sequence: the closing status 60 and the enable switch this
  // run read, over one new connection when the old one broke off. Sets
  // PrinterLeftInPcState when they could not be sent.
  void RestoreAfterFailure();
  bool PrinterLeftInPcState = false;
  // The outcome word of the checks and the sequence ("OK", "FEHLER ...";
  // printers::PrinterWayBack::LeftOutWord() when the printer could not for
  // certain be given back its state and switch).
  QString RunDownload();
  void Finish(const QString& outcome);

  // Printer file name of print text n with the given suffix ("DT%03d" + suffix,
  // or in its "DATA%u\" folder), and the folder of its zipped copy.
  QByteArray PrinterName(int n, const char* suffix) const;
  QByteArray PrinterZipName(int n) const;
  QByteArray GroupFolder() const;
  TFrame_Drucktext* Text() const { return text_.get(); }

 protected:
  void Execute() override;

 private:
  int command(const QByteArray& line, QByteArray& reply, int timeoutMs);
  int emptyReplyCommand(const QByteArray& line, int timeoutMs, int linkCode, int replyCode);
  // One of the run's last commands, which give the printer back: a late
  // answer counts (see printers::PrinterWayBack::Command).
  int closingCommand(const QByteArray& line, int linkCode, int replyCode);
  // What became of the last closing command.
  printers::Closing lastClosing_ = printers::Closing::Done;
  QByteArray lastClosingLine_;
  int transferGroup(bool serial);
  // 0 closed; -1 the link failed; 1 the printer refused.
  int transferText(int n, bool serial);
  int transferText(int n, bool serial, TextFileSource& source);
  void resetIdent();
  void pause(int ms);
  TFrame_DruckerCore& frame_;
  int slot_;
  bool enableReadThisRun_ = false;
  printers::PrinterWayBack wayBack_;
  std::unique_ptr<TFrame_Drucktext> text_;
  friend class DownloadPreparer;
};
