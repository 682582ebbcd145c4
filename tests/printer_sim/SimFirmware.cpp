/*
 * Simulates how a printer's main unit and heads change mode, report their CRCs and take new
 * images. Mode commands put a unit into the mode an install requires, the install reads the CRC
 * from the stored image, and the CRC queries then return it. Handlers decide on a copy from get()
 * and write back through edit(), so mutex_ is never held while a reply is sent. Mode changes of
 * the main unit also move the shared SimPrinterState.
 */
#include "SimFirmware.h"

#include <chrono>
#include <thread>

namespace printersim {

namespace {

// The CRC an image carries in its last 8 characters (its trailer).
bool trailerCrc(const QByteArray& image, std::uint32_t& crc) {
  // An image ending in "0000BEEF" gives 0xBEEF. Fewer than 8 bytes, or a tail that is not
  // hexadecimal, gives false, which the install answers with "Fehler 3".
  if (image.size() < 8) return false;
  bool ok = false;
  crc = image.right(8).toUInt(&ok, 16);
  return ok;
}

}  // namespace

SimFirmware::SimFirmware(PrinterSim& sim, SimPrinterState& state) {
  using Args = QList<QByteArray>;
  // Only the main unit exists at first; a head answers "Fehler 1" until edit() marks it present.
  edit([](Values& v) { v.units[0].present = true; });

  sim.addCommand("STATUS", [this, &state](Session& s, const Args& a, const QByteArray&) {
    const auto st = state.get();
    if (a.size() == 2 && a[1] == "0") return void(s.reply("STATUS", num(st.state) + ' ' + st.word));
    if (a.size() == 4 && a[1] == "0") {
      bool ok = false;
      const int n = a[2].toInt(&ok);
      if (!ok || a[3] != st.word) return void(s.reply("STATUS", "Fehler Syntax"));
      state.edit([n](SimPrinterState::Values& x) { x.state = n; });
      return void(s.reply("STATUS", ""));
    }
    bool ok = false;
    const int h = a.size() == 2 ? a[1].toInt(&ok) : 0;
    // The range is checked before the number is used as an index, as std::array does not check it;
    // units has 17 entries, 0 to 16.
    if (!ok || h < 1 || h > 16) return void(s.reply("STATUS", "Fehler Syntax"));
    const Unit u = get().units[h];
    if (!u.present) return void(s.reply("STATUS", "Fehler 1"));
    // This reply gives the stored mode, so a head with reports11 set shows 1 here but 11 in the
    // HEADUNIT.FL.CMD query.
    s.reply("STATUS", num(u.flags) + " RedeRada " + num(u.mode));
  });

  sim.addCommand("MAINUNIT.FL.CMD", [this, &state](Session& s, const Args& a, const QByteArray&) {
    const Values v = get();
    if (a.size() == 1) return void(s.reply("MAINUNIT.FL.CMD", "0 " + num(v.units[0].mode)));
    bool ok = false;
    const int m = a.size() == 3 ? a[1].toInt(&ok) : -1;
    if (!ok || m < 0 || m > 2 || a[2] != v.loaderNumber) return void(s.reply("MAINUNIT.FL.CMD", "Fehler 1"));
    edit([m](Values& w) { w.units[0].mode = unsigned(m); });
    // The printer state follows the mode: 0 gives 60, 1 gives 100 and 2 gives 110. Mode and state
    // sit under separate locks, so another session can briefly see the new mode with the old
    // state.
    const int newState = m == 1 ? 100 : m == 2 ? 110 : 60;
    state.edit([newState](SimPrinterState::Values& x) { x.state = newState; });
    s.reply("MAINUNIT.FL.CMD", "");
  });

  sim.addCommand("HEADUNIT.FL.CMD", [this](Session& s, const Args& a, const QByteArray&) {
    bool ok = false;
    const int h = a.size() >= 2 ? a[1].toInt(&ok) : 0;
    if (!ok || h < 1 || h > 16 || a.size() > 3) return void(s.reply("HEADUNIT.FL.CMD", "Fehler Syntax"));
    const Unit u = get().units[h];
    if (!u.present) return void(s.reply("HEADUNIT.FL.CMD", "Fehler 1"));
    if (a.size() == 2) {
      const unsigned shown = u.mode == 1 && u.reports11 ? 11 : u.mode;
      return void(s.reply("HEADUNIT.FL.CMD", num(h) + ' ' + num(shown)));
    }
    const int m = a[2].toInt(&ok);
    if (!ok || m < 0 || m > 1) return void(s.reply("HEADUNIT.FL.CMD", "Fehler 1"));
    edit([h, m](Values& w) { w.units[h].mode = unsigned(m); });
    s.reply("HEADUNIT.FL.CMD", "");
  });

  // CRC queries and installs, for the application (AP) and the loader (FL).
  for (const bool ap : {true, false}) {
    const QByteArray part = ap ? "AP" : "FL";
    for (const bool head : {false, true}) {
      const QByteArray crcWord = (head ? "HEADUNIT." : "MAINUNIT.") + part + ".CRC";
      sim.addCommand(crcWord, [this, ap, head, crcWord](Session& s, const Args& a, const QByteArray&) {
        // A main unit command carries no unit number, so ok starts true and unit stays 0; for a
        // head, ok becomes true only when a number was parsed.
        bool ok = !head;
        const int unit = head && a.size() == 2 ? a[1].toInt(&ok) : 0;
        if (!ok || unit < 0 || unit > 16 || a.size() != (head ? 2 : 1))
          return void(s.reply(crcWord, "Fehler Syntax"));
        const Values v = get();
        const Unit u = v.units[unit];
        if (!u.present) return void(s.reply(crcWord, "Fehler 1"));
        const QByteArray c = hex8(ap ? u.apCrc : u.flCrc);
        s.reply(crcWord, v.oneValueCrc ? c : c + ' ' + c);
      });
      const QByteArray installWord = (head ? "HEADUNIT." : "MAINUNIT.") + part + ".INSTALL";
      sim.addCommand(installWord, [this, &sim, ap, head, installWord](Session& s, const Args& a, const QByteArray&) {
        bool ok = !head;
        const int unit = head && a.size() == 4 ? a[1].toInt(&ok) : 0;
        if (!ok || unit < 0 || unit > 16 || a.size() != (head ? 4 : 3))
          return void(s.reply(installWord, "Fehler Syntax"));
        const Values v = get();
        const Unit u = v.units[unit];
        if (!u.present) return void(s.reply(installWord, "Fehler 1"));
        // The guard word comes last and the file name just before it, in the main unit's three
        // parts as in a head's four, so counting from the end serves both.
        if (a.last() != v.guardWord) return void(s.reply(installWord, "Fehler 1"));
        // The application is replaced by its loader, the loader of the main
        // unit by its firmware loader; a head keeps its application running
        // while its loader is replaced.
        const unsigned needed = ap ? 1 : head ? 0 : 2;
        // An install leaves the mode as it is. To replace the main unit's loader and then its
        // application, the mode must go to 2 and afterwards to 1.
        if (u.mode != needed) return void(s.reply(installWord, "Fehler 2"));
        const auto image = sim.file(a[a.size() - 2]);
        std::uint32_t crc = 0;
        if (!image || !trailerCrc(*image, crc)) return void(s.reply(installWord, "Fehler 3"));
        // Waits in steps of 5 ms without holding mutex_, so other sessions go on and a stopping
        // simulator is noticed soon. A delay of 12 takes three steps; when the wait is cut short,
        // the install is still recorded.
        for (int waited = 0; waited < v.installDelayMs && !sim.stopping(); waited += 5)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        edit([&](Values& w) {
          (ap ? w.units[unit].apCrc : w.units[unit].flCrc) = crc;
          ++w.units[unit].installs;
        });
        s.reply(installWord, "");
      });
    }
  }
}

SimFirmware::Values SimFirmware::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return v_;
}

}  // namespace printersim
