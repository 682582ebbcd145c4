/*
 * Gives a simulated printer its handlers for the commands of a group download and keeps the values
 * they answer with. A STATUS request for a new state changes the shared SimPrinterState at once or
 * is kept with a due time, and settle() carries it out later. Handlers and outside callers reach
 * the values through get() and edit(), under one mutex. The file commands work directly on the
 * simulator's store.
 */
#include "SimDownloadCommands.h"

#include <QDateTime>

namespace printersim {

// The handlers hold this object, sim and state by pointer or reference, so all three must outlive
// the last command sim runs.
SimDownloadCommands::SimDownloadCommands(PrinterSim& sim, SimPrinterState& state) : state_(state) {
  using Args = QList<QByteArray>;
  sim.addCommand("MASCHINE", [this](Session& s, const Args&, const QByteArray&) { s.reply("MASCHINE", get().machine); });
  // The offset is added to date and time together before formatting: at 23:59:30 an offset of 60
  // gives 00:00:30, and DATE already shows the next day.
  auto clock = [this](const char* word, const char* format) {
    return [this, word, format](Session& s, const Args& a, const QByteArray&) {
      if (a.size() != 1) return void(s.reply(word, "Fehler Syntax"));
      const QDateTime t = QDateTime::currentDateTime().addSecs(get().clockOffsetSec);
      s.reply(word, t.toString(QString::fromLatin1(format)).toLatin1());
    };
  };
  sim.addCommand("DATE", clock("DATE", "dd.MM.yy"));
  sim.addCommand("TIME", clock("TIME", "hh:mm:ss"));
  sim.addCommand("STATUS", [this, &state](Session& s, const Args& a, const QByteArray&) {
    // A switch whose time has come is carried out before anything reads the state.
    settle();
    bool switching = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      switching = pendingState_ >= 0;
    }
    const auto v = state.get();
    // While a switch is pending the old state is still reported: from state 60, with a delay of
    // 200 ms, a request for 110 leaves the answer at 60 until the first STATUS after that time.
    if (a.size() == 2 && a[1] == "0") {
      if (switching) s.pcWaitsForPrinter();
      return void(s.reply("STATUS", QByteArray::number(v.state) + ' ' + v.word));
    }
    bool ok = false;
    // ok stays false unless the request has four parts with 0 as the second, so one test below
    // catches a wrong shape and a bad number.
    const int n = a.size() == 4 && a[1] == "0" ? a[2].toInt(&ok) : 0;
    if (!ok || a[3] != v.word) return void(s.reply("STATUS", "Fehler Syntax"));
    // Copied before mutex_ is taken below, because get() locks it too and a std::mutex cannot be
    // locked twice by one thread.
    const Values now = get();
    // An ignored change is still answered as if it had been accepted.
    if (!now.ignoreStateChange) {
      if (now.stateSwitchMs > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Told to stay in the state it has not left yet, it stays.
        if (n == v.state) {
          pendingState_ = -1;
        } else {
          pendingState_ = n;
          pendingAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(now.stateSwitchMs);
        }
      } else {
        state.edit([n](SimPrinterState::Values& x) { x.state = n; });
      }
    }
    // "STATUS.<n>": a fault on the request for state n alone (not on the
    // queries of the state).
    const QByteArray point = "STATUS." + QByteArray::number(n);
    s.reply(s.sim().hasFault(point) ? point : QByteArray("STATUS"), "");
  });
  sim.addCommand("DEL", [&sim](Session& s, const Args& a, const QByteArray&) {
    if (a.size() != 2) return void(s.reply("DEL", "Fehler Syntax"));
    sim.removeFile(a[1]);  // a missing file is no error
    s.reply("DEL", "");
  });
  sim.addCommand("TYPE", [&sim](Session& s, const Args& a, const QByteArray&) {
    if (a.size() != 2) return void(s.reply("TYPE", "Fehler Syntax"));
    const auto f = sim.file(a[1]);
    s.reply("TYPE", f ? *f : QByteArray("Fehler 1"));
  });
  // The real printer unpacks the packed raster; the store keeps the packed
  // bytes under the target name, which is all the PC side can observe.
  auto copy = [&sim](const char* word) {
    return [&sim, word](Session& s, const Args& a, const QByteArray&) {
      if (a.size() != 3) return void(s.reply(word, "Fehler Syntax"));
      const auto f = sim.file(a[1]);
      if (!f) return void(s.reply(word, "Fehler 1"));
      sim.setFile(a[2], *f);
      s.reply(word, "");
    };
  };
  sim.addCommand("UNZIP1", copy("UNZIP1"));
  sim.addCommand("COPY", copy("COPY"));
  sim.addCommand("MAXDT", [this](Session& s, const Args& a, const QByteArray&) {
    if (a.size() == 1) return void(s.reply("MAXDT", QByteArray::number(get().maxdt)));
    bool ok = false;
    // "MAXDT 5" stores 5 for later queries; "MAXDT x" leaves the old value.
    const int m = a.size() == 2 ? a[1].toInt(&ok) : 0;
    if (!ok) return void(s.reply("MAXDT", "Fehler Syntax"));
    edit([m](Values& v) { v.maxdt = m; });
    s.reply("MAXDT", "");
  });
  sim.addCommand("KONFIG/M", [](Session& s, const Args&, const QByteArray&) { s.reply("KONFIG/M", ""); });
  sim.addCommand("DT", [](Session& s, const Args&, const QByteArray&) { s.reply("DT", ""); });
  sim.addCommand("RELOAD", [this](Session& s, const Args&, const QByteArray&) {
    edit([](Values& v) { ++v.reloads; });
    s.reply("RELOAD", "");
  });
}

SimDownloadCommands::Values SimDownloadCommands::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return v_;
}

void SimDownloadCommands::settle() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The steady clock keeps the delay independent of changes to the system time. mutex_ is held
  // across the edit of the state, so code run inside that edit must not call back into this
  // object.
  if (pendingState_ >= 0 && std::chrono::steady_clock::now() >= pendingAt_) {
    const int n = pendingState_;
    state_.edit([n](SimPrinterState::Values& x) { x.state = n; });
    pendingState_ = -1;
  }
}

}  // namespace printersim
