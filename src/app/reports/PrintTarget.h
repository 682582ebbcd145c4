#pragma once
// Where report pages go: a printer (or a PDF file) through QPrinter, or a
// recorder that keeps every page and job event; and which pages each job of a
// print carries.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QPrinter;

namespace platform {
class RemovedAtAbruptEnd;
}

namespace reports {

// Device values of the printer, in printer pixels.
struct PrinterValues {
  int dpiX = 600;
  int dpiY = 600;
  int physicalWidth = 4960;
  int physicalHeight = 7016;
};

// What the user chose in the print dialog besides the number of copies.
struct JobOptions {
  int fromPage = 0, toPage = 0;  // 1-based, inclusive; 0 and 0: every page
  bool collate = true;           // 1,2 / 1,2 rather than 1,1 / 2,2
  bool toFile = false;           // every job would replace the one output file
  bool reverse = false;          // the last page first
  // Odd or even pages only, by the document's own page numbers.
  enum class PageSet { All, Odd, Even } pageSet = PageSet::All;
};

// The jobs of a print, each the document's page numbers (1-based) in the
// order they go out. A printer gets one job per copy; a file gets one job
// holding every copy, since a second job would overwrite the first; copies
// that are not collated are one job with each page repeated. Reversed, each
// job runs from its last page to its first. Odd or even pages are those of
// the document's own numbers, chosen before the order and the copies are
// arranged (the queue is not told the page set: it would count the pages of
// the arranged job). Empty when the range holds none of the document's
// pages.
std::vector<std::vector<int>> PlanJobs(int pageCount, int copies, const JobOptions& options);

// The print system behind a printer queue, asked before and after a job is
// handed over: the painter and QPrinter report success even when the queue
// refused the job or its server was gone.
struct HandOver {
  QString queue;  // empty when the job goes to a file
  QString title;
};
// What a queue is told about a job besides its file: name and value pairs
// ("media" "A4", "sides" "two-sided-long-edge", ...).
using QueueOptions = std::vector<std::pair<QByteArray, QByteArray>>;
// What a queue answered a job's release.
enum class ReleaseAnswer {
  Released,
  // Its policy keeps the release from the job's owner (a site's released
  // printing): the job waits there for its operator.
  KeptByQueue,
  // Refused by its policy, and the queue did not tell whether it still has
  // the job: it may wait there for an operator, or not.
  KeptUnseen,
  // Refused for want of a password (the user's own, or the operator's of a
  // site reached over the network): the job waits in the queue until it is
  // released there.
  KeptForPassword,
  // Refused, and the job is gone from the queue.
  Refused,
  // No answer that tells.
  Unconfirmed,
};
class PrintSystem {
 public:
  virtual ~PrintSystem() = default;
  // True when the queue is there and takes jobs.
  virtual bool Ready(const HandOver& job) = 0;
  // Called right after the job was handed over; true when it was taken.
  virtual bool Taken(const HandOver& job) = 0;
  // Asks the job's queue for a job, held: the queue prints nothing of it
  // until it is released. The number the queue gave the job, 0 when it
  // gave none. These four are the system's own (CUPS) unless replaced;
  // inside a call to the service (CallPrintService) all four, and whatever
  // they ask besides, go on one connection of the call's own.
  virtual int Create(const HandOver& job, const QueueOptions& options);
  // Hands the queue's job `id` its document, the whole PDF file; true when
  // the queue took it.
  virtual bool Send(const HandOver& job, int id, const QString& file);
  // Lets the queue print a job it holds.
  virtual ReleaseAnswer Release(const HandOver& job, int id);
  // Takes back a job the queue has taken (it then prints nothing of it);
  // true when the queue answered that it did.
  virtual bool Withdraw(const HandOver& job, int id);
};
// The system's print service (CUPS).
std::shared_ptr<PrintSystem> SystemPrintService();

// A call into the print service waits as long as the service does not
// answer: a scheduler that is stopped, or a server that takes the connection
// and never replies, would hold the window thread, and with it the program's
// end, for minutes. Such calls run on a thread of their own and get this long
// (10 s; tests shorten it) without progress: a call that makes progress (a
// big document sent over a slow link) is waited for as long as it does.
int& PrintServiceAnswerMs();
enum class ServiceCall {
  Answered,  // the call returned (whatever it found)
  Silent,    // the service did not answer in time
  Ended,     // the program's end began meanwhile
  // The call had committed itself (CommitServiceCall) when its time ran
  // out: what it committed to goes on without the waiter.
  Committed,
};
// Runs `call` on a thread of its own while this thread serves everything but
// the user's input, until the call returns, its time runs out with no
// progress, or the program's end has begun (the call then gets a second more
// at most). A call
// that is not back is left to itself, and whatever it holds is kept until
// the process ends: it must own all it uses. A left call that comes back
// later runs `late` on its thread then: what the program has already given
// up (and told as failed) must not go on to take effect.
ServiceCall CallPrintService(std::function<void()> call, std::function<void()> late = {});
// Inside such a call, before a step that cannot be taken back (a job's
// release to the printer): true while the waiter still waits, and from then
// on the waiter no longer gives the call up; false once it has (the call
// then takes nothing further). True outside a call.
bool CommitServiceCall();
// Inside such a call: a step of progress (a part of a document sent); the
// call's time starts again.
void ServiceCallProgressed();
// Inside such a call: the socket a document goes out on, or -1 once it has
// gone. What the service takes off it counts as progress too: over a slow
// link the socket holds megabytes the service has not yet taken, long after
// the program wrote them.
void ServiceCallSocket(int fd);
// Asks the print service for its default printer within that time, before
// anything on the window thread calls into it. A service that is not there
// at all (nothing listens) answers at once.
ServiceCall ProbePrintService();
// A print failed because the print service did not answer; the failure box
// then says so (and takes the note).
void NoteServiceSilent();
bool TakeServiceSilent();
// A job was handed over, but the service did not confirm its release: the
// print ends with a box that says so (and takes the note).
void NoteReleaseUnconfirmed();
bool TakeReleaseUnconfirmed();
// The copies of a print that were handed over and wait held at the service,
// each a job of its own in `queue`: the print's box, whether it ends well or
// fails at a later copy, tells how many wait there (and takes the note).
struct HeldCopies {
  QString queue;
  int forPassword = 0;  // until released there with a password
  int forOperator = 0;  // until the site's operator releases them
  int unseen = 0;       // their release refused, their state not told
  int Held() const { return forPassword + forOperator; }
  bool Any() const { return Held() + unseen > 0; }
};
void NoteHeldCopy(const QString& queue, ReleaseAnswer answer);
HeldCopies TakeHeldCopies();
// Why the print service refused a print, where its failure box says more
// than that it failed (and takes the note).
enum class PrintRefusal {
  None,
  WithdrawalRefused,   // the print failed and its job could not be withdrawn
  ReleaseRefusedHeld,  // its release refused, the job's state not told (HeldCopies::unseen)
};
void NotePrintRefusal(PrintRefusal why);
PrintRefusal TakePrintRefusal();

// The dialog's choices held by a printer whose printer or file is chosen;
// odd or even pages as the user chose them in the dialog, by the document's
// own page numbers.
JobOptions OptionsOf(const QPrinter& printer);
// The job `title` as the print system sees it on this printer.
HandOver HandOverOf(const QPrinter& printer, const QString& title);
// What a printer's queue is told with each job, from the dialog's choices:
// the paper, copies, the sides, a turned paper, and the queue's own choices
// the dialog keeps for the job (pages per sheet, its driver's settings; not
// the page set, which the jobs' plan holds).
QueueOptions QueueOptionsOf(const QPrinter& printer);

class QueueFile;
// A printer's job is painted into a working file in the data root's TMP
// ("Druck-PID-N.pdf"), which a process killed outright leaves behind: the
// start removes those of processes that no longer run (the data root is
// one process's at a time). Returns the names removed.
QStringList RemoveLeftQueueFiles(const QString& tmpFolder);
// The process that wrote a file of TMP named as a job's files are
// ("Druck-PID-N.ending"), or 0 for any other name.
qint64 SpoolFileProcess(const QString& name, const QString& ending);

// A job handed to a queue is noted in TMP ("Druck-PID-N.job", beside its
// working file) before the queue is asked for it, and the job carries the
// note's mark. A process that ends while the queue is asked for the job, or
// while its document goes, to a print service that does not answer leaves
// the job held, and empty, where nothing else would ever take it away: the
// next start withdraws every held job a note of an ended process marks.
// Once the print counts as handed over (its release is asked), the note
// says so, and a job whose release the service never confirmed is released
// by the next start instead: a print told done is never withdrawn.
struct HeldJobNote {
  QString path;
  QByteArray server, queue;
  QByteArray mark;  // told to the queue with the job (kHeldJobMark)
  bool release = false;
};
extern const char kHeldJobMark[];
// Writes the note for the job painted into `file`; nothing when it could not
// be written whole.
std::optional<HeldJobNote> WriteHeldJobNote(const QString& file, const HandOver& job);
// The job counts as handed over from now on; false when the note could not
// say so.
bool NoteHeldJobForRelease(HeldJobNote& note);
// The job is released, withdrawn or never was: its note goes.
void RemoveHeldJobNote(const HeldJobNote& note);
// The notes of processes that no longer run (the start, before this process
// writes any). A note that is not whole marks nothing and is removed.
std::vector<HeldJobNote> LeftHeldJobNotes(const QString& tmpFolder);
// Withdraws the held jobs the notes mark, or releases them where the note
// counts them as handed over, each note going once the service has answered
// that nothing it marks is held any more. Each call to the service waits
// PrintServiceAnswerMs() at most, and the first one it does not answer ends
// the round: the notes left stay for a later start.
// A job whose release wants a password is left held, and counted in
// `keptForPassword` when given.
// Returns how many notes are left.
size_t SettleHeldJobs(const std::vector<HeldJobNote>& notes, size_t* keptForPassword = nullptr);

// A job printed into a file is written into a new file beside it, and takes
// the file's place only once it is whole: Qt's PDF writer drops a write that
// fails (a full disk) and still ends the job as printed, and the older file
// must not give way to a broken one. An end of the process that runs no
// destructors removes the new file too.
class FileJob {
 public:
  // Points the printer at a new file beside its output file, when it has one.
  explicit FileJob(QPrinter& printer);
  // Removes what is left of the new file; the printer writes to its own
  // output file again.
  ~FileJob();
  FileJob(const FileJob&) = delete;
  FileJob& operator=(const FileJob&) = delete;
  // False when the printer writes a file and no new one could be made.
  bool Opened() const { return target_.isEmpty() || !written_.isEmpty(); }
  // After the job has ended: true when the printer writes no file, or when
  // the new file is a whole PDF and is now in the older one's place.
  bool Finish();

 private:
  QPrinter& printer_;
  QString target_, written_;
  std::unique_ptr<platform::RemovedAtAbruptEnd> removal_;
};

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual PrinterValues Values() const = 0;
  virtual JobOptions Options() const { return {}; }
  // Opens a portrait job with the title; false when the job could not open.
  virtual bool Begin(const QString& title) = 0;
  virtual bool NewPage() = 0;
  // Stretches the image into the rectangle (printer pixels from the paper's
  // top-left corner) of the current page.
  virtual bool DrawImage(const QRect& rect, const QImage& image) = 0;
  virtual bool End() = 0;
  // Drops the open job.
  virtual void Abort() = 0;
  // The open job's painter, for pages drawn rather than pictured (a text);
  // null when no job is open or the target keeps pictures only.
  virtual QPainter* Painter() { return nullptr; }
};

// Drives a QPrinter whose printer or output file is already chosen.
class QPrinterTarget : public PrintTarget {
 public:
  // Reports are portrait; a text prints as the dialog turned the paper.
  enum class Orientation { Portrait, AsChosen };
  // A null print system means the system's own.
  explicit QPrinterTarget(std::shared_ptr<QPrinter> printer, std::shared_ptr<PrintSystem> system = nullptr,
                          Orientation orientation = Orientation::Portrait);
  ~QPrinterTarget() override;
  PrinterValues Values() const override;
  JobOptions Options() const override;
  bool Begin(const QString& title) override;
  bool NewPage() override;
  bool DrawImage(const QRect& rect, const QImage& image) override;
  bool End() override;
  void Abort() override;
  QPainter* Painter() override { return painter_.get(); }
  QPrinter& Printer() { return *printer_; }

 private:
  std::shared_ptr<QPrinter> printer_;
  std::shared_ptr<PrintSystem> system_;
  bool portrait_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<FileJob> file_;
  // A printer's job is painted into a working PDF file of its own, and only
  // the whole file goes to the queue: the printer's own painter hands what
  // it has to the queue at any end, also at an abort. The file is painted
  // by a printer in PDF mode, made the first time on the print service's
  // thread (a printer asks the service for its default printer as it is
  // made), so that the pages come out as the queue's printer paints them.
  std::shared_ptr<QPrinter> spoolPrinter_;
  std::shared_ptr<QueueFile> spool_;
  HandOver job_;
  // Hands the finished working file to the queue on a thread of its own.
  // True when the print service took the job.
  bool EndHandedOver();
};

// Keeps the pages and the job events ("begin <title>", "newpage", "image",
// "end", "abort") for tests and previews.
class RecordingTarget : public PrintTarget {
 public:
  struct Page {
    QRect rect;
    QImage image;
  };
  struct Job {
    QString title;
    std::vector<Page> pages;
    bool ended = false;
    bool aborted = false;
  };
  PrinterValues values;
  JobOptions options;
  QStringList events;
  std::vector<Job> jobs;
  // The job (0-based) and page (0-based) on which DrawImage fails; -1 never.
  int failJob = -1, failPage = -1;
  bool failBegin = false;

  PrinterValues Values() const override { return values; }
  JobOptions Options() const override { return options; }
  bool Begin(const QString& title) override;
  bool NewPage() override;
  bool DrawImage(const QRect& rect, const QImage& image) override;
  bool End() override;
  void Abort() override;
  int PageCount(size_t job) const { return job < jobs.size() ? int(jobs[job].pages.size()) : 0; }

 private:
  bool open_ = false;
  int pageIndex_ = 0;
};

}  // namespace reports
