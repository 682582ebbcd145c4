// The simulated printer as a program: serves a pseudo-terminal or loopback
// TCP until its standard input closes. Prints "PTY <path>" or "PORT <n>".
//   printer_sim [--tcp] [--level N] [--paced] [--file NAME=LOCALPATH]... [--log PATH]
//               [--word WORD] [--service] [--set QUERY=REPLY]... [--nozzle N=REPLY]...
//               [--slow WORD=MS]... [--late WORD=MS]... [--late-each WORD=MS]... [--held WORD=MS]...
//               [--state N] [--enable N] [--maxdt N] [--state-switch MS] [--refuse POINT=TEXT]...
//               [--connections atonce|refuse|queue|close|unanswered] [--one-connection] [--queue N]
//               [--closing answer|reset|drop[=LINE[,LINE]...]] [--firmware default|one-at-a-time]
//               [--late-all LO-HI] [--file-start MS] [--restart-silence MS[,refuse]] [--lose-reply LINE]...
//               [--silent-from LINE=MS] [--miss-line LINE] [--away-after LINE=MS]
// --log appends every command line received to PATH, before it is answered.
// --word and --service give the printer a state (so the status poll sees a
// compatible printer) answering with the service word WORD; it serves the
// group download, or with --service the service pages' commands.
// --set: a settings value of the service pages other than the usual one.
// --nozzle: the reply of nozzle N (1..416) to the nozzle test (a fault).
// --slow: every reply to the command WORD comes with MS ms before each byte.
// --late: the first reply to the command WORD comes whole after MS ms (a
// printer busy with it); the printer takes no other command meanwhile.
// --late-each: the same for every reply to WORD (or at a transfer's point;
// STATUS.<n> is the request for state n alone).
// --held: every reply to WORD comes once a "release" is read on standard
// input, one a reply (or MS ms after it is due without one); the printer
// takes no other command meanwhile.
// --queue: how many connections wait to be served while one is (4 by
// default; those beyond are not taken).
// --maxdt: the printer's print-text count at its start.
// --state-switch: a state change takes effect MS ms after it was accepted.
// --refuse: the first reply at the fault point POINT (a command word, or a
// transfer's point such as DOWNLOADB.END) is TEXT in place of the normal one.
// --state, --enable: the printer's state code and switch at its start.
// --connections: with --tcp, how the printer takes a second connection
// while it serves one (PrinterSim.h, ConnectionKind): serves it at once,
// refuses it, queues it (the default), closes it at once, or leaves its
// call unanswered. --one-connection is "--connections refuse".
// --closing: with --tcp, how the printer ends the connection after it has
// taken a command line that starts with one of the LINEs (without them:
// every line; PrinterSim.h, Closing): it answers, then closes; it resets
// the connection without an answer (it still acts on the line); or it
// answers, closes, and drops what comes after.
// --firmware: the printer's firmware (PrinterSim.h, Firmware): one-at-a-time
// works on one command at a time over all its connections, answers
// "RESET 0" before it restarts (ending every connection) and drops a
// connection the PC has closed rather than answer on it.
// --late-all: every answer comes LO to HI ms late (a printer slow in all it
// says, still within the PC's time-out when HI is below it).
// --file-start: the size frame of "UPLOADB" and the header answer of
// "DOWNLOADB" come MS ms late (a file store slow to start a file).
// --restart-silence: after "RESET 0" the printer restarts and is off the
// network for MS ms (calls left unanswered, or refused with ",refuse").
// --lose-reply: the reply to the first command line LINE is lost.
// --silent-from LINE=MS: silent for MS ms from the first command line that
// begins with LINE on, its answer included.
// --miss-line: the first command line LINE goes astray: logged, neither
// acted on nor answered.
// --away-after LINE=MS: off the network for MS ms (calls left unanswered)
// once it has taken the first command line LINE.
// Lines on standard input: "away" stops serving (the TCP port then refuses
// connections, the connection in use is closed), "back" serves the same
// port again; each is acknowledged with "AWAY" or "BACK" (or "FAILED").
// "silent" makes the printer stop answering mid-exchange while the line
// stays up (it still logs what it gets), "answer" ends that; acknowledged
// with "SILENT" and "ANSWER". "lose WORD" loses every other reply to the
// command WORD from then on, on whichever connection it is asked (a line
// that loses one reply now and then), "keep" ends that; acknowledged with
// "LOSE WORD" and "KEEP". "release" lets a held reply go (acknowledged with
// "RELEASE"). "off refuse" and "off unanswered" switch the printer off on
// the network (calls refused or left unanswered, the connection in use
// neither read nor answered, and reset once it is back), "on" brings it
// back; acknowledged with "OFF" and "ON". "state" is answered with "STATE <code> <switch>"
// (with --word or --service).
#include "PrinterSim.h"
#include "SimDownloadCommands.h"
#include "SimPrinterState.h"
#include "SimServiceCommands.h"

#include <QFile>
#include <QMap>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <poll.h>
#include <unistd.h>

namespace {

// The options that hold back the printer's replies to one command word by
// a number of milliseconds: which fault each one sets, and how often.
struct TimedFault {
  const char* option;
  printersim::FaultAction action;
  int count;  // -1: every reply
};

constexpr TimedFault kTimedFaults[] = {
    {"--slow", printersim::FaultAction::SlowBytes, -1},
    {"--late", printersim::FaultAction::Late, 1},
    {"--late-each", printersim::FaultAction::Late, -1},
    {"--held", printersim::FaultAction::Held, -1},
};

const TimedFault* timedFault(const char* option) {
  for (const TimedFault& t : kTimedFaults)
    if (!std::strcmp(option, t.option)) return &t;
  return nullptr;
}

std::optional<printersim::ConnectionKind> connectionKind(const char* name) {
  using printersim::ConnectionKind;
  static const std::pair<const char*, ConnectionKind> kinds[] = {
      {"atonce", ConnectionKind::AtOnce},           {"refuse", ConnectionKind::RefusesSecond},
      {"queue", ConnectionKind::QueuesSecond},      {"close", ConnectionKind::ClosesSecond},
      {"unanswered", ConnectionKind::LeavesSecondUnanswered},
  };
  for (const auto& [n, kind] : kinds)
    if (!std::strcmp(name, n)) return kind;
  return std::nullopt;
}

std::optional<printersim::Closing> closing(const QByteArray& name) {
  using printersim::Closing;
  static const std::pair<const char*, Closing> ways[] = {
      {"answer", Closing::AnswersThenCloses},
      {"reset", Closing::ResetsWithoutAnswer},
      {"drop", Closing::ClosesThenDrops},
  };
  for (const auto& [n, way] : ways)
    if (name == n) return way;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  printersim::PrinterSim sim;
  bool tcp = false;
  bool withState = false;
  bool service = false;
  QByteArray word;
  int startState = -1, startEnable = -1, startMaxdt = -1, stateSwitchMs = 0;
  QString logPath;
  QMap<int, QByteArray> nozzles;
  QMap<QByteArray, QByteArray> values;
  // NAME=VALUE of an option, or false when it has no "=".
  auto pair = [](const char* arg, QByteArray& name, QByteArray& value) {
    const QByteArray a(arg);
    const qsizetype eq = a.indexOf('=');
    if (eq <= 0) return false;
    name = a.left(eq);
    value = a.mid(eq + 1);
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--tcp")) {
      tcp = true;
    } else if (!std::strcmp(argv[i], "--one-connection")) {
      sim.setConnectionKind(printersim::ConnectionKind::RefusesSecond);
    } else if (!std::strcmp(argv[i], "--connections") && i + 1 < argc) {
      const std::optional<printersim::ConnectionKind> kind = connectionKind(argv[++i]);
      if (!kind) {
        std::fprintf(stderr, "--connections wants atonce, refuse, queue, close or unanswered, not %s\n", argv[i]);
        return 2;
      }
      sim.setConnectionKind(*kind);
    } else if (!std::strcmp(argv[i], "--closing") && i + 1 < argc) {
      const QByteArray a(argv[++i]);
      const qsizetype eq = a.indexOf('=');
      const std::optional<printersim::Closing> way = closing(eq < 0 ? a : a.left(eq));
      if (!way) {
        std::fprintf(stderr, "--closing wants answer, reset or drop, not %s\n", a.constData());
        return 2;
      }
      QList<QByteArray> lines;
      if (eq >= 0)
        for (const QByteArray& l : a.mid(eq + 1).split(','))
          if (!l.isEmpty()) lines << l;
      sim.setClosing(*way, lines);
    } else if (!std::strcmp(argv[i], "--firmware") && i + 1 < argc) {
      const QByteArray name(argv[++i]);
      if (name != "default" && name != "one-at-a-time") {
        std::fprintf(stderr, "--firmware wants default or one-at-a-time, not %s\n", name.constData());
        return 2;
      }
      sim.setFirmware(name == "default" ? printersim::Firmware::Default : printersim::Firmware::OneCommandAtATime);
    } else if (!std::strcmp(argv[i], "--late-all") && i + 1 < argc) {
      const QList<QByteArray> range = QByteArray(argv[++i]).split('-');
      bool ok1 = false, ok2 = false;
      const int lo = range.value(0).toInt(&ok1), hi = range.value(1).toInt(&ok2);
      if (range.size() != 2 || !ok1 || !ok2 || lo < 0 || hi < lo) {
        std::fprintf(stderr, "--late-all wants LO-HI in ms, not %s\n", argv[i]);
        return 2;
      }
      sim.setReplyDelay(lo, hi);
    } else if (!std::strcmp(argv[i], "--file-start") && i + 1 < argc) {
      sim.setFileStartDelay(std::max(0, std::atoi(argv[++i])));
    } else if (!std::strcmp(argv[i], "--restart-silence") && i + 1 < argc) {
      const QList<QByteArray> spec = QByteArray(argv[++i]).split(',');
      const bool refuse = spec.value(1) == "refuse";
      if (spec.size() > 2 || (spec.size() == 2 && !refuse)) {
        std::fprintf(stderr, "--restart-silence wants MS[,refuse], not %s\n", argv[i]);
        return 2;
      }
      sim.setRestartSilence(std::max(0, spec[0].toInt()),
                            refuse ? printersim::Away::Refuses : printersim::Away::LeavesUnanswered);
    } else if (!std::strcmp(argv[i], "--lose-reply") && i + 1 < argc) {
      sim.loseReplyTo(argv[++i]);
    } else if (!std::strcmp(argv[i], "--miss-line") && i + 1 < argc) {
      sim.missLine(argv[++i]);
    } else if (QByteArray name, value;
               !std::strcmp(argv[i], "--away-after") && i + 1 < argc && pair(argv[i + 1], name, value)) {
      ++i;
      sim.awayAfter(name, printersim::Away::LeavesUnanswered, value.toInt());
    } else if (QByteArray name, value;
               !std::strcmp(argv[i], "--silent-from") && i + 1 < argc && pair(argv[i + 1], name, value)) {
      ++i;
      sim.silentFrom(name, value.toInt());
    } else if (!std::strcmp(argv[i], "--service")) {
      withState = service = true;
    } else if (!std::strcmp(argv[i], "--word") && i + 1 < argc) {
      withState = true;
      word = argv[++i];
    } else if (!std::strcmp(argv[i], "--paced")) {
      sim.setPaced(true);
    } else if (!std::strcmp(argv[i], "--log") && i + 1 < argc) {
      logPath = QString::fromLocal8Bit(argv[++i]);
    } else if (!std::strcmp(argv[i], "--level") && i + 1 < argc) {
      sim.setCliLevel(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) {
      const QByteArray spec(argv[++i]);
      const int eq = spec.indexOf('=');
      QFile f(QString::fromLocal8Bit(spec.mid(eq + 1)));
      if (eq <= 0 || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", spec.constData());
        return 2;
      }
      sim.setFile(spec.left(eq), f.readAll());
    } else if (QByteArray name, value; !std::strcmp(argv[i], "--set") && i + 1 < argc && pair(argv[i + 1], name, value)) {
      ++i;
      values[name] = value;
    } else if (QByteArray name, value; !std::strcmp(argv[i], "--nozzle") && i + 1 < argc && pair(argv[i + 1], name, value)) {
      ++i;
      nozzles[name.toInt()] = value;
    } else if (const TimedFault* timed = timedFault(argv[i]); timed && i + 1 < argc) {
      const QByteArray a(argv[++i]);
      const qsizetype eq = a.indexOf('=');
      bool ok = false;
      const int ms = a.mid(eq + 1).toInt(&ok);
      if (eq <= 0 || !ok || ms < 0) {
        std::fprintf(stderr, "%s wants WORD=MS, not %s\n", timed->option, a.constData());
        return 2;
      }
      printersim::Fault f;
      f.point = a.left(eq);
      f.action = timed->action;
      f.count = timed->count;
      f.gapMs = ms;
      sim.addFault(f);
    } else if (!std::strcmp(argv[i], "--queue") && i + 1 < argc) {
      sim.setConnectionQueue(std::max(1, std::atoi(argv[++i])));
    } else if (!std::strcmp(argv[i], "--maxdt") && i + 1 < argc) {
      startMaxdt = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--state-switch") && i + 1 < argc) {
      stateSwitchMs = std::atoi(argv[++i]);
    } else if (QByteArray name, value; !std::strcmp(argv[i], "--refuse") && i + 1 < argc && pair(argv[i + 1], name, value)) {
      ++i;
      printersim::Fault refuse;
      refuse.point = name;
      refuse.action = printersim::FaultAction::Reply;
      refuse.text = value;
      sim.addFault(refuse);
    } else if (!std::strcmp(argv[i], "--state") && i + 1 < argc) {
      withState = true;
      startState = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--enable") && i + 1 < argc) {
      withState = true;
      startEnable = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--tcp] [--level N] [--paced] [--file NAME=PATH]... [--log PATH] [--word WORD] "
                   "[--service] [--set QUERY=REPLY]... [--nozzle N=REPLY]... [--slow WORD=MS]... [--late WORD=MS]... "
                   "[--late-each WORD=MS]... [--held WORD=MS]... [--state N] [--enable N] [--maxdt N] [--state-switch MS] "
                   "[--refuse POINT=TEXT]... [--connections atonce|refuse|queue|close|unanswered] [--one-connection] "
                   "[--queue N] [--closing answer|reset|drop[=LINE[,LINE]...]] [--firmware default|one-at-a-time] "
                   "[--late-all LO-HI] [--file-start MS] [--restart-silence MS[,refuse]] [--lose-reply LINE]... "
                   "[--silent-from LINE=MS]\n",
                   argv[0]);
      return 2;
    }
  }
  std::unique_ptr<printersim::SimPrinterState> state;
  std::unique_ptr<printersim::SimDownloadCommands> download;
  std::unique_ptr<printersim::SimServiceCommands> pages;
  if (withState) {
    state = std::make_unique<printersim::SimPrinterState>(sim);
    state->edit([&](printersim::SimPrinterState::Values& v) {
      if (!word.isEmpty()) v.word = word;
      if (startState >= 0) v.state = startState;
      if (startEnable >= 0) v.enable = startEnable;
    });
    if (service) {
      pages = std::make_unique<printersim::SimServiceCommands>(sim, *state);
      for (auto it = values.cbegin(); it != values.cend(); ++it) pages->set(it.key(), it.value());
      pages->edit([&](printersim::SimServiceCommands::Values& v) { v.nozzles.insert(nozzles); });
    } else {
      download = std::make_unique<printersim::SimDownloadCommands>(sim, *state);
      download->edit([&](printersim::SimDownloadCommands::Values& v) {
        if (startMaxdt >= 0) v.maxdt = startMaxdt;
        v.stateSwitchMs = stateSwitchMs;
      });
    }
  }
  if (!logPath.isEmpty() && !sim.setLogFile(logPath)) {
    std::fprintf(stderr, "cannot write %s\n", logPath.toLocal8Bit().constData());
    return 2;
  }
  if (tcp ? !sim.startTcp() : !sim.startPty()) {
    std::fprintf(stderr, "cannot start the simulated printer\n");
    return 1;
  }
  if (tcp) std::printf("PORT %d\n", sim.tcpPort());
  else std::printf("PTY %s\n", sim.ptyPath().toLocal8Bit().constData());
  std::fflush(stdout);
  char buf[256];
  QByteArray input;
  for (;;) {
    pollfd in{0, POLLIN, 0};
    const int ready = ::poll(&in, 1, -1);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      const ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) break;
      input.append(buf, n);
      if (input.size() > 4096 && !input.contains('\n')) input.clear();  // no control line is that long
      for (qsizetype nl; (nl = input.indexOf('\n')) >= 0; input.remove(0, nl + 1)) {
        const QByteArray line = input.left(nl).trimmed();
        bool ok = tcp;
        if (line == "silent" || line == "answer") {
          sim.setSilent(line == "silent");
          std::printf("%s\n", line == "silent" ? "SILENT" : "ANSWER");
          std::fflush(stdout);
          continue;
        }
        if ((line == "off refuse" || line == "off unanswered" || line == "on") && tcp) {
          if (line == "on") sim.comeBack();
          else sim.goAway(line == "off refuse" ? printersim::Away::Refuses : printersim::Away::LeavesUnanswered);
          std::printf("%s\n", line == "on" ? "ON" : "OFF");
          std::fflush(stdout);
          continue;
        }
        if (line == "release") {
          sim.release();
          std::printf("RELEASE\n");
          std::fflush(stdout);
          continue;
        }
        if (line.startsWith("lose ") || line == "keep") {
          const QByteArray point = line == "keep" ? QByteArray() : line.mid(5).trimmed();
          sim.loseEveryOtherReply(point);
          std::printf("%s\n", point.isEmpty() ? "KEEP" : ("LOSE " + point).constData());
          std::fflush(stdout);
          continue;
        }
        if (line == "state" && state) {
          if (download) download->settle();
          const printersim::SimPrinterState::Values v = state->get();
          std::printf("STATE %d %d\n", v.state, v.enable);
          std::fflush(stdout);
          continue;
        }
        if (line == "away" && tcp) sim.stop();
        else if (line == "back" && tcp) ok = sim.restartTcp();
        else continue;
        std::printf("%s\n", !ok ? "FAILED" : line == "away" ? "AWAY" : "BACK");
        std::fflush(stdout);
      }
    }
  }
  sim.stop();
  return 0;
}
