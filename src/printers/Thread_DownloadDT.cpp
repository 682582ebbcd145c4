#include "printers/Thread_DownloadDT.h"

#include "model/DrucktextUnit.h"
#include "model/GroupFile.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "printers/BareFileName.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"
#include "printers/PrinterWayBack.h"
#include "printers/Unitdrucker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

std::atomic<int> SavedEnableState{0};

namespace {

// Up to eleven "%08X" words of an ident text; the count read.
int parseIdentWords(const QByteArray& text, std::array<std::uint32_t, 11>& words) {
  const QList<QByteArray> parts = text.simplified().split(' ');
  int count = 0;
  for (const QByteArray& p : parts) {
    if (p.isEmpty()) continue;
    if (count == 11) return 12;
    bool ok = false;
    const std::uint32_t v = p.toUInt(&ok, 16);
    if (!ok || p.size() > 8) return count == 0 ? 0 : -count;
    words[count++] = v;
  }
  return count;
}

// Applies the reading rules of the ident file: 11 as read, 10 with word 10 = 1,
// 6 with words 6..10 = 0. False for any other count.
bool completeIdent(int count, std::array<std::uint32_t, 11>& words) {
  if (count == 11) return true;
  if (count == 10) {
    words[10] = 1;
    return true;
  }
  if (count == 6) {
    for (int i = 6; i <= 10; ++i) words[i] = 0;
    return true;
  }
  return false;
}

QByteArray fmtInt(const char* f, int a) { return QByteArray(QString::asprintf(f, a).toLatin1()); }

}  // namespace

int ReadGroupFileHeader(const QString& groupPath, int k, int& type, int& count, int& maxLength, int& dateUsage1,
                        int& dateUsage2, QString* textPath) {
  type = -1;
  count = -1;
  maxLength = 0;
  dateUsage1 = 0;
  dateUsage2 = 0;
  if (textPath) textPath->clear();
  groupfile::GroupFile g;
  if (k < 0 || groupfile::Read(groupPath, g) != groupfile::Status::Ok) return -1;
  // The download checks the group against the printer by the summary values.
  if ((g.version == groupfile::Version::V05 || g.version == groupfile::Version::V06) && !g.summaryRead) return -1;
  // The index only matters when a text's path is asked for; the head alone
  // must also read for an empty group.
  if (textPath && k >= g.count) return -1;
  if (textPath) {
    const QString name = g.texts[k].trimmed();
    if (!IsBareFileName(name)) return -1;
    *textPath = QFileInfo(groupPath).absolutePath() + QLatin1Char('/') + name;
  }
  type = g.type;
  count = g.count;
  maxLength = g.maxPrintLength;
  dateUsage1 = g.dateUsage1;
  dateUsage2 = g.dateUsage2;
  return 0;
}

Thread_DownloadDT::Thread_DownloadDT(TFrame_DruckerCore& frame, int slot)
    : WorkerThread(QStringLiteral("DownloadDT")),
      frame_(frame),
      slot_(slot),
      // A connection that broke off takes the link with it, and the printer
      // would stay in its PC state and disabled: a new connection carries
      // the way back. Nobody waits at the download: a printer that goes
      // silent meanwhile is waited for.
      wayBack_([this] { return frame_.ConnectPrinter(slot_) == 1; }) {
  resetIdent();
}

Thread_DownloadDT::~Thread_DownloadDT() {
  Terminate();
  WaitFor();
}

void Thread_DownloadDT::resetIdent() {
  for (int i = 0; i < 10; ++i) {
    LocalIdent[i] = 0;
    PrinterIdent[i] = 1;
  }
  LocalIdent[10] = static_cast<std::uint32_t>(-1);
  PrinterIdent[10] = static_cast<std::uint32_t>(-1);
}

void Thread_DownloadDT::pause(int ms) { Pause(ms); }

void Thread_DownloadDT::Init() {
  TextSlots = MaxTextLength = MaxDateFields = MaxDateType = DateChangeTypes = 0;
  if (slot_ >= 0 && slot_ < kPrinterSlots) {
    PrinterLockGuard lock(frame_);
    const struct_Verbindung& p = frame_.Printers[slot_];
    TextSlots = p.TextSlots;
    MaxTextLength = p.MaxTextLength;
    MaxDateFields = p.MaxDateFields;
    MaxDateType = p.MaxDateType;
    DateChangeTypes = p.DateChangeTypes;
  }
  ReadGroupFileHeader(frame_.DownloadGroupPath, 0, GroupType, TextCount, MaxPrintLength, MaxDateUsage1, MaxDateUsage2,
                      nullptr);
  resetIdent();
  text_ = std::make_unique<TFrame_Drucktext>(nullptr);
}

bool Thread_DownloadDT::LoadPrintText() {
  int t, n, l, d1, d2;
  QString path;
  if (ReadGroupFileHeader(frame_.DownloadGroupPath, CurrentText - 1, t, n, l, d1, d2, &path) != 0) return false;
  TextPath = path;
  return text_->LoadFromFile(path) == 0;
}

// ---- printer commands -------------------------------------------------------

int Thread_DownloadDT::command(const QByteArray& line, QByteArray& reply, int timeoutMs) {
  reply.clear();
  LinkLockGuard lock;
  return LinkSendCommand(LinkHandle.load(), line, reply, timeoutMs) == 0 ? 0 : -1;
}

int Thread_DownloadDT::emptyReplyCommand(const QByteArray& line, int timeoutMs, int linkCode, int replyCode) {
  QByteArray reply;
  if (command(line, reply, timeoutMs) != 0) return linkCode;
  return reply.isEmpty() ? 0 : replyCode;
}

int Thread_DownloadDT::QueryMachine(int& machine) {
  machine = 0;
  QByteArray reply;
  if (command("MASCHINE", reply, 1000) != 0) return -1;
  int a = 0, b = 0;
  if (std::sscanf(reply.constData(), "%d%d", &a, &b) != 2) return -2;
  machine = a;
  return 0;
}

int Thread_DownloadDT::QueryStatus(int& state) {
  state = -1;
  QByteArray reply;
  if (command("STATUS 0", reply, 1000) != 0) return -1;
  int s = 0;
  char word[64] = {};
  if (std::sscanf(reply.constData(), "%d %63s", &s, word) != 2) return -2;
  if (QString::fromLatin1(word) != platform::Settings::instance().serviceWord()) return -3;
  state = s;
  return 0;
}

int Thread_DownloadDT::closingCommand(const QByteArray& line, int linkCode, int replyCode) {
  lastClosingLine_ = line;
  lastClosing_ = printers::PrinterWayBack::Command(line, 1000);
  switch (lastClosing_) {
    case printers::Closing::Done: return 0;
    case printers::Closing::Refused: return replyCode;
    default: return linkCode;
  }
}

int Thread_DownloadDT::SendStatus(int n) {
  return closingCommand(fmtInt("STATUS 0 %d ", n) + platform::Settings::instance().serviceWord().toLatin1(), -1, -2);
}

int Thread_DownloadDT::EnterPcState() {
  printers::PcStateEntry how;
  how.pause = [this] { pause(StatusPauseMs); };
  // Only a value this run read is written back: one left from an earlier
  // download could enable a machine the operator has switched off.
  how.alsoOwed = {[this] {
    if (!enableReadThisRun_) return printers::Closing::Done;
    return printers::PrinterWayBack::Command(SavedEnableState == 1 ? "ENABLE 1" : "ENABLE 0", 1000);
  }};
  return printers::TransferEntryCode(printers::EnterPcState(wayBack_, how));
}

int Thread_DownloadDT::EnableControl(int mode) {
  if (mode == 0) {
    QByteArray reply;
    if (command("ENABLE", reply, 1000) != 0) return -1;
    int v = 0;
    if (std::sscanf(reply.constData(), "%d", &v) != 1) return -2;
    SavedEnableState = v;
    enableReadThisRun_ = true;
    return 0;
  }
  if (mode == 1) return closingCommand(SavedEnableState == 1 ? "ENABLE 1" : "ENABLE 0", -5, -6);
  return closingCommand("ENABLE 1", -7, -8);
}

int Thread_DownloadDT::DeletePrinterFile(const QByteArray& name) { return emptyReplyCommand("DEL " + name, 5000, -1, -2); }

int Thread_DownloadDT::QueryMaxDt(int& m) {
  m = 0;
  QByteArray reply;
  if (command("MAXDT", reply, 1000) != 0) return -1;
  if (reply.startsWith("Fehler")) return -2;
  int v = 0;
  if (std::sscanf(reply.constData(), "%d", &v) != 1) return -3;
  m = v;
  return 0;
}

int Thread_DownloadDT::SetMaxDt(int m) {
  const int r = emptyReplyCommand(fmtInt("MAXDT %d", m), 1000, -1, -2);
  if (r != 0) return r;
  return emptyReplyCommand("KONFIG/M 0", 3000, -3, -4);
}

int Thread_DownloadDT::SelectDt(int n) { return emptyReplyCommand(fmtInt("DT %d", n), 1000, -1, -2); }

int Thread_DownloadDT::Reload() { return emptyReplyCommand("RELOAD", 1000, -1, -2); }

int Thread_DownloadDT::DeleteIdentFile(int k) { return emptyReplyCommand("DEL " + PrinterName(k, ".CRC"), 5000, -1, -2); }

int Thread_DownloadDT::CheckClock() {
  const QDateTime now = QDateTime::currentDateTime();
  QByteArray dateReply, timeReply;
  if (command("DATE", dateReply, 1000) != 0) return -1;
  if (dateReply.startsWith("Fehler")) return -2;
  if (dateReply.isEmpty()) return -3;
  if (command("TIME", timeReply, 1000) != 0) return -4;
  if (timeReply.startsWith("Fehler")) return -5;
  if (timeReply.isEmpty()) return -6;
  // Two-digit years are this century's.
  QDate date = QDate::fromString(QString::fromLatin1(dateReply.left(8)), QStringLiteral("dd.MM.yy"));
  const QTime time = QTime::fromString(QString::fromLatin1(timeReply.left(8)), QStringLiteral("hh:mm:ss"));
  if (!date.isValid() || !time.isValid()) return 1;
  if (date.year() < 2000) date = date.addYears(100);
  const QDateTime printer(date, time);
  const double d = static_cast<double>(now.msecsTo(printer)) / 86400000.0;
  return (d > 0.0416 || d < -0.0416) ? 1 : 0;
}

// ---- names -------------------------------------------------------------------

QByteArray Thread_DownloadDT::PrinterName(int n, const char* suffix) const {
  const int number = ((n - 1) % 32) + 1;
  QByteArray name = fmtInt("DT%03d", number) + suffix;
  if (TextSlots == 32) return name;
  return fmtInt("DATA%u\\", (n - 1) / 32) + name;
}

QByteArray Thread_DownloadDT::PrinterZipName(int n) const {
  const int number = ((n - 1) % 32) + 1;
  QByteArray name = fmtInt("DT%03d.ZIP", number);
  if (TextSlots == 32) return name;
  return fmtInt("BACKUP%u\\", (n - 1) / 32) + name;
}

QByteArray Thread_DownloadDT::GroupFolder() const { return TextSlots == 32 ? QByteArray() : QByteArray("BACKUP0\\"); }

// ---- print-text transfer ----------------------------------------------------------

int Thread_DownloadDT::ReadLocalIdent(const QString& path) {
  if (!QFileInfo::exists(path)) return -1;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -3;
  std::array<std::uint32_t, 11> words = LocalIdent;
  if (!completeIdent(parseIdentWords(f.readAll(), words), words)) return -4;
  LocalIdent = words;
  return 0;
}

int Thread_DownloadDT::ReadPrinterIdent(int n) {
  QByteArray reply;
  if (command("TYPE " + PrinterName(n, ".CRC"), reply, 1000) != 0) return -1;
  if (!reply.startsWith("Fehler")) {
    std::array<std::uint32_t, 11> words = PrinterIdent;
    if (completeIdent(parseIdentWords(reply, words), words)) {
      PrinterIdent = words;
      return 0;
    }
  }
  for (int i = 0; i < 10; ++i) PrinterIdent[i] = 1;
  PrinterIdent[10] = static_cast<std::uint32_t>(-1);
  return 1;
}

int Thread_DownloadDT::DeleteDateFile(int n, int k) {
  return emptyReplyCommand("DEL " + PrinterName(n, fmtInt("D%d.DAM", k).constData()), 5000, -1, -2);
}

int Thread_DownloadDT::UnzipOnPrinter(const QByteArray& tmpName, const QByteArray& target) {
  return emptyReplyCommand("UNZIP1 " + tmpName + ' ' + target, 5000, -1, -2);
}

int Thread_DownloadDT::CopyStaticImage(int n) {
  return emptyReplyCommand("COPY " + PrinterName(n, ".R56") + ' ' + PrinterName(n, ".B56"), 5000, -1, -2);
}

namespace {
int sendFile(const QString& local, const QByteArray& name, std::uint8_t force) {
  LinkLockGuard lock;
  return LinkSendFile(local, name, force);
}
}  // namespace

int Thread_DownloadDT::SendIdentFile(const QString& local, const QByteArray& name) {
  return sendFile(local, name, 1) == 0 ? 0 : -1;
}
int Thread_DownloadDT::SendParameterFile(const QString& local, const QByteArray& name) {
  return sendFile(local, name, 1) == 0 ? 0 : -1;
}
int Thread_DownloadDT::SendDateFile(const QString& local, const QByteArray& name) {
  return sendFile(local, name, 1) == 0 ? 0 : -1;
}

// Where transferText finds a text's files: the ident file first (enough to
// learn whether the text is sent at all), the rest when it is.
class TextFileSource {
 public:
  virtual ~TextFileSource() = default;
  virtual int ident() = 0;
  // The text goes unchanged: its other files are not needed.
  virtual void notNeeded() {}
  virtual const PreparedTextFiles& files() = 0;
};

namespace {

// Local file names of print text n in the temporary folder.
struct TextFileNames {
  TextFileNames(const QString& tmp, int n) {
    auto local = [&](const char* f) { return tmp + QString::asprintf(f, n); };
    ident = local("DT%03d.CRC");
    parameter = local("DT%03d.PAM");
    for (int k = 0; k < 4; ++k) {
      dam[k] = tmp + QString::asprintf("DT%03dD%d.DAM", n, k);
      d56[k] = tmp + QString::asprintf("DT%03dD%d.D56", n, k);
      dzp[k] = tmp + QString::asprintf("DT%03dD%d.ZP1", n, k);
    }
    r56 = local("DT%03d.R56");
    imageZp1 = local("DT%03d.ZP1");
    b56 = local("BDT%03d.B56");
    staticZp1 = local("BDT%03d.ZP1");
    zip = local("DT%03d.ZIP");
  }
  QString ident, parameter, r56, imageZp1, b56, staticZp1, zip;
  std::array<QString, 4> dam, d56, dzp;
};

// Writes the files at the point where the sequence asks for them.
class InlineFiles : public TextFileSource {
 public:
  InlineFiles(const Thread_DownloadDT& thread, TFrame_Drucktext& text, int n, const QString& tmp)
      : thread_(thread), text_(text), n_(n), tmp_(tmp) {}
  int ident() override { return text_.WriteIdentFile(TextFileNames(tmp_, n_).ident); }
  const PreparedTextFiles& files() override {
    if (!written_) {
      thread_.PrepareTextFiles(text_, n_, tmp_, [] { return false; }, files_);
      written_ = true;
    }
    return files_;
  }

 private:
  const Thread_DownloadDT& thread_;
  TFrame_Drucktext& text_;
  int n_;
  QString tmp_;
  PreparedTextFiles files_;
  bool written_ = false;
};

}  // namespace

void Thread_DownloadDT::PrepareTextFiles(TFrame_Drucktext& text, int n, const QString& folder,
                                     const std::function<bool()>& abandon, PreparedTextFiles& f) const {
  const TextFileNames names(folder, n);
  // Cheapest first: a text found unchanged abandons the rest early.
  if (abandon()) return;
  bool useY = false;
  switch (GroupType) {
    case 0: case 10: case 20: useY = false; break;
    case 30: case 50: useY = n % 2 == 0; break;
    case 40: useY = n % 4 == 2; break;
    default: f.Parameter = PreparedTextFiles::kNoParameterFile; break;
  }
  if (f.Parameter != PreparedTextFiles::kNoParameterFile)
    f.Parameter = useY ? text.WriteParameterFileY(names.parameter) : text.WriteParameterFileX(names.parameter);
  if (abandon()) return;
  f.Dates = text.WriteDateElementFiles(names.dam);
  if (abandon()) return;
  f.Rasters = text.WriteElementBitmapFiles(names.d56, names.dzp);
  if (abandon()) return;
  f.Image = text.WritePrintImageFiles(names.r56, names.imageZp1);
  if (abandon()) return;
  // The static image only for a text with dates, as its ident file says.
  std::array<std::uint32_t, 11> words{};
  QFile identFile(names.ident);
  bool hasDates = false;
  if (identFile.open(QIODevice::ReadOnly) && completeIdent(parseIdentWords(identFile.readAll(), words), words))
    for (int i = 2; i <= 9; ++i) hasDates = hasDates || words[i] != 0;
  if (hasDates) f.StaticImage = text.WritePrintImageFilesStatic(names.b56, names.staticZp1);
  if (abandon()) return;
  f.Zip = text.SaveZipped(names.zip);
}

int Thread_DownloadDT::transferText(int n, bool serial) {
  InlineFiles source(*this, *text_, n, frame_.TmpFolder());
  return transferText(n, serial, source);
}

int Thread_DownloadDT::transferText(int n, bool serial, TextFileSource& source) {
  const QString tmp = frame_.TmpFolder();
  auto local = [&](const char* f) { return tmp + QString::asprintf(f, n); };
  const QString identPath = local("DT%03d.CRC");

  if (source.ident() != 0) return -300000;
  if (const int r = ReadLocalIdent(identPath); r != 0) return -310000 + r;
  const int pr = ReadPrinterIdent(n);
  if (pr < 0) return -320000 + pr;
  if (pr == 1 || PrinterIdent[10] != LocalIdent[10])
    for (int i = 0; i < 10; ++i) PrinterIdent[i] = LocalIdent[i] + 1;
  bool same = true;
  for (int i = 0; i < 10; ++i) same = same && LocalIdent[i] == PrinterIdent[i];
  if (same) {
    source.notNeeded();
    return 1;
  }

  int dateElements = 0;
  for (int k = 0; k < 4; ++k)
    if (LocalIdent[2 + 2 * k] != 0) ++dateElements;
  if (dateElements > MaxDateFields) {
    // A widget may only be shown on the user-interface thread.
    auto show = [] {
      platform::ShowMessage(platform::MessageKind::Error,
                            QStringLiteral("Der Printer unterstützt nicht so viele Datumsfelder."));
    };
    if (QThread::currentThread() == this) Synchronize(show); else show();
    return -330000;
  }
  if (const int r = DeleteIdentFile(n); r != 0) return -340000 + r;
  auto differs = [&](int i) { return LocalIdent[i] != PrinterIdent[i]; };
  const PreparedTextFiles& files = source.files();

  // 7. parameter file
  if (differs(0)) {
    const QString pam = local("DT%03d.PAM");
    if (files.Parameter != 0) return -400000;
    if (const int r = SendParameterFile(pam, PrinterName(n, ".PAM")); r != 0) return -410000 + r;
    ++ParameterFiles;
  }

  // 8. date elements
  std::array<QString, 4> dam, d56, dzp;
  for (int k = 0; k < 4; ++k) {
    dam[k] = tmp + QString::asprintf("DT%03dD%d.DAM", n, k);
    d56[k] = tmp + QString::asprintf("DT%03dD%d.D56", n, k);
    dzp[k] = tmp + QString::asprintf("DT%03dD%d.ZP1", n, k);
  }
  bool damWritten = false, rasterWritten = false;
  for (int k = 0; k < 4; ++k) {
    const int B = -500000 - 100000 * k;
    if (differs(2 * k + 2)) {
      if (const int r = DeleteDateFile(n, k); r != 0) return B + r;
      if (!damWritten) {
        const int r = files.Dates;
        if (r < 0) return B - 10000 + r;
        damWritten = true;
      }
      if (!QFileInfo::exists(dam[k])) continue;
      if (const int r = SendDateFile(dam[k], PrinterName(n, fmtInt("D%d.DAM", k).constData())); r != 0)
        return B - 20000 + r;
      ++DateParameterFiles;
    }
    if (differs(2 * k + 3)) {
      if (!rasterWritten) {
        const int r = files.Rasters;
        if (r < 0) return B - 30000 + r;
        rasterWritten = true;
      }
      const QByteArray target = PrinterName(n, fmtInt("D%d.D56", k).constData());
      if (serial) {
        const QByteArray tmpName = fmtInt("~DATUM%d.ZP1", k);
        if (const int r = sendFile(dzp[k], tmpName, 0); r != 0) return B - 40000 + r;
        if (const int r = UnzipOnPrinter(tmpName, target); r != 0) return B - 50000 + r;
      } else if (const int r = sendFile(d56[k], target, 1); r != 0) {
        return B - 40000 + r;
      }
      ++DateRasters;
    }
  }

  // 9. print image
  bool anyImageWord = false;
  for (int i = 1; i <= 9; ++i) anyImageWord = anyImageWord || differs(i);
  if (anyImageWord) {
    const QString r56 = local("DT%03d.R56"), zp1 = local("DT%03d.ZP1");
    if (const int r = files.Image; r != 0) return -900000 + r;
    if (serial) {
      if (const int r = sendFile(zp1, "~DT.ZP1", 0); r != 0) return -910000 + r;
      if (const int r = UnzipOnPrinter("~DT.ZP1", PrinterName(n, ".R56")); r != 0) return -920000 + r;
    } else if (const int r = sendFile(r56, PrinterName(n, ".R56"), 1); r != 0) {
      return -910000 + r;
    }
    ++PrintImages;
  }

  // 10. static image
  if (differs(1)) {
    bool hasDates = false;
    for (int i = 2; i <= 9; ++i) hasDates = hasDates || LocalIdent[i] != 0;
    if (hasDates) {
      const QString b56 = local("BDT%03d.B56"), zp1 = local("BDT%03d.ZP1");
      if (const int r = files.StaticImage; r != 0) return -940000 + r;
      if (serial) {
        if (const int r = sendFile(zp1, "~BACKUP.ZP1", 0); r != 0) return -950000 + r;
        if (const int r = UnzipOnPrinter("~BACKUP.ZP1", PrinterName(n, ".B56")); r != 0) return -960000 + r;
      } else if (const int r = sendFile(b56, PrinterName(n, ".B56"), 1); r != 0) {
        return -950000 + r;
      }
    } else if (const int r = CopyStaticImage(n); r != 0) {
      return -930000 + r;
    }
  }

  // 11. zipped print text
  const QString zip = local("DT%03d.ZIP");
  if (const int r = files.Zip; r != 0) return -970000 + r;
  if (const int r = sendFile(zip, PrinterZipName(n), 0); r != 0) return -980000 + r;

  // 12. the ident file last, so that a broken transfer never looks complete
  if (const int r = SendIdentFile(identPath, PrinterName(n, ".CRC")); r != 0) return -990000 + r;
  return 0;
}

// ---- files ahead of the line -------------------------------------------------------

// Loads the texts of the group in order and writes their files on a thread
// of its own, up to two texts ahead of the one on the line, so that the line
// never waits while a text is loaded and rendered. A text found unchanged
// abandons its remaining files.
class DownloadPreparer : public platform::WorkerThread {
 public:
  DownloadPreparer(const Thread_DownloadDT& owner, const QString& groupPath, const QString& tmp, int count)
      : WorkerThread(QStringLiteral("PrepareDT")), owner_(owner), groupPath_(groupPath), tmp_(tmp), texts_(count + 1) {}
  ~DownloadPreparer() override { stop(); }

  struct Text {
    bool identDone = false;  // loaded (or failed to) and its ident file written
    bool allDone = false;    // nothing more is written for it
    bool loaded = false;
    bool notNeeded = false;
    int dateUsage1 = 0, dateUsage2 = 0;
    int identResult = -1;
    QString path;
    std::unique_ptr<TFrame_Drucktext> text;
    PreparedTextFiles files;
  };

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    Terminate();
    WaitFor();
  }
  // Waits for text n to reach a stage; false when the preparer has stopped.
  bool waitFor(int n, bool Text::*stage) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (texts_[n].*stage) return true;
      if (stopping_ || finished_) return false;
      if (platform::isGuiThread()) {
        // A step run on the user-interface thread keeps serving the
        // synchronised steps of other threads meanwhile.
        lock.unlock();
        platform::serveGuiJobs();
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(5));
      } else {
        changed_.wait(lock);
      }
    }
  }
  Text& text(int n) { return texts_[n]; }
  void markNotNeeded(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_[n].notNeeded = true;
  }
  // The line is done with text n: the preparer may move on past it.
  void consumed(int n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      consumed_ = n;
    }
    changed_.notify_all();
  }

 protected:
  void Execute() override {
    // However this ends, an exception included, the line waiting for a text
    // must learn that none comes: it would wait for ever, the printer held
    // stopped in its PC state.
    struct Finished {
      DownloadPreparer& p;
      ~Finished() {
        {
          std::lock_guard<std::mutex> lock(p.mutex_);
          p.finished_ = true;
        }
        p.changed_.notify_all();
      }
    } finished{*this};
    for (int n = 1; n < static_cast<int>(texts_.size()); ++n) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || n <= consumed_ + 2; });
        if (stopping_) break;
      }
      if (owner_.OnPrepareText) owner_.OnPrepareText(n);
      Text t;
      int type, count, length;
      t.text = std::make_unique<TFrame_Drucktext>(nullptr);
      t.loaded = ReadGroupFileHeader(groupPath_, n - 1, type, count, length, t.dateUsage1, t.dateUsage2, &t.path) == 0 &&
                 t.text->LoadFromFile(t.path) == 0;
      if (t.loaded) {
        t.dateUsage1 = t.text->GetDateUsageFlag1();
        t.dateUsage2 = t.text->GetDateUsageFlag2();
        // The ident file comes first and is published on its own: it alone
        // decides whether the rest is needed.
        t.identResult = t.text->WriteIdentFile(TextFileNames(tmp_, n).ident);
      }
      const bool loaded = t.loaded;
      TFrame_Drucktext* text = t.text.get();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_[n] = std::move(t);
        texts_[n].identDone = true;
        if (!loaded) texts_[n].allDone = true;
      }
      changed_.notify_all();
      if (!loaded) break;
      PreparedTextFiles files;
      owner_.PrepareTextFiles(*text, n, tmp_, [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_ || texts_[n].notNeeded;
      }, files);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_[n].files = files;
        texts_[n].allDone = true;
      }
      changed_.notify_all();
    }
  }

 private:
  const Thread_DownloadDT& owner_;
  QString groupPath_, tmp_;
  std::vector<Text> texts_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool finished_ = false;
  int consumed_ = 0;
};

namespace {

// Files written by the preparer: the ident file when it is ready, the rest
// once the text is known to need them.
class PreparedFiles : public TextFileSource {
 public:
  PreparedFiles(DownloadPreparer& preparer, int n) : preparer_(preparer), n_(n) {}
  int ident() override { return preparer_.text(n_).identResult; }
  void notNeeded() override { preparer_.markNotNeeded(n_); }
  const PreparedTextFiles& files() override {
    if (!preparer_.waitFor(n_, &DownloadPreparer::Text::allDone)) failed_ = PreparedTextFiles{};
    else failed_ = preparer_.text(n_).files;
    return failed_;
  }

 private:
  DownloadPreparer& preparer_;
  int n_;
  PreparedTextFiles failed_;
};

}  // namespace

// ---- group sequence --------------------------------------------------------------

int Thread_DownloadDT::transferGroup(bool serial) {
  int rememberedState = -1;
  int code = 0;
  // The run has come to its last commands, which give the printer back.
  bool closing = false;
  auto run = [&]() -> int {
    // The texts' files are written ahead, from now on, while the line is
    // busy with the printer's state change and the texts before them.
    std::unique_ptr<DownloadPreparer> preparer;
    if (TextCount > 0) {
      preparer = std::make_unique<DownloadPreparer>(*this, frame_.DownloadGroupPath, frame_.TmpFolder(), TextCount);
      preparer->Resume();
    }
    int r = QueryStatus(rememberedState);
    if (r == 0) r = EnableControl(0);
    if (r != 0) return -210000 + r;
    if ((r = EnterPcState()) != 0) return -220000 + r;
    if ((r = DeletePrinterFile(GroupFolder() + "GROUP.GW5")) != 0) return -230000 + r;
    if ((r = DeletePrinterFile(GroupFolder() + "GROUP.ZIP")) != 0) return -240000 + r;

    for (int n = 1; n <= TextCount; ++n) {
      if (Terminated()) return -1;
      CurrentText = n;
      frame_.SetProgressText(frame_.StatusWords(QStringLiteral("SPEICHERN")) + QLatin1Char(' ') +
                             QString::number(n * 100 / TextCount) + QLatin1Char('%'));
      // A text that does not load would put another text (or an empty one)
      // into slot n and still report success.
      if (!preparer->waitFor(n, &DownloadPreparer::Text::identDone)) return -240000;
      DownloadPreparer::Text& prepared = preparer->text(n);
      if (!prepared.loaded) return -240000;
      TextPath = prepared.path;
      if (prepared.dateUsage1 > MaxDateType || prepared.dateUsage2 > DateChangeTypes) return -240000;
      PreparedFiles source(*preparer, n);
      r = transferText(n, serial, source);
      if (r != 0 && r != 1) return r;
      // The text sent is the current one from here on.
      if (!preparer->waitFor(n, &DownloadPreparer::Text::allDone)) return -240000;
      text_ = std::move(prepared.text);
      preparer->consumed(n);
    }

    {
      LinkLockGuard lock;
      r = LinkSendFile(frame_.DownloadGroupPath, GroupFolder() + "GROUP.ZIP", 0);
    }
    if (r != 0) return -250000 + r;

    int m = 0;
    if (TextSlots != 32) {
      if ((r = QueryMaxDt(m)) != 0) return -260000 + r;
      int expected = 0;
      switch (GroupType) {
        case 0: case 10: case 20: expected = TextCount; break;
        case 30: case 50: expected = TextCount / 2; break;
        case 40: expected = TextCount / 4; break;
        default: return -260000;
      }
      if (TextCount >= 0 && TextCount < m)
        for (int k = TextCount + 1; k <= m; ++k)
          if ((r = DeleteIdentFile(k)) != 0) return -260000 + r;
      if (expected != m && (r = SetMaxDt(expected)) != 0) return -260000 + r;
      // The printer counts records; select the first one whenever the count shrank.
      if (expected < m && (r = SelectDt(1)) != 0) return -270000 + r;
    }
    // Independent of the count: a printer that got new files must reload them.
    const bool written = ParameterFiles || PrintImages || DateParameterFiles || DateRasters;
    if ((TextCount <= 0 || written) && (r = Reload()) != 0) return -270000 + r;
    // The last two commands give the printer back: from here on they are
    // what the run owes, so that one the printer does not take (a stop, no
    // answer even late, a refusal) goes out again as the way back.
    const int enableMode = rememberedState == 80 ? 2 : 1;
    const printers::PrinterWayBack::Step enable = [this, enableMode] {
      return printers::PrinterWayBack::Command(enableMode == 2 || SavedEnableState == 1 ? "ENABLE 1" : "ENABLE 0",
                                               1000);
    };
    wayBack_.Owe({printers::PrinterWayBack::StatusSixty(1000), enable});
    closing = true;
    if ((r = SendStatus(60)) != 0) {
      // The closing state written and never answered is given again (a
      // state set twice does no harm), but not at a stop, where the way
      // back writes nothing the job wrote itself: the printer is asked.
      if (lastClosing_ == printers::Closing::Unanswered) {
        const printers::PrinterWayBack::Step asked = printers::PrinterWayBack::Confirm(lastClosingLine_, 1000);
        wayBack_.Owe({[asked] { return LinkTransferCancelled() ? asked() : printers::PrinterWayBack::StatusSixty(1000)(); },
                      enable});
      }
      return -280000 + r;
    }
    wayBack_.Owe({enable});
    if ((r = EnableControl(enableMode)) != 0) {
      // A switch written and never answered went out all the same: sent
      // again, one the printer took late would act twice. Its way back asks
      // the printer whether it took it, also at a stop; the row says that
      // the printer may be left switched off only when it did not say so.
      if (lastClosing_ == printers::Closing::Unanswered)
        wayBack_.Owe({printers::PrinterWayBack::Confirm(lastClosingLine_, 1000)});
      return -290000 + r;
    }
    return 0;
  };
  try {
    code = run();
  } catch (...) {
    code = -1;
  }
  if (code != 0) {
    RestoreAfterFailure();
    // Only the last commands failed, and the way back got them through:
    // every file is in and the printer has its state and switch back.
    if (closing && !PrinterLeftInPcState) code = 0;
  } else {
    wayBack_.Settled();
  }
  return code;
}

void Thread_DownloadDT::RestoreAfterFailure() {
  // The closing status and the switch, each within its own time-out, also
  // at a stop, when the run took the printer out of its state.
  PrinterLeftInPcState = !wayBack_.Run();
}

QString Thread_DownloadDT::RunDownload() {
  int machine = 0;
  if (QueryMachine(machine) != 0) return QStringLiteral("FEHLER");
  static const QMap<int, QList<int>> accepted = {{0, {0, 2, 3, 4, 5}}, {10, {7, 10}}, {20, {8}},
                                                 {30, {6}},          {40, {1}},      {50, {9}}};
  if (!accepted.contains(GroupType) || !accepted.value(GroupType).contains(machine))
    return QStringLiteral("FEHLER DRUCKER TYP");
  if (TextSlots == 32 && TextCount != 32) return QStringLiteral("FEHLER ANZAHL");
  if (MaxDateType < MaxDateUsage1) return QStringLiteral("FEHLER DATUMTYP");
  if (DateChangeTypes < MaxDateUsage2) return QStringLiteral("FEHLER DATUMWECHSEL TYP");
  if (MaxTextLength < MaxPrintLength) return QStringLiteral("FEHLER MAXLAENGE");
  const int clock = CheckClock();
  if (clock == 1) return QStringLiteral("FEHLER DATUM/ZEIT");
  if (clock != 0) return QStringLiteral("FEHLER");
  int r = kLinkNoTransport;
  PrinterLeftInPcState = false;
  if (LinkKind == 0) r = TransferGroupSerial();
  else if (LinkKind == 1) r = TransferGroupNetwork();
  if (r == 0) return QStringLiteral("OK");
  // The row tells apart a printer that could not for certain be given back
  // its state and switch: it may be left switched off, for the operator.
  return PrinterLeftInPcState ? printers::PrinterWayBack::LeftOutWord() : QStringLiteral("FEHLER");
}

void Thread_DownloadDT::Finish(const QString& outcome) {
  const int result = outcome == QLatin1String("OK") ? 1 : -1;
  auto post = [&] { frame_.SaveResult = result; };
  if (QThread::currentThread() == this) Synchronize(post); else post();
  text_.reset();
}

void Thread_DownloadDT::Execute() {
  QString outcome = QStringLiteral("FEHLER");
  try {
    Synchronize([this] { Init(); });
    wayBack_.SetPatienceMs(WayBackPatienceMs);
    outcome = RunDownload();
  } catch (...) {
    outcome = QStringLiteral("FEHLER");
  }
  frame_.SetProgressText(frame_.StatusWords(outcome));
  if (outcome == printers::PrinterWayBack::LeftOutWord()) printers::PrinterWayBack::TellLeftOut(frame_.PrinterTitle(slot_));
  Finish(outcome);
  Terminate();
}
