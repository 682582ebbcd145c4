/*
 * Answers the printer's service commands from a table that maps a query line to its reply. The
 * constructor fills the table and registers its command words on the simulator, all leading to
 * handle(). That method tries the commands with rules of their own first, then an exact query,
 * then a write of "<query> <value>". Writes change the live table only; "KONFIG/M 0" copies it to
 * the stored one and "RESET 0" copies that back. The state code and enable switch live in
 * SimPrinterState under its own mutex, and the two mutexes are not held together.
 */
#include "SimServiceCommands.h"

namespace printersim {

// Keys must be spelled as handle() joins a line, with single spaces. Only units 1 and 2 look
// fitted: "INFO 2" gives a version, "INFO 3" gives "Fehler 7".
QMap<QByteArray, QByteArray> SimServiceCommands::defaultPages() {
  QMap<QByteArray, QByteArray> p;
  p["MASCHINE"] = "5 2";
  p["STARTUP"] = "1";
  p["ZUORDNUNG"] = "0";
  p["SPEED"] = "0 300 0 0";
  p["EINLAUF"] = "6";
  p["AUX.CMD"] = "3";
  for (int i = 0; i < 16; ++i) p["AUX.PROG " + QByteArray::number(i)] = QByteArray::number(100 + i);
  p["TIME"] = "12:34:56";
  p["DATE"] = "07.03.26 Sa";
  p["DPIX"] = "600";
  p["DPI"] = "0 5";
  p["MMI"] = "2";
  p["MMIUNIT.MENU"] = "7";
  p["DPI.CMD"] = "1";
  for (int i = 0; i < 9; ++i) p["PROG " + QByteArray::number(i)] = "1 1 10 300 0";
  p["INFO 0"] = "ViveZuru50\r\nV5.10";
  for (int n = 1; n <= 8; ++n) {
    const QByteArray u = QByteArray::number(n);
    p["INFO " + u] = n <= 2 ? "RedeRada50\r\nV2.0" + u : QByteArray("Fehler 7");
    p["IO " + u + " H"] = "20000000";
    p["FLASHCARD " + u] = "0 1961984000 1";
    p["AD " + u + " V"] = "16.5 0 0.05 1.2";
    p["STATUS " + u] = "8388608 OK 0";
    p["HEAD " + u] = n <= 2 ? "21 16777248 416 0 0\r" : QByteArray("0 0 0 0 0\r");
    p["EIERSENSOR " + u] = "1";
    p["RICHTUNG " + u] = "1 0";
    p["HEADPOS " + u] = "35";
  }
  p["IO 0 H"] = "00080000";
  p["FLASHCARD 0"] = "0 1961984000 1";
  p["AD 0 V"] = "20 5 20.5 0";
  p["XCOM"] = "1";
  p["ZEVU"] = "1";
  p["ZEVU.HOSTNAME"] = "EIER1";
  p["ZEVU.PORT"] = "54321";
  p["ZEVU.DHCP"] = "1";
  p["ZEVU.ADR"] = "127.0.0.1";
  p["ZEVU.MAC"] = "00-11-22-33-44-55";
  p["COUNTER 0"] = "0 54321";
  p["COUNTER"] = "0 54321 12 34";
  p["COUNTER.DROP"] = "0 9000000000 10 20";
  return p;
}

// The tables are filled before the first addCommand(), so a handler can't meet them empty. The
// handlers capture this, so the object must outlive the simulator's serving.
SimServiceCommands::SimServiceCommands(PrinterSim& sim, SimPrinterState& state) : sim_(sim), state_(state) {
  v_.live = defaultPages();
  v_.stored = v_.live;
  QList<QByteArray> words;
  for (auto it = v_.live.cbegin(); it != v_.live.cend(); ++it) {
    const QByteArray w = it.key().split(' ').first();
    // Many pages share a word: "AUX.PROG 0" to "AUX.PROG 15" yield a single "AUX.PROG".
    if (!words.contains(w)) words << w;
  }
  words << "STATUS" << "KONFIG/M" << "RESET" << "RELOAD" << "DT" << "ENABLE" << "HEADCHECK" << "CLEAN" << "DUESENCHECK";
  for (const QByteArray& w : words)
    sim.addCommand(w, [this](Session& s, const QList<QByteArray>& a, const QByteArray& line) { handle(s, a, line); });
}

SimServiceCommands::Values SimServiceCommands::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return v_;
}

// Changes the live table only, so "RESET 0" undoes it unless "KONFIG/M 0" came first.
void SimServiceCommands::set(const QByteArray& query, const QByteArray& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  v_.live[query] = reply;
}

// An unknown query gives an empty array, the same as a page whose reply is empty.
QByteArray SimServiceCommands::live(const QByteArray& query) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return v_.live.value(query);
}

// The mutex isn't recursive: get() and edit() must not be called while it is held, and it is
// released before each reply. The special cases must stay ahead of the table lookup, which would
// take some of them for writes.
void SimServiceCommands::handle(Session& s, const QList<QByteArray>& a, const QByteArray& line) {
  const QByteArray word = a.value(0);
  const QByteArray norm = a.join(' ');
  // A snapshot: the checks below use this state even if another thread changes it meanwhile.
  const auto st = state_.get();
  // Setting the clock is also allowed in states 100 and 110; everything else needs 50.
  auto inConfigState = [&](bool clock) {
    return st.state == 50 || (clock && (st.state == 100 || st.state == 110));
  };

  if (word == "STATUS" && a.size() == 2 && a[1] == "0") {
    int state = st.state;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // -1 means no change is pending. With queriesToState 1, the first query still reports the
      // old state and lowers the count to 0; the second reports targetState.
      if (statusQueriesLeft_ >= 0) {
        if (statusQueriesLeft_ == 0) {
          state = v_.targetState;
          statusQueriesLeft_ = -1;
        } else {
          --statusQueriesLeft_;
        }
      }
    }
    if (state != st.state) state_.edit([state](SimPrinterState::Values& v) { v.state = state; });
    return void(s.reply(word, QByteArray::number(state) + ' ' + st.word));
  }
  if (word == "STATUS" && a.size() == 4 && a[1] == "0") {
    if (a[3] != st.word || (a[2] != "50" && a[2] != "60")) return void(s.reply(word, "Fehler Syntax"));
    if (a[2] == "60") {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Going to 60 takes effect at once and drops a pending change, which would otherwise
        // overwrite it at a later query.
        statusQueriesLeft_ = -1;
      }
      state_.edit([](SimPrinterState::Values& v) { v.state = 60; });
    } else {
      // The printer gets there some queries later (0: by the next one).
      std::lock_guard<std::mutex> lock(mutex_);
      statusQueriesLeft_ = v_.queriesToState;
    }
    return void(s.reply(word, ""));
  }
  if (word == "ENABLE") {
    if (a.size() == 2 && (a[1] == "0" || a[1] == "1")) {
      state_.edit([&](SimPrinterState::Values& v) { v.enable = a[1].toInt(); });
      return void(s.reply(word, ""));
    }
    if (a.size() == 1) return void(s.reply(word, QByteArray::number(st.enable)));
    return void(s.reply(word, "Fehler Syntax"));
  }
  if (norm == "KONFIG/M 0") {
    if (get().writesNeedConfigState && !inConfigState(false)) return void(s.reply(word, "Fehler 5"));
    edit([](Values& v) {
      v.stored = v.live;
      ++v.konfigStores;
    });
    return void(s.reply(word, ""));
  }
  if (norm == "RESET 0") {
    const bool field = sim_.firmware() == Firmware::OneCommandAtATime;
    // This firmware answers first, and does not restart when it cannot.
    if (field) {
      s.reply(word, "");
      // Leaves before anything is reset: live values, state and the reset count stay as they were.
      if (s.droppedForClosedPeer()) return;
    }
    bool cut = false;
    edit([&](Values& v) {
      ++v.resets;
      cut = v.resetCutsLine;
      v.live = v.stored;  // a restart forgets what was not stored
    });
    state_.edit([](SimPrinterState::Values& v) { v.state = 60; });
    // Only a TCP session can restart. On a pseudo-terminal, resetCutsLine merely suppresses the
    // reply of the default firmware.
    const bool restarts = s.tcp() && (field || sim_.restartSilenceMs() > 0);
    if (!field && !cut) s.reply(word, "");
    if (restarts) return sim_.restart();
    if (!field && cut && s.tcp()) s.cut();
    return;
  }
  if (norm == "RELOAD" || norm == "DT 1") return void(s.reply(word, ""));
  if (word == "DUESENCHECK") {
    if (a.size() != 5 || !inConfigState(false)) return void(s.reply(word, "Fehler 5"));
    // Row 1, group 2, nozzle 3 gives 208 + 13 + 3 = 224. The head, a[1], plays no part.
    const int n = a[2].toInt() * 208 + (a[3].toInt() - 1) * 13 + a[4].toInt();
    const Values v = get();
    return void(s.reply(word, v.nozzles.value(n, QByteArray::number(v.headType) + " 190 0") + "\r"));
  }
  // The head check and the cleaning run in the printer; they only need the
  // configuration state.
  if (word == "HEADCHECK" || word == "CLEAN")
    return void(s.reply(word, inConfigState(false) && a.size() >= 2 ? QByteArray() : QByteArray("Fehler 5")));
  // Caught here because the write path would match the page "DPI" and replace its reply with "17"
  // or "1".
  if (word == "DPI" && (norm == "DPI 17" || norm == "DPI 1")) return void(s.reply(word, ""));

  std::unique_lock<std::mutex> lock(mutex_);
  // An exact match is a query and is answered in any state. So "COUNTER 0" reads its page and is
  // not a write of 0 to "COUNTER".
  const auto it = v_.live.constFind(norm);
  if (it != v_.live.cend()) {
    const QByteArray r = *it;
    lock.unlock();
    return void(s.reply(word, r));
  }
  // A write: the longest query that the line begins with, then the value.
  QByteArray key;
  // The added space keeps "DPIX 600" from matching "DPI". For "COUNTER 0 5" both "COUNTER" and
  // "COUNTER 0" match, and the longer one wins.
  for (auto k = v_.live.cbegin(); k != v_.live.cend(); ++k)
    if (norm.startsWith(k.key() + ' ') && k.key().size() > key.size()) key = k.key();
  // Per-head settings for all heads at once.
  const bool allHeads = key.isEmpty() && a.size() >= 3 && a[1] == "127" && v_.live.contains(word + " 1");
  if (key.isEmpty() && !allHeads) {
    lock.unlock();
    return void(s.reply(word, "Fehler Syntax"));
  }
  const bool clock = word == "TIME" || word == "DATE";
  if (v_.writesNeedConfigState && !inConfigState(clock)) {
    lock.unlock();
    return void(s.reply(word, "Fehler 5"));
  }
  // A write to all heads is refused only by an entry for head 1; entries for other heads don't
  // count.
  const QByteArray probe = allHeads ? word + " 1" : key;
  if (v_.refuse.contains(probe)) {
    const QByteArray r = v_.refuse.value(probe);
    lock.unlock();
    return void(s.reply(word, r));
  }
  // One reset clears both counter pages; the general write would change "COUNTER 0" alone, and to
  // "0" instead of "0 0".
  if (norm == "COUNTER 0 0") {
    v_.live["COUNTER 0"] = "0 0";
    v_.live["COUNTER"] = "0 0";
  } else if (norm == "COUNTER.DROP 0 0") {
    v_.live["COUNTER.DROP"] = "0 0";
  } else if (allHeads) {
    const QByteArray value = a.mid(2).join(' ');
    for (int h = 1; h <= 8; ++h) v_.live[word + ' ' + QByteArray::number(h)] = value;
  } else {
    // Skips the key and its space: "AUX.PROG 3 150" stores "150" under "AUX.PROG 3".
    v_.live[key] = norm.mid(key.size() + 1);
  }
  lock.unlock();
  (void)line;
  s.reply(word, "");
}

}  // namespace printersim
