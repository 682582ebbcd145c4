#pragma once
// A job that takes a printer out of its state (switched off, in its PC
// state) owes it a way back: the closing commands that give the printer its
// state again. The job names them here the moment it takes the printer out,
// and from then on they are its way back, whatever ends the job: a failed
// step, an exception, a stop. The way back runs once, inside the link's
// closing commands (served at a stop, each with its own time-out). A job that
// never took the printer out owes nothing and sends nothing at its end.
//
// Each closing command goes out with its own time-out, whatever became of
// the one before: a printer that answers one late (busy storing) has that
// answer counted, and still gets the rest. How a command reaches a printer
// that may still be busy, slow or silent (its connections, its late
// answers, the proof that it was taken) is the way back's own piece,
// WayBackConnection, one for each way back that runs. A printer a stop
// found gone gets none.
#include "printers/BoxLanguage.h"
#include "printers/WayBackConnection.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace printers {

class PrinterWayBack {
 public:
  using Step = std::function<Closing()>;
  // reconnect: one new connection to the job's printer, true when it was
  // made; empty for a job that may not connect again. patienceMs: how long
  // the way back waits for a printer that goes silent during it (see
  // WayBackConnection); 0 for a job whose user waits at its window.
  explicit PrinterWayBack(std::function<bool()> reconnect = {}, int patienceMs = 0);
  void SetPatienceMs(int ms) { patienceMs_ = ms; }
  // A way back still owed runs here: no return of the job leaves it out.
  ~PrinterWayBack();
  PrinterWayBack(const PrinterWayBack&) = delete;
  PrinterWayBack& operator=(const PrinterWayBack&) = delete;

  // The job is about to take the printer out of its state: from now on it
  // owes these steps, in order. False, and nothing owed, once the link
  // refuses the job's work at a stop: the job then sends nothing at all.
  bool Begin(std::vector<Step> steps);
  // Replaces what the job owes (a job whose last command gives the printer
  // back names that one).
  void Owe(std::vector<Step> steps);
  bool Owed() const { return !steps_.empty(); }
  // The printer must stay where it is (a half-sent file makes it unsafe to
  // run): nothing is owed any more, and the job says so to the user.
  void Forgo() { steps_.clear(); }
  // The job's own last commands gave the printer back: nothing is owed.
  void Settled() { steps_.clear(); }
  // Runs the way back still owed, once. A step the printer refuses or
  // leaves unanswered ends nothing: the rest still go out. A step that
  // cannot go out goes over a new connection where the job may make one;
  // without one it is left out. True when every step was Done, or nothing
  // was owed; false tells the job that the printer may be left out of its
  // state (switched off).
  bool Run();
  // Whether the last way back that ran could not be completed: the printer
  // may be left out of its state, switched off. Cleared by the asking, and
  // by the next Begin.
  bool TakeLeftOut() { return std::exchange(leftOut_, false); }
  // What the user is told then, in the language the session's boxes speak;
  // in a printer's row on the printer page (its download or read-back
  // state), in the form of the row's words, which stay fixed.
  // "FEHLER DRUCKER STATUS" stays the printer that would not go into its PC
  // state, where nothing changed at the printer.
  static QString LeftOutText();
  static QString LeftOutWord();
  // Where the language of the session's boxes is read (any thread); German
  // until the program names a source.
  using BoxLanguage = printers::BoxLanguage;
  static void SetSessionLanguage(std::function<BoxLanguage()> source);
  static QString LeftOutText(BoxLanguage language);
  // Tells the user in a box that the printer (named as boxes name it) may be
  // left out of its state, for a job that runs on its own: the box is shown
  // from the event loop, and the job does not wait for it.
  static void TellLeftOut(const QString& printer);

  // One closing command: Done when it came back empty. answerOptional: a
  // command after which the printer restarts; once it is written, no answer
  // is needed (an answer other than empty is still a refusal). A command
  // written but not answered in time still takes its answer when it comes
  // within twice its time-out more (a printer busy storing). Inside Run it
  // goes through that way back's WayBackConnection; a job's own last
  // commands go through here too, on the link in use (at a stop the link
  // refuses them: NotOut, and its way back sends them).
  static Closing Command(const QByteArray& line, int timeoutMs, bool answerOptional = false);
  // How long a job that runs on its own (a download, a read-back) waits for
  // a printer that goes silent during its way back: a printer silent for a
  // while (a cable replugged, a restart) is given back; one silent for
  // longer is told to the user as left out.
  static constexpr int kUnattendedPatienceMs = 30000;
  // A closing command the job wrote itself (Command, outside Run) and that
  // went unanswered: the way back asks the printer whether it took it, and
  // never writes it again. Done when the answer shows it taken.
  static Step Confirm(QByteArray line, int timeoutMs);
  // "STATUS 0 60 <word>": the printer's state given back.
  static Step StatusSixty(int timeoutMs = 1000);
  // "RESET 0": the printer restarts with what it stored; its answer does
  // not matter once the command is written.
  static Step Restart(int timeoutMs = 1000);

 private:
  std::function<bool()> reconnect_;
  int patienceMs_ = 0;
  std::vector<Step> steps_;
  bool leftOut_ = false;
};

// The one way into the printer's PC state: "ENABLE 0", "STATUS 0 50 <word>",
// then "STATUS 0" until the printer answers a state the job takes (50) with
// the service word. The job owes `wayBack` its closing state
// ("STATUS 0 60 <word>") from the first command on; a job that the link
// refuses at a stop sends nothing and owes nothing, and a stop during the
// wait ends it at once.
struct PcStateEntry {
  int timeoutMs = 1000;  // each command's
  int queries = 22;      // "STATUS 0" queries before the wait gives up
  // Before each phase: 0 "ENABLE 0", 1 "STATUS 0 50", 2 the wait.
  std::function<void(int phase)> before;
  // Between two queries.
  std::function<void()> pause;
  // The states the job takes as its PC state (empty: 50 only).
  std::vector<int> states;
  // Owed after the closing state (the switch the job read before).
  std::vector<PrinterWayBack::Step> alsoOwed;
};
enum class PcEntry {
  Entered,
  NotBegun,        // refused at a stop: nothing sent
  EnableFailed,    // "ENABLE 0" not answered
  EnableRefused,   // answered with something
  RequestFailed,   // "STATUS 0 50 <word>" not answered
  RequestRefused,
  QueryFailed,     // a "STATUS 0" not answered, or a stop in the wait
  Unreadable,      // no state and word
  ForeignWord,     // another word: no compatible printer
  NeverReached,    // the queries ran out
};
PcEntry EnterPcState(PrinterWayBack& wayBack, const PcStateEntry& how);
// The download's and the read-back's codes for how the entry ended: 0 once
// entered, -1 to -8 in the order of the steps.
int TransferEntryCode(PcEntry entry);

}  // namespace printers
