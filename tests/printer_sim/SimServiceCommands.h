#pragma once
// The printer's side of the service engine: its settings pages as a store of
// values behind query lines ("EINLAUF", "AUX.PROG 3", "INFO 0", "IO 0 H"),
// written with "<query> <value>" in the configuration state and kept with
// "KONFIG/M 0"; the state change "STATUS 0 50|60 <word>" that reaches 50
// only after a number of "STATUS 0" queries; "ENABLE", "RESET 0", "RELOAD",
// "DT 1", "DPI 17|1" and the counter reset. Registered on top of a
// SimPrinterState, whose state, word and enable switch it uses.
#include "PrinterSim.h"
#include "SimPrinterState.h"

#include <QByteArray>
#include <QMap>

#include <mutex>

namespace printersim {

class SimServiceCommands {
 public:
  SimServiceCommands(PrinterSim& sim, SimPrinterState& state);

  struct Values {
    // Query line -> reply; a write "<query> <value>" replaces the reply.
    QMap<QByteArray, QByteArray> live;
    // What "KONFIG/M 0" stored last.
    QMap<QByteArray, QByteArray> stored;
    // Query line -> refusal text given to a write of it.
    QMap<QByteArray, QByteArray> refuse;
    // "STATUS 0" queries after "STATUS 0 50 <word>" before the state is 50
    // (0: at once); the state asked for is then `targetState`.
    int queriesToState = 1;
    int targetState = 50;
    // Writes outside the configuration state are refused.
    bool writesNeedConfigState = true;
    // "RESET 0": no reply, and over TCP the line is cut (a restart). The
    // firmware OneCommandAtATime answers and restarts whatever this says;
    // a restart with a silence (PrinterSim::setRestartSilence) ends every
    // connection.
    bool resetCutsLine = true;
    // "DUESENCHECK <head> <row> <group> <nozzle>": the head type, and the
    // reply of single nozzles by their number (row * 208 + (group - 1) * 13
    // + nozzle); the others answer "<type> 190 0".
    int headType = 21;
    QMap<int, QByteArray> nozzles;
    int konfigStores = 0;
    int resets = 0;
  };
  Values get() const;
  template <typename F>
  void edit(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    f(v_);
  }
  // One live value.
  void set(const QByteArray& query, const QByteArray& reply);
  QByteArray live(const QByteArray& query) const;

  // A printer with every settings page filled with plausible values.
  static QMap<QByteArray, QByteArray> defaultPages();

 private:
  void handle(Session& s, const QList<QByteArray>& args, const QByteArray& line);
  PrinterSim& sim_;
  SimPrinterState& state_;
  mutable std::mutex mutex_;
  Values v_;
  int statusQueriesLeft_ = -1;
};

}  // namespace printersim
