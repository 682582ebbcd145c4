// The print system's answer for a job, asked of CUPS.
#include "app/reports/PrintTarget.h"

#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <cups/cups.h>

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
  QThread* thread = nullptr;
};

// The call running on this thread, for CommitServiceCall.
thread_local Call* tCall = nullptr;

// Calls left to themselves, with all they hold: never freed, since the call
// may still come back and use it.
void keepForGood(std::shared_ptr<Call> call) {
  static std::mutex mutex;
  static auto* const kept = new std::vector<std::shared_ptr<Call>>;
  const std::lock_guard<std::mutex> lock(mutex);
  kept->push_back(std::move(call));
}

std::atomic<bool> gServiceSilent{false};

class CupsPrintSystem : public PrintSystem {
 public:
  bool Ready(const HandOver& job) override {
    if (job.queue.isEmpty()) return true;
    // The queue's own server only (no search for printers on the network);
    // an instance ("queue/instance") is the queue's.
    const QByteArray name = job.queue.section(QLatin1Char('/'), 0, 0).toUtf8();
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

int PrintSystem::Submit(const HandOver& job, const QString& file, const QueueOptions& options) {
  std::vector<cups_option_t> choices;
  choices.reserve(options.size() + 1);
  for (const auto& [name, value] : options)
    choices.push_back(cups_option_t{const_cast<char*>(name.constData()), const_cast<char*>(value.constData())});
  // Held until the program releases it: a job taken after the print was
  // given up (a service that answers late) is withdrawn before any of it
  // reaches the printer.
  static char kHold[] = "job-hold-until", kIndefinite[] = "indefinite";
  choices.push_back(cups_option_t{kHold, kIndefinite});
  // An instance ("queue/instance") prints on its queue.
  const QByteArray queue = job.queue.section(QLatin1Char('/'), 0, 0).toUtf8();
  const QByteArray path = QFile::encodeName(file);
  const QByteArray title = job.title.toUtf8();
  return cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), path.constData(), title.constData(), int(choices.size()),
                        choices.empty() ? nullptr : choices.data());
}

bool PrintSystem::Release(const HandOver&, int id) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
  ipp_t* request = ippNewRequest(IPP_OP_RELEASE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/"));
  return cupsLastError() < IPP_STATUS_ERROR_BAD_REQUEST;
}

void PrintSystem::Withdraw(const HandOver& job, int id) {
  const QByteArray queue = job.queue.section(QLatin1Char('/'), 0, 0).toUtf8();
  cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), id, 0);
}

int& PrintServiceAnswerMs() {
  static int ms = 10000;
  return ms;
}

ServiceCall CallPrintService(std::function<void()> work, std::function<void()> late) {
  auto call = std::make_shared<Call>();
  call->work = std::move(work);
  call->late = std::move(late);
  // A QThread (not a bare one): a call may run Qt code that wants an event
  // dispatcher of its thread.
  call->thread = QThread::create([call] {
    tCall = call.get();
    call->work();
    tCall = nullptr;
    std::unique_lock<std::mutex> lock(call->mutex);
    // Whichever of the two decides first holds: a call back just in time
    // counts as answered, one given up a moment earlier runs `late`.
    if (call->givenUp) {
      lock.unlock();
      if (call->late) call->late();
      return;
    }
    call->done = true;
    call->doneChanged.notify_all();
  });
  call->thread->start();
  const bool serve = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  QElapsedTimer waited;
  waited.start();
  qint64 bound = PrintServiceAnswerMs();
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
    if (!ending && platform::MessageBoxesEnded()) {
      ending = true;
      bound = std::min(bound, waited.elapsed() + kEndGraceMs);
    }
    if (waited.elapsed() >= bound) {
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
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!http) return;
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    ippDelete(response);
    httpClose(http);
  });
}

void NoteServiceSilent() { gServiceSilent = true; }

bool TakeServiceSilent() { return gServiceSilent.exchange(false); }

std::shared_ptr<PrintSystem> SystemPrintService() {
  static const auto service = std::make_shared<CupsPrintSystem>();
  return service;
}

}  // namespace reports
