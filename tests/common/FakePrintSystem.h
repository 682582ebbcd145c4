#pragma once
// A print system that answers as a test tells it to and notes what it was asked.
#include "app/reports/PrintTarget.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

// The box a print ends with when the print system refuses or cannot take it.
inline const QString kPrintFailed = QStringLiteral("Drucken fehlgeschlagen.");

// One way a print system can answer a job, and what the program must ask it
// then: whether its queue is ready before any page is made, and whether it
// took the job once handed over.
struct PrintSystemAnswer {
  const char* what;
  bool ready, taken;
  QStringList calls;
  bool failed() const { return !(ready && taken); }
};

// Every answer, for a job of the title: the first is a print that went
// through, the others are failed prints.
inline std::vector<PrintSystemAnswer> printSystemAnswers(const QString& title) {
  const QString ready = QStringLiteral("ready ") + title;
  const QString taken = QStringLiteral("taken ") + title;
  return {
      {"taken", true, true, {ready, taken}},
      {"refused at the hand-over", true, false, {ready, taken}},
      {"queue not ready: no page is made", false, true, {ready}},
  };
}

class FakePrintSystem : public reports::PrintSystem {
 public:
  bool ready = true, taken = true;
  QStringList calls;
  void answer(const PrintSystemAnswer& a) {
    ready = a.ready;
    taken = a.taken;
  }
  bool Ready(const reports::HandOver& job) override {
    calls << QStringLiteral("ready ") + job.title;
    return ready;
  }
  bool Taken(const reports::HandOver& job) override {
    calls << QStringLiteral("taken ") + job.title;
    return taken;
  }
};

}  // namespace testsupport
