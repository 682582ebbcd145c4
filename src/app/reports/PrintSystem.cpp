// The print system's answer for a job, asked of CUPS.
#include "app/reports/PrintTarget.h"

#include <cups/cups.h>

namespace reports {

namespace {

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
    // Qt's CUPS support submits the job on this thread with the same library
    // and drops the result; the status stays with the thread. A refused job
    // ("not accepting jobs") and an unreachable server are both errors.
    return cupsLastError() < IPP_STATUS_ERROR_BAD_REQUEST;
  }
};

}  // namespace

std::shared_ptr<PrintSystem> SystemPrintService() {
  static const auto service = std::make_shared<CupsPrintSystem>();
  return service;
}

}  // namespace reports
