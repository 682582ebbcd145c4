#pragma once
// A print system that answers as a test tells it to and notes what it was asked.
#include "app/reports/PrintTarget.h"

#include <QString>
#include <QStringList>

namespace testsupport {

class FakePrintSystem : public reports::PrintSystem {
 public:
  bool ready = true, taken = true;
  QStringList calls;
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
