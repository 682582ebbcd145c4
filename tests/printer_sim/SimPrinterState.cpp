/*
 * Holds the basic state of a simulated printer and answers the queries and switches that work on
 * it. Handlers read a copy through get() and change single fields through edit(), so a reply is
 * built from one consistent set of values. Other command groups share this object and change its
 * state from outside. An empty text or a cleared flag makes some commands answer as if the printer
 * did not know them.
 */
#include "SimPrinterState.h"

namespace printersim {

SimPrinterState::SimPrinterState(PrinterSim& sim) {
  using Args = QList<QByteArray>;
  sim.addCommand("STATUS", [this](Session& s, const Args& a, const QByteArray&) {
    if (a.size() != 2 || a[1] != "0") return void(s.reply("STATUS", "Fehler Syntax"));
    const Values v = get();
    QByteArray r = num(v.state) + ' ' + v.word;
    if (!v.statusExtra.isEmpty()) r += ' ' + v.statusExtra;
    s.reply("STATUS", r);
  });
  // One handler body serves both switches; the member pointer selects the field. Only the exact
  // texts "0" and "1" are stored, so "01" is a syntax error.
  auto switchCommand = [this](const char* word, int Values::*field) {
    return [this, word, field](Session& s, const Args& a, const QByteArray&) {
      if (a.size() == 1) return void(s.reply(word, num(get().*field)));
      if (a.size() == 2 && (a[1] == "0" || a[1] == "1")) {
        edit([&](Values& v) { v.*field = a[1].toInt(); });
        return void(s.reply(word, ""));
      }
      s.reply(word, "Fehler Syntax");
    };
  };
  sim.addCommand("ENABLE", switchCommand("ENABLE", &Values::enable));
  sim.addCommand("STANDBY", switchCommand("STANDBY", &Values::standby));
  sim.addCommand("ERROR", [this](Session& s, const Args& a, const QByteArray&) {
    if (a.size() != 2 || a[1] != "0") return void(s.reply("ERROR", "Fehler Syntax"));
    const Values v = get();
    s.reply("ERROR", num(v.errorA) + ' ' + num(v.errorB));
  });
  sim.addCommand("MAXDF", [this](Session& s, const Args&, const QByteArray&) {
    const Values v = get();
    s.reply("MAXDF", v.maxdf.isEmpty() ? QByteArray("Fehler Syntax") : v.maxdf);
  });
  sim.addCommand("ZEVU.HOSTNAME", [this](Session& s, const Args&, const QByteArray&) {
    const Values v = get();
    s.reply("ZEVU.HOSTNAME", v.hostName.isEmpty() ? QByteArray("Fehler Syntax") : v.hostName + "\r\n");
  });
  // The counter object: a query gives "owner count 0 target printed"; a
  // start "0 1 0 1 0 <pc>" takes it for that PC, "<pc> 1 <target>" sets the
  // target, "<pc> 0 0 1 0 0" releases it. Only its owner may change it.
  sim.addCommand("COUNTER.OBJEKT", [this](Session& s, const Args& a, const QByteArray&) {
    // Worked example: "0 1 0 1 0 7" makes PC 7 the owner with count 1, "7 1 500" sets the target,
    // and a query gives "7 1 0 500 0". After "7 0 0 1 0 0" it gives "0 0 0 500 0", as the release
    // clears only owner and count.
    Values v = get();
    if (!v.hasCounterObject) return void(s.reply("COUNTER.OBJEKT", "Fehler Syntax"));
    if (a.size() == 1) {
      return void(s.reply("COUNTER.OBJEKT", num(v.objectOwner) + ' ' + num(v.objectCount) + " 0 " +
                                                num(v.objectTarget) + ' ' + num(v.objectPrinted)));
    }
    const QByteArray tail = a.mid(1).join(' ');
    bool ok = false;
    if (a.size() == 7 && tail.startsWith("0 1 0 1 0 ")) {
      const std::uint32_t pc = a[6].toUInt(&ok);
      // The present owner may start again, which sets the printed count back to 0 and keeps the
      // target.
      if (ok && (v.objectOwner == 0 || v.objectOwner == pc)) {
        edit([&](Values& w) {
          w.objectOwner = pc;
          w.objectCount = 1;
          w.objectPrinted = 0;
        });
        return void(s.reply("COUNTER.OBJEKT", ""));
      }
    } else if (a.size() == 4 && a[2] == "1") {
      const std::uint32_t pc = a[1].toUInt(&ok);
      if (ok && pc == v.objectOwner) {
        edit([&](Values& w) { w.objectTarget = a[3].toInt(); });
        return void(s.reply("COUNTER.OBJEKT", ""));
      }
    } else if (a.size() == 7 && a.mid(2).join(' ') == "0 0 1 0 0") {
      const std::uint32_t pc = a[1].toUInt(&ok);
      if (ok && pc == v.objectOwner) {
        edit([&](Values& w) {
          w.objectOwner = 0;
          w.objectCount = 0;
        });
        return void(s.reply("COUNTER.OBJEKT", ""));
      }
    }
    // Reached by an unknown form, an unreadable PC number and a PC that is not the owner alike;
    // none of them has changed anything.
    s.reply("COUNTER.OBJEKT", "Fehler 1");
  });
}

SimPrinterState::Values SimPrinterState::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return v_;
}

// Replaces all values together, so a change made by a command since the caller's get() is lost;
// edit() changes single fields without that.
void SimPrinterState::set(const Values& v) {
  std::lock_guard<std::mutex> lock(mutex_);
  v_ = v;
}

}  // namespace printersim
