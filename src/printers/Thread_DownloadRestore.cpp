#include "printers/Thread_DownloadRestore.h"

#include "model/DrucktextFile.h"
#include "model/GroupFile.h"
#include "model/RasterFile.h"
#include "model/UnitZipUnzip.h"
#include "platform/Settings.h"
#include "platform/ShellFiles.h"
#include "printers/BareFileName.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"
#include "printers/PrinterWayBack.h"
#include "printers/UnitServiceEthernet.h"
#include "printers/Unitdrucker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

bool toInt(const QString& s, int& v) {
  bool ok = false;
  v = s.trimmed().toInt(&ok);
  return ok;
}

// TFrame_DruckerCore::ConnectPrinter's result for a network connection (its
// name lookup included) that waited out its whole bound.
constexpr int kConnectTimedOut = -40;

QByteArray fmtUnsigned(const char* f, unsigned a) { return QString::asprintf(f, a).toLatin1(); }
QByteArray fmtUnsigned(const char* f, unsigned a, unsigned b) { return QString::asprintf(f, a, b).toLatin1(); }

}  // namespace

Thread_DownloadRestore::Thread_DownloadRestore(TFrame_DruckerCore& frame)
    : WorkerThread(QStringLiteral("Restore")),
      wayBack_([this] { return frame_.ConnectPrinter(Slot) == 1; }),
      frame_(frame) {}

Thread_DownloadRestore::~Thread_DownloadRestore() {
  Terminate();
  WaitFor();
}

QString Thread_DownloadRestore::RestoreFolder() const { return frame_.TmpFolder() + QStringLiteral("RESTORE/"); }

QString Thread_DownloadRestore::word(const QString& german) const { return frame_.StatusWords(german); }

void Thread_DownloadRestore::pause(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!Terminated() && clock.elapsed() < ms) QThread::msleep(5);
}

void Thread_DownloadRestore::Init() {
  frame_.CloseGroupForReadBack();
  const int current = frame_.GetCurrentPrinter();
  if (current < 0 || current >= kPrinterSlots) return;
  PrinterLockGuard lock(frame_);
  const struct_Verbindung& p = frame_.Printers[current];
  MaxDateFields = p.MaxDateFields;
  MaxDateType = p.MaxDateType;
  TextSlots = p.TextSlots;
  MaxTextLength = p.MaxTextLength;
}

// ---- printer commands -------------------------------------------------------

int Thread_DownloadRestore::command(const QByteArray& line, QByteArray& reply, int timeoutMs) {
  reply.clear();
  LinkLockGuard lock;
  return LinkSendCommand(LinkHandle.load(), line, reply, timeoutMs) == 0 ? 0 : -1;
}

int Thread_DownloadRestore::fetch(const QString& local, const QByteArray& name, qint64 maxBytes) {
  LinkLockGuard lock;
  return LinkFetchFile(local, name, 0, maxBytes);
}

int Thread_DownloadRestore::EnterTransferState() {
  printers::PcStateEntry how;
  how.pause = [this] { pause(StatusPauseMs); };
  return printers::TransferEntryCode(printers::EnterPcState(wayBack_, how));
}

bool Thread_DownloadRestore::LeaveTransferState() {
  // Once, each command within its own time-out, also at a stop. A fetch cut
  // by a stop closes a network connection that still carries the rest of
  // the file: one new connection carries the closing state.
  wayBack_.Run();
  return !wayBack_.TakeLeftOut();
}

QByteArray Thread_DownloadRestore::groupFileName() const {
  const QByteArray folder = TextSlots == 32 ? QByteArray() : QByteArray("BACKUP0\\");
  return folder + (Mode == 1 ? "GROUP.GW5" : "GROUP.ZIP");
}

// ---- print texts ----------------------------------------------------------------

int Thread_DownloadRestore::FetchPrintText(int n, const QString& target) {
  if (Mode != 1 && Mode != 2) return -10;
  if (n < 1) return -30;
  const char* ext = Mode == 1 ? "ZW5" : "ZIP";
  const unsigned number = unsigned((n - 1) % 32 + 1);
  const unsigned folder = unsigned((n - 1) / 32);
  const QString tmp = frame_.TmpFolder();
  const QString local = tmp + QString::asprintf("DT%03u.%s", unsigned(n), ext);
  const QByteArray name = TextSlots == 32 ? fmtUnsigned("DT%03u.", number) + ext : fmtUnsigned("BACKUP%u\\DT%03u.", folder, number) + ext;
  if (fetch(local, name, drucktext::kMaxFileBytes) != 0) return -30;

  if (Mode == 1) return RasterFileUnpack(local, target) < 0 ? -40 : 0;

  std::unique_ptr<TForm_ZipUnzip> own;
  TForm_ZipUnzip* zip = Form_ZipUnzip;
  if (!zip) {
    own = std::make_unique<TForm_ZipUnzip>();
    zip = own.get();
  }
  const auto lock = zip->Lock();
  if (zip->SetTempFolder(tmp + QStringLiteral("RestoreZip")) != 0) return -41;
  // The archive comes from the printer: it must hold one print text under a
  // bare name before anything of it is written. It is unpacked apart from
  // the restored files, so that its entry cannot replace one of them.
  QString entry;
  if (zip->GetSingleEntryName(local, QString(), entry) != 1 || !IsBareFileName(entry)) return -43;
  const QString unpackFolder = tmp + QStringLiteral("RestoreZip/Entry/");
  platform::EmptyWorkFolder(unpackFolder);
  if (!platform::IsRealFolder(unpackFolder)) return -42;
  if (zip->Unzip(local, unpackFolder, QString()) != 0) return -42;
  if (!QFileInfo(unpackFolder + entry).isFile()) return -43;
  if (QFileInfo::exists(target)) platform::ShellDeletePath(target, 1);
  if (platform::ShellRenamePath(unpackFolder + entry, target) < 0) return -44;
  return 0;
}

bool Thread_DownloadRestore::ReadGroupLayout(const QStringList& lines, int mode, int& count, QStringList& names,
                                             QString& groupName) {
  count = 0;
  names.clear();
  groupName.clear();
  // Printers written by older software: 32 print texts, the layout of the
  // oldest version whatever the file holds.
  const groupfile::Layout* layout = groupfile::LayoutOf(QStringLiteral("V02.00"));
  if (mode == 2) layout = groupfile::LayoutOf(lines.value(0));
  else if (mode != 1) return false;
  if (!layout) return false;
  const int countLine = layout->countLine, firstName = layout->firstNameLine, nameLine = layout->nameLine;
  if (countLine < 0) count = 32;
  if (countLine >= 0 && (countLine >= lines.size() || !toInt(lines[countLine], count))) return false;
  if (count < 0 || count > groupfile::kMaxTexts || nameLine >= lines.size() || firstName + count - 1 >= lines.size())
    return false;
  groupName = lines[nameLine].trimmed();
  if (!IsBareFileName(groupName)) return false;
  for (int n = 1; n <= count; ++n) {
    const QString name = lines[firstName + n - 1].trimmed();
    if (!IsBareFileName(name)) return false;
    names << name;
  }
  return true;
}

// ---- user interface -----------------------------------------------------------------

void Thread_DownloadRestore::SetOpenState(const QString& text) {
  if (Slot < 0 || Slot >= kPrinterSlots) return;
  bool changed = false;
  {
    PrinterLockGuard lock(frame_);
    if (frame_.Printers[Slot].OpenStateText != text) {
      frame_.Printers[Slot].OpenStateText = text;
      changed = true;
    }
  }
  if (changed) Synchronize([this] { frame_.RefreshAllRows(); });
}

int Thread_DownloadRestore::OpenRestoredGroup() { return frame_.OpenReadBackGroup(GroupPath); }

void Thread_DownloadRestore::PostResult(int result) {
  Synchronize([this, result] { frame_.OpenResult = result; });
}

// ---- the read-back ------------------------------------------------------------------

void Thread_DownloadRestore::Execute() {
  int result = -1;
  bool failed = false;
  QString failedWord;
  auto fail = [&](const QString& german) {
    failedWord = german;
    failed = true;
  };
  try {
    Synchronize([this] { Init(); });

    // The machine starts this thread only for a marked printer; without one
    // there is no row to write a state into.
    Slot = frame_.NextMarkedPrinter(0);
    if (Slot < 0) throw 0;

    bool connected = false;
    // A printer that does not accept yet (still starting: it refuses, or
    // its tries fail, quickly or slowly) is tried again. A try that waits
    // out the connection's bound (a name server or a printer that does not
    // answer at all) would only wait it out again: it is the last, as the
    // download's single try. A printer switched off on the network fails
    // each try only after a while ("no route to host" after some 3 s): the
    // tries end where the next one, as long as the longest so far, would
    // end past ConnectWithinMs, so that a printer that is gone is told
    // within that time, however its tries fail.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    qint64 longestTryMs = 0;
    for (int i = 0; i < ConnectTries && !connected && !Terminated(); ++i) {
      if (i > 0) {
        if (sinceFirst.elapsed() + ConnectPauseMs + longestTryMs > ConnectWithinMs) break;
        pause(ConnectPauseMs);
      }
      if (Terminated()) break;
      QElapsedTimer thisTry;
      thisTry.start();
      const int r = frame_.ConnectPrinter(Slot);
      longestTryMs = std::max(longestTryMs, thisTry.elapsed());
      connected = r == 1;
      if (r == kConnectTimedOut) break;
    }
    if (!connected && Terminated()) {
      // Stopped while connecting: nothing was asked of the printer. A
      // cancelled read-back is no success.
      SetOpenState(word(QStringLiteral("ABBRUCH")));
      PostResult(-1);
      Terminate();
      return;
    }
    if (!connected) throw QStringLiteral("FEHLER VERBINDEN");
    if (EnterTransferState() != 0) throw QStringLiteral("FEHLER DRUCKER STATUS");

    const QString localGroup = frame_.TmpFolder() + QStringLiteral("GROUP.GW5");
    // A group file larger than any the program makes is no group file: its
    // fetch stops at the bound and counts as failed, but the printer is not
    // said to be empty.
    Mode = 2;
    bool tooLarge = false;
    int fetched = fetch(localGroup, groupFileName(), groupfile::kMaxBytes);
    if (fetched != 0) {
      tooLarge = fetched == kLinkFileTooLarge;
      Mode = 1;
      fetched = fetch(localGroup, groupFileName(), groupfile::kMaxBytes);
      if (fetched != 0) {
        tooLarge = tooLarge || fetched == kLinkFileTooLarge;
        Mode = 0;
        throw tooLarge ? QStringLiteral("FEHLER DATEN") : QStringLiteral("FEHLER LEER");
      }
    }
    QStringList lines;
    const bool read = groupfile::ReadLines(localGroup, lines) == groupfile::Status::Ok;
    QFile::remove(localGroup);
    QStringList names;
    QString groupName;
    if (!read || !ReadGroupLayout(lines, Mode, TextCount, names, groupName)) throw QStringLiteral("FEHLER DATEN");

    const QString folder = RestoreFolder();
    platform::EmptyWorkFolder(folder);
    if (!platform::IsRealFolder(folder)) throw QStringLiteral("FEHLER");

    for (int n = 1; n <= TextCount; ++n) {
      if (Terminated()) throw QStringLiteral("ABBRUCH");
      SetOpenState(word(QStringLiteral("ÖFFNEN")) + QLatin1Char(' ') + QString::number(n * 100 / TextCount) +
                   QLatin1Char('%'));
      if (FetchPrintText(n, folder + names[n - 1]) != 0) throw QStringLiteral("FEHLER");
    }

    GroupPath = folder + groupName + QStringLiteral(".gw5");
    if (fetch(GroupPath, groupFileName(), groupfile::kMaxBytes) != 0) throw QStringLiteral("FEHLER");
    // The group is read, but a printer that could not for certain be given
    // back its state may be left switched off: the row says so. A closing
    // command answered late was answered.
    const bool givenBack = LeaveTransferState();

    int opened = -1;
    Synchronize([this, &opened] { opened = OpenRestoredGroup(); });
    if (opened != 0) {
      // The group loader has said why; the row must not read "OK".
      SetOpenState(word(QStringLiteral("FEHLER DATEN")));
    } else {
      SetOpenState(word(givenBack ? QStringLiteral("OK") : printers::PrinterWayBack::LeftOutWord()));
      result = 1;
    }
  } catch (const QString& german) {
    fail(german);
  } catch (int) {
    fail(QString());
  } catch (...) {
    fail(QStringLiteral("FEHLER DATEN"));
  }
  if (failed) {
    // The printer first: the row's word needs the window, which may be
    // gone (a lost display), and the printer must not stay in its PC state
    // for that.
    // A printer that may be left switched off is named so, also where it
    // would not go into its PC state all the way.
    if (!LeaveTransferState() &&
        (failedWord == QLatin1String("FEHLER") || failedWord == QLatin1String("FEHLER DRUCKER STATUS")))
      failedWord = printers::PrinterWayBack::LeftOutWord();
    result = -1;
    if (!failedWord.isEmpty()) SetOpenState(word(failedWord));
  }
  // Whatever ended the run, the printer is never left in its PC state.
  LeaveTransferState();
  PostResult(result);
  Terminate();
}
