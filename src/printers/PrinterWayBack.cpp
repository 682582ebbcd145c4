#include "printers/PrinterWayBack.h"

#include "platform/Settings.h"
#include "printers/PrinterLink.h"

#include <utility>

namespace printers {

namespace {

bool linkUp() {
  const std::int32_t kind = LinkKind.load();
  return kind == 0 || kind == 1;
}

}  // namespace

PrinterWayBack::PrinterWayBack(std::function<bool()> reconnect) : reconnect_(std::move(reconnect)) {}

PrinterWayBack::~PrinterWayBack() {
  try {
    Run();
  } catch (...) {
  }
}

bool PrinterWayBack::Begin(std::vector<Step> steps) {
  if (LinkRefusedAtStop()) return false;
  steps_ = std::move(steps);
  return true;
}

void PrinterWayBack::Owe(std::vector<Step> steps) { steps_ = std::move(steps); }

bool PrinterWayBack::Run() {
  if (steps_.empty()) return true;
  const std::vector<Step> steps = std::move(steps_);
  steps_.clear();
  const LinkClosingCommands closing;
  bool reconnected = false;
  bool all = true;
  for (std::size_t i = 0; i < steps.size();) {
    Closing c = Closing::NotOut;
    try {
      c = linkUp() ? steps[i]() : Closing::NotOut;
    } catch (...) {
      c = Closing::NotOut;
    }
    if (c != Closing::NotOut) {
      // A refusal ends no way back: the printer still gets the rest.
      all = all && c == Closing::Done;
      ++i;
      continue;
    }
    if (reconnected || !reconnect_ || LinkPrinterGoneAtStop()) return false;
    reconnected = true;
    bool connected = false;
    try {
      connected = reconnect_();
    } catch (...) {
    }
    if (!connected) return false;
  }
  return all;
}

Closing PrinterWayBack::Command(const QByteArray& line, int timeoutMs, bool answerOptional) {
  if (!linkUp() || LinkPrinterGoneAtStop()) return Closing::NotOut;
  const bool serial = LinkKind.load() == 0;
  QByteArray reply;
  std::int32_t r = 0;
  {
    LinkLockGuard lock;
    r = LinkSendCommand(LinkHandle.load(), line, reply, timeoutMs);
  }
  if (r == 0) return reply.isEmpty() ? Closing::Done : Closing::Refused;
  // Only the answer failed to come (serial -2, network -30): the line went
  // out, unless a stop found the printer gone before it was written.
  const bool written = serial ? r == -2 : r == -30;
  if (answerOptional && written) return Closing::Done;
  return Closing::NotOut;
}

PrinterWayBack::Step PrinterWayBack::StatusSixty(int timeoutMs) {
  return [timeoutMs] {
    return Command("STATUS 0 60 " + platform::Settings::instance().serviceWord().toLatin1(), timeoutMs);
  };
}

PrinterWayBack::Step PrinterWayBack::Restart(int timeoutMs) {
  return [timeoutMs] { return Command("RESET 0", timeoutMs, true); };
}

}  // namespace printers
