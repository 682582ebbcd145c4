// The print system's answer for a job, asked of CUPS.
#include "app/reports/PrintTarget.h"

#include "platform/MessageService.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <cups/cups.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace reports {

namespace {

// Once the program's end has begun, a call still under way gets this much
// more: an answering service finishes its hand-over in far less.
constexpr qint64 kEndGraceMs = 1000;

struct Call {
  std::function<void()> work;
  std::function<void()> late;
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  bool givenUp = false;  // the waiter has left the call to itself
  bool committed = false;  // the call has committed itself; never given up
  std::atomic<quint64> progress{0};  // steps the call has made (ServiceCallProgressed)
  int socket = -1;      // the call's socket to the service (ServiceCallSocket), -1 for none
  int socketLeft = -1;  // what it held for the service when last looked at; -1 not yet
  http_t* connection = nullptr;  // the job's own connection (JobConnection); the call's thread's alone
  QThread* thread = nullptr;
};

// The call running on this thread, for CommitServiceCall.
thread_local Call* tCall = nullptr;

// A connection to the service, made as the library makes its own default one.
http_t* connectToService() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
}

// Every request of a print's job (its creation, its document, its release,
// its state, its withdrawal) goes on one connection of the job's own, made
// by its first request and ended with the call that hands the job over, as
// the library's default connection of the call's thread would carry them.
// The service authorises the job's owner on the connection a request came
// on (a local user by the socket's peer, a site's user by a Kerberos
// ticket), and a policy that wants the owner refuses a document sent on any
// other, once all of it has gone. Nor does a print then hold more
// connections at once than a service that limits a host's connections
// takes. Unlike the default connection's, its socket is there to read what
// the service has taken of the document (ServiceCallSocket). Outside such a
// call a request gets a connection for itself alone.
class JobConnection {
 public:
  JobConnection() {
    Call* call = tCall;
    if (!call) {
      own_ = http_ = connectToService();
      return;
    }
    if (!call->connection) call->connection = connectToService();
    http_ = call->connection;
  }
  ~JobConnection() {
    if (own_) httpClose(own_);
  }
  JobConnection(const JobConnection&) = delete;
  JobConnection& operator=(const JobConnection&) = delete;
  // Null when the service could not be reached: never the library's default
  // connection, which a null stands for in its calls.
  http_t* get() const { return http_; }

 private:
  http_t* http_ = nullptr;
  http_t* own_ = nullptr;
};

// Ends the job's connection with its call.
void closeJobConnection(Call& call) {
  if (call.connection) httpClose(call.connection);
  call.connection = nullptr;
}

// Calls left to themselves, with all they hold: never freed, since the call
// may still come back and use it.
void keepForGood(std::shared_ptr<Call> call) {
  static std::mutex mutex;
  static auto* const kept = new std::vector<std::shared_ptr<Call>>;
  const std::lock_guard<std::mutex> lock(mutex);
  kept->push_back(std::move(call));
}

std::atomic<bool> gServiceSilent{false};
std::atomic<bool> gReleaseUnconfirmed{false};
std::mutex gHeldCopiesMutex;
HeldCopies gHeldCopies;
std::atomic<PrintRefusal> gRefusal{PrintRefusal::None};

// The print service's library asks for a password, unless told otherwise,
// on the terminal the program was started from, and the call waits there
// for an answer nobody sees to give. The program never asks: a request that
// wants a password is refused at once. The library keeps this per thread.
void askNoPassword() {
  cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                     nullptr);
}

// An instance ("queue/instance") prints on its queue, and is asked as it.
QByteArray queueOf(const HandOver& job) { return job.queue.section(QLatin1Char('/'), 0, 0).toUtf8(); }

class CupsPrintSystem : public PrintSystem {
 public:
  bool Ready(const HandOver& job) override {
    if (job.queue.isEmpty()) return true;
    // The queue's own server only (no search for printers on the network).
    const QByteArray name = queueOf(job);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const kWanted[] = {"printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, kWanted);
    // A reply also leaves this thread's last status at the reply's, so that
    // what Taken() reads afterwards is the hand-over's own.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) return false;
    bool ready = ippGetStatusCode(response) < IPP_STATUS_ERROR_BAD_REQUEST;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
      ready = ready && ippGetBoolean(a, 0);
    ippDelete(response);
    return ready;
  }

  bool Taken(const HandOver& job) override {
    if (job.queue.isEmpty()) return true;
    // The hand-over ran on this thread with the same library, and its
    // status stays with the thread. A refused job ("not accepting jobs")
    // and an unreachable server are both errors.
    return cupsLastError() < IPP_STATUS_ERROR_BAD_REQUEST;
  }
};

}  // namespace

const char kHeldJobMark[] = "rivezu50-job-mark";

int PrintSystem::Create(const HandOver& job, const QueueOptions& options) {
  std::vector<cups_option_t> choices;
  choices.reserve(options.size() + 1);
  for (const auto& [name, value] : options)
    choices.push_back(cups_option_t{const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
  // Held until the program releases it: a job taken after the print was
  // given up (a service that answers late) is withdrawn before any of it
  // reaches the printer.
  static char kHold[] = "job-hold-until", kIndefinite[] = "indefinite";
  choices.push_back(cups_option_t{kHold, kIndefinite});
  const QByteArray queue = queueOf(job);
  const QByteArray title = job.title.toUtf8();
  const JobConnection connection;
  if (!connection.get()) return 0;
  return cupsCreateJob(connection.get(), queue.constData(), title.constData(), int(choices.size()), choices.data());
}

bool PrintSystem::Send(const HandOver& job, int id, const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const QByteArray queue = queueOf(job);
  const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
  const JobConnection connection;
  http_t* const http = connection.get();
  if (!http) return false;
  if (cupsStartDocument(http, queue.constData(), id, name.constData(), CUPS_FORMAT_AUTO, 1) != HTTP_STATUS_CONTINUE)
    return false;
  // The socket the document goes on, as the request found it (the library
  // makes the connection anew where the service ended it): what the service
  // has taken of the document is read there. Over a slow link a write
  // waits, and the last one is long done, while the socket still holds
  // megabytes the service takes at the link's pace.
  ServiceCallSocket(httpGetFd(http));
  bool whole = true;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const qint64 n = in.read(buffer.data(), qint64(buffer.size()));
    if (n == 0) break;
    if (n < 0 || cupsWriteRequestData(http, buffer.data(), size_t(n)) != HTTP_STATUS_CONTINUE) {
      whole = false;
      break;
    }
    ServiceCallProgressed();
  }
  // Finished also when cut short: the job the queue holds is withdrawn.
  const bool taken = cupsFinishDocument(http, queue.constData()) < IPP_STATUS_ERROR_BAD_REQUEST;
  ServiceCallSocket(-1);
  return whole && taken;
}

namespace {

// The status of a request just made: the reply's, or the library's own when
// none came.
ipp_status_t statusOf(ipp_t* response) { return response ? ippGetStatusCode(response) : cupsLastError(); }

// The queue's policy keeps the operation from the job's owner.
bool refusedToOwner(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_FORBIDDEN || status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
         status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// Of those, a refusal that wants a password, which the program never gives:
// the user's own, or, over the network, the site's operator's, since there
// the service answers both alike. Someone with one may still release the job
// at the queue.
bool passwordWanted(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_NOT_AUTHENTICATED || status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// A request about one job, asked in this user's name.
ipp_t* jobRequest(ipp_op_t op, int id) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// The job's state, asked on `http`; 0 when the service did not tell it.
int jobState(http_t* http, int id) {
  ipp_t* request = jobRequest(IPP_OP_GET_JOB_ATTRIBUTES, id);
  static const char* const kWanted[] = {"job-state"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, kWanted);
  ipp_t* response = cupsDoRequest(http, request, "/");
  int state = 0;
  if (response && ippGetStatusCode(response) < IPP_STATUS_ERROR_BAD_REQUEST)
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) state = ippGetInteger(a, 0);
  ippDelete(response);
  return state;
}

ipp_status_t releaseJob(http_t* http, int id) {
  ipp_t* response = cupsDoRequest(http, jobRequest(IPP_OP_RELEASE_JOB, id), "/jobs/");
  const ipp_status_t status = statusOf(response);
  ippDelete(response);
  return status;
}

}  // namespace

ReleaseAnswer PrintSystem::Release(const HandOver&, int id) {
  const JobConnection connection;
  if (!connection.get()) return ReleaseAnswer::Unconfirmed;
  const ipp_status_t status = releaseJob(connection.get(), id);
  if (status < IPP_STATUS_ERROR_BAD_REQUEST) return ReleaseAnswer::Released;
  if (refusedToOwner(status)) {
    // A site's released printing: its operator releases the job, which
    // waits for that in the queue. Gone from it, it prints nowhere; a queue
    // that does not say leaves it open.
    const int state = jobState(connection.get(), id);
    if (state == 0) return ReleaseAnswer::KeptUnseen;
    if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) return ReleaseAnswer::Refused;
    return passwordWanted(status) ? ReleaseAnswer::KeptForPassword : ReleaseAnswer::KeptByQueue;
  }
  return ReleaseAnswer::Unconfirmed;
}

bool PrintSystem::Withdraw(const HandOver& job, int id) {
  const QByteArray queue = queueOf(job);
  const JobConnection connection;
  if (!connection.get()) return false;
  return cupsCancelJob2(connection.get(), queue.constData(), id, 0) < IPP_STATUS_ERROR_BAD_REQUEST;
}

namespace {

constexpr char kNoteHead[] = "RIVEZU50 HELD JOB 1";
constexpr qint64 kNoteMaxBytes = 4096;
// The line a note gets once its job is counted as handed over.
constexpr char kNoteRelease[] = "release";

std::optional<HeldJobNote> readNote(const QString& path) {
  QByteArray bytes;
  if (platform::readWholeFile(path, kNoteMaxBytes, bytes) != platform::ReadResult::Ok) return std::nullopt;
  if (!bytes.endsWith('\n')) return std::nullopt;
  bytes.chop(1);
  const QList<QByteArray> lines = bytes.split('\n');
  if (lines.size() < 4 || lines.size() > 5 || lines[0] != kNoteHead) return std::nullopt;
  if (lines.size() == 5 && lines[4] != kNoteRelease) return std::nullopt;
  HeldJobNote note;
  note.path = path;
  note.server = QByteArray::fromPercentEncoding(lines[1]);
  note.queue = QByteArray::fromPercentEncoding(lines[2]);
  note.mark = lines[3];
  note.release = lines.size() == 5;
  static const QRegularExpression markSpelt(QStringLiteral("^m[0-9a-f]{32}\\z"));
  if (note.server.isEmpty() || note.queue.isEmpty() || !markSpelt.match(QString::fromLatin1(note.mark)).hasMatch())
    return std::nullopt;
  return note;
}

enum class Outcome { Done, Kept, Silent };

// Our own connection, bounded: the thread's default one waits as long as a
// stopped service does not answer.
http_t* connectBounded() {
  const int bound = PrintServiceAnswerMs();
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, bound, nullptr);
  if (http) httpSetTimeout(http, bound / 1000.0, nullptr, nullptr);
  return http;
}

Outcome settleMarked(http_t* http, const HeldJobNote& note, size_t& keptForPassword) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   note.queue.constData());
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
  static const char* const kWanted[] = {"job-id", "job-state", kHeldJobMark};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
  ipp_t* response = cupsDoRequest(http, request, "/");
  const ipp_status_t status = statusOf(response);
  if (status == IPP_STATUS_ERROR_NOT_FOUND) {
    // The queue is gone, and every job it held with it.
    ippDelete(response);
    return Outcome::Done;
  }
  if (!response || status >= IPP_STATUS_ERROR_BAD_REQUEST) {
    const bool silent = !response;
    ippDelete(response);
    return silent ? Outcome::Silent : Outcome::Kept;
  }
  // The jobs, each a run of attributes ended by a separator.
  std::vector<int> held;
  int id = 0;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  bool marked = false;
  const auto endOfJob = [&] {
    if (id > 0 && marked && state == IPP_JSTATE_HELD) held.push_back(id);
    id = 0;
    state = IPP_JSTATE_PENDING;
    marked = false;
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    const char* name = ippGetName(a);
    if (!name || ippGetGroupTag(a) != IPP_TAG_JOB) {
      endOfJob();
      continue;
    }
    if (!strcmp(name, "job-id")) id = ippGetInteger(a, 0);
    else if (!strcmp(name, "job-state")) state = ipp_jstate_t(ippGetInteger(a, 0));
    else if (!strcmp(name, kHeldJobMark)) {
      const char* value = ippGetString(a, 0, nullptr);
      marked = value && note.mark == value;
    }
  }
  endOfJob();
  ippDelete(response);
  Outcome outcome = Outcome::Done;
  for (const int job : held) {
    if (note.release) {
      // Counted as handed over: released, never withdrawn. A queue that
      // keeps it for its operator has it as it should.
      const ipp_status_t released = releaseJob(http, job);
      if (released == IPP_STATUS_ERROR_INTERNAL || released == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return Outcome::Silent;
      if (passwordWanted(released)) ++keptForPassword;
      if (released >= IPP_STATUS_ERROR_BAD_REQUEST && !refusedToOwner(released) &&
          released != IPP_STATUS_ERROR_NOT_FOUND && released != IPP_STATUS_ERROR_NOT_POSSIBLE)
        outcome = Outcome::Kept;
      continue;
    }
    ipp_t* answer = cupsDoRequest(http, jobRequest(IPP_OP_CANCEL_JOB, job), "/");
    const ipp_status_t cancelled = statusOf(answer);
    const bool silent = !answer;
    ippDelete(answer);
    if (silent) return Outcome::Silent;
    if (cancelled >= IPP_STATUS_ERROR_BAD_REQUEST && cancelled != IPP_STATUS_ERROR_NOT_FOUND) outcome = Outcome::Kept;
  }
  return outcome;
}

}  // namespace

std::optional<HeldJobNote> WriteHeldJobNote(const QString& file, const HandOver& job) {
  if (!file.endsWith(QStringLiteral(".pdf"))) return std::nullopt;
  HeldJobNote note;
  note.path = file.left(file.size() - 4) + QStringLiteral(".job");
  note.server = cupsServer();
  note.queue = queueOf(job);
  note.mark = "m" + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
              QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
  const QByteArray text = QByteArray(kNoteHead) + '\n' + note.server.toPercentEncoding() + '\n' +
                          note.queue.toPercentEncoding() + '\n' + note.mark + '\n';
  const QByteArray path = QFile::encodeName(note.path);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  // One write: a kill leaves the note whole or empty, and an empty one is
  // removed by the start as not whole.
  const ssize_t written = ::write(fd, text.constData(), size_t(text.size()));
  if (::close(fd) != 0 || written != text.size()) {
    ::unlink(path.constData());
    return std::nullopt;
  }
  return note;
}

bool NoteHeldJobForRelease(HeldJobNote& note) {
  const QByteArray path = QFile::encodeName(note.path);
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // One write: a kill leaves the note as it was or with the line whole.
  const QByteArray line = QByteArray(kNoteRelease) + '\n';
  const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
  const bool whole = ::close(fd) == 0 && written == line.size();
  if (whole) note.release = true;
  return whole;
}

void RemoveHeldJobNote(const HeldJobNote& note) { ::unlink(QFile::encodeName(note.path).constData()); }

std::vector<HeldJobNote> LeftHeldJobNotes(const QString& tmpFolder) {
  std::vector<HeldJobNote> notes;
  const QString dir = tmpFolder.endsWith(QLatin1Char('/')) ? tmpFolder : tmpFolder + QLatin1Char('/');
  for (const QString& name : platform::filesOfEndedProcesses(tmpFolder, [](const QString& name) { return SpoolFileProcess(name, QStringLiteral("job")); })) {
    if (std::optional<HeldJobNote> note = readNote(dir + name)) notes.push_back(std::move(*note));
    else ::unlink(QFile::encodeName(dir + name).constData());
  }
  return notes;
}

size_t SettleHeldJobs(const std::vector<HeldJobNote>& notes, size_t* keptForPassword) {
  askNoPassword();
  size_t left = notes.size();
  size_t forPassword = 0;
  http_t* http = nullptr;
  for (const HeldJobNote& note : notes) {
    // The service the job went to; another one's notes wait for a start
    // that has it again.
    if (note.server != cupsServer()) continue;
    if (!http && !(http = connectBounded())) break;
    const Outcome outcome = settleMarked(http, note, forPassword);
    if (outcome == Outcome::Silent) break;
    if (outcome == Outcome::Done) {
      RemoveHeldJobNote(note);
      --left;
    }
  }
  if (http) httpClose(http);
  if (keptForPassword) *keptForPassword = forPassword;
  return left;
}

int& PrintServiceAnswerMs() {
  static int ms = 10000;
  return ms;
}

namespace {

// True when the call's socket holds less for the service than when last
// looked at (its bytes not yet sent, or sent and not yet acknowledged): the
// service has taken more of what was written.
bool serviceTookMore(Call& call) {
  const std::lock_guard<std::mutex> lock(call.mutex);
  int left = 0;
  if (call.socket < 0 || ::ioctl(call.socket, SIOCOUTQ, &left) != 0) return false;
  const bool took = call.socketLeft >= 0 && left < call.socketLeft;
  call.socketLeft = left;
  return took;
}

}  // namespace

ServiceCall CallPrintService(std::function<void()> work, std::function<void()> late) {
  auto call = std::make_shared<Call>();
  call->work = std::move(work);
  call->late = std::move(late);
  // A QThread (not a bare one): a call may run Qt code that wants an event
  // dispatcher of its thread.
  call->thread = QThread::create([call] {
    askNoPassword();
    tCall = call.get();
    call->work();
    std::unique_lock<std::mutex> lock(call->mutex);
    // Whichever of the two decides first holds: a call back just in time
    // counts as answered, one given up a moment earlier runs `late`, on the
    // job's connection still.
    if (call->givenUp) {
      lock.unlock();
      if (call->late) call->late();
      closeJobConnection(*call);
      tCall = nullptr;
      return;
    }
    // Ended before the call counts as answered: the next copy's connection
    // comes only after it.
    closeJobConnection(*call);
    tCall = nullptr;
    call->done = true;
    call->doneChanged.notify_all();
  });
  call->thread->start();
  const bool serve = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  QElapsedTimer waited, idle;
  waited.start();
  idle.start();
  // The bound is on a stall: a call that goes on (a big document on a slow
  // link) is waited for as long as it makes progress.
  const qint64 bound = PrintServiceAnswerMs();
  quint64 seen = 0;
  qint64 endAt = -1;
  bool ending = false;
  bool leftCommitted = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(call->mutex);
      if (call->doneChanged.wait_for(lock, std::chrono::milliseconds(serve ? 10 : 50), [&] { return call->done; })) {
        lock.unlock();
        call->thread->wait();
        delete call->thread;
        call->thread = nullptr;
        return ServiceCall::Answered;
      }
    }
    if (const quint64 now = call->progress.load(); now != seen) {
      seen = now;
      idle.restart();
    }
    if (serviceTookMore(*call)) idle.restart();
    if (!ending && platform::MessageBoxesEnded()) {
      ending = true;
      endAt = waited.elapsed() + std::min(kEndGraceMs, bound - idle.elapsed());
    }
    if (idle.elapsed() >= bound || (endAt >= 0 && waited.elapsed() >= endAt)) {
      std::unique_lock<std::mutex> lock(call->mutex);
      if (!call->done) {
        // A step taken while the program still wanted it stands.
        if (call->committed) leftCommitted = true;
        else call->givenUp = true;
        break;
      }
      // Back at the last moment: the next round sees it done.
      continue;
    }
    // The end of the session, a repaint and the progress are served; keys
    // and clicks wait until the print has ended, as between its pages.
    if (serve) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  keepForGood(std::move(call));
  if (leftCommitted) return ServiceCall::Committed;
  return ending ? ServiceCall::Ended : ServiceCall::Silent;
}

void ServiceCallProgressed() {
  if (Call* call = tCall) ++call->progress;
}

void ServiceCallSocket(int fd) {
  Call* call = tCall;
  if (!call) return;
  // Under the lock the waiter looks at the socket with: it never looks at
  // one closed meanwhile, nor at another that got its number.
  const std::lock_guard<std::mutex> lock(call->mutex);
  call->socket = fd;
  call->socketLeft = -1;
}

bool CommitServiceCall() {
  Call* call = tCall;
  if (!call) return true;
  const std::lock_guard<std::mutex> lock(call->mutex);
  if (call->givenUp) return false;
  call->committed = true;
  return true;
}

ServiceCall ProbePrintService() {
  return CallPrintService([] {
    // What the print dialog asks first; a connection of its own, since the
    // thread's default one would stay with a call that never came back.
    http_t* http = connectToService();
    if (!http) return;
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    ippDelete(response);
    httpClose(http);
  });
}

void NoteServiceSilent() { gServiceSilent = true; }

void NoteReleaseUnconfirmed() { gReleaseUnconfirmed = true; }

bool TakeReleaseUnconfirmed() { return gReleaseUnconfirmed.exchange(false); }

bool TakeServiceSilent() { return gServiceSilent.exchange(false); }

void NoteHeldCopy(const QString& queue, ReleaseAnswer answer) {
  const std::lock_guard<std::mutex> lock(gHeldCopiesMutex);
  gHeldCopies.queue = queue;
  switch (answer) {
    case ReleaseAnswer::KeptForPassword: ++gHeldCopies.forPassword; break;
    case ReleaseAnswer::KeptByQueue: ++gHeldCopies.forOperator; break;
    case ReleaseAnswer::KeptUnseen: ++gHeldCopies.unseen; break;
    case ReleaseAnswer::Released:
    case ReleaseAnswer::Refused:
    case ReleaseAnswer::Unconfirmed: break;
  }
}

HeldCopies TakeHeldCopies() {
  const std::lock_guard<std::mutex> lock(gHeldCopiesMutex);
  return std::exchange(gHeldCopies, HeldCopies());
}

void NotePrintRefusal(PrintRefusal why) { gRefusal = why; }

PrintRefusal TakePrintRefusal() { return gRefusal.exchange(PrintRefusal::None); }

std::shared_ptr<PrintSystem> SystemPrintService() {
  static const auto service = std::make_shared<CupsPrintSystem>();
  return service;
}

}  // namespace reports
