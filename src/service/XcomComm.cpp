// The main unit's interfaces (serial and network, with the printer's network
// name and port), the nine print programs and the print speed.
#include "platform/TextList.h"
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

namespace service {

namespace {

// Both prefixes end in the dot that separates dialog and control, so a control's name can be
// appended directly.
const QString kComm = QStringLiteral("FormServiceKommunikation.");
const QString kPrograms = QStringLiteral("FormServiceProgramme.");

// A whole number typed into a dialog, within [low, high].
bool typedNumber(const QString& text, int low, int high, int& value) {
  // Blanks around the number are forgiven. A leading plus is refused by hand because toInt would
  // accept it; a negative number fails the range, as the callers' lower bounds are 0 or 1.
  const QString t = text.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char('+'))) return false;
  bool ok = false;
  // The caller's variable is overwritten even when the check then fails, so it may be used only
  // after a true result.
  value = t.toInt(&ok);
  return ok && value >= low && value <= high;
}

// A network name goes into a command line: no blanks or control characters.
bool hostName(const QString& name) {
  if (name.isEmpty() || name.size() > 14) return false;
  // The test for codes below 128 is needed because isLetterOrNumber also accepts letters such as
  // umlauts. What passes is plain ASCII and survives toLatin1 in WriteCommunication unchanged.
  for (QChar c : name)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.') &&
        c != QLatin1Char('_'))
      return false;
  return true;
}

}  // namespace

// ------------------------------------------------------------ communication

void Thread_XCOM::ReadCommunication() {
  // The position of a command is also its slot in CommunicationTexts, its entry in kText and the
  // index the display closure uses. A new command has to be fitted into all of them.
  static const char* const kCommands[] = {"XCOM", "ZEVU", "ZEVU.HOSTNAME", "ZEVU.PORT", "ZEVU.DHCP", "ZEVU.ADR", "ZEVU.MAC"};
  static const bool kText[] = {false, false, true, false, false, true, true};
  for (int i = 0; i < 7; ++i) {
    // A query that fails marks only its own slot with "?" and the others are still asked.
    if (Exchange(kCommands[i], Timings.exchangeMs) != 0) {
      CommunicationTexts[i] = QStringLiteral("?");
      continue;
    }
    if (kText[i]) {
      // A text answer counts up to the first line end and is cut to 99 bytes. An empty one ends
      // the whole read: slots already filled keep their new values, but the display is not
      // refreshed.
      qsizetype end = 0;
      while (end < Reply.size() && Reply[end] != '\r' && Reply[end] != '\n') ++end;
      if (end == 0) return;
      CommunicationTexts[i] = platform::decodeWindows1252(Reply.left(std::min<qsizetype>(end, 99)));
    } else {
      int v = 0;
      // An answer without a number also ends the read before the display step.
      if (!ScanInt(Reply, v)) return;
      CommunicationTexts[i] = QString::number(v);
    }
  }
  const auto t = CommunicationTexts;
  sync([this, t] {
    // Only the exact text "1" counts as on; "0", other numbers and "?" all leave the box
    // unchecked.
    const bool com = t[0] == QLatin1String("1"), lan = t[1] == QLatin1String("1");
    ui_.SetChecked(kComm + QStringLiteral("CheckBox_OnRS232"), com);
    ui_.SetChecked(kComm + QStringLiteral("CheckBox_OnLAN"), lan);
    ui_.SetText(kComm + QStringLiteral("Edit_DruckerNameLAN"), t[2]);
    ui_.SetColour(kComm + QStringLiteral("Edit_DruckerNameLAN"), Colour::Value);
    ui_.SetText(kComm + QStringLiteral("Edit_PortLAN"), t[3]);
    ui_.SetColour(kComm + QStringLiteral("Edit_PortLAN"), Colour::Value);
    ui_.SetChecked(kComm + QStringLiteral("CheckBox_OnDHCP"), t[4] == QLatin1String("1"));
    // The box only shows the state: WriteCommunication sends "ZEVU.DHCP 1" whatever it says.
    ui_.SetEnabled(kComm + QStringLiteral("CheckBox_OnDHCP"), false);
    // With the network interface off, or its state unknown, the two addresses are shown as "-"
    // even if the printer reported some.
    ui_.SetText(kComm + QStringLiteral("Edit_IPAdresseLAN"), lan ? t[5] : QStringLiteral("-"));
    ui_.SetColour(kComm + QStringLiteral("Edit_IPAdresseLAN"), Colour::Silver);
    ui_.SetText(kComm + QStringLiteral("Edit_MACAdresseLAN"), lan ? t[6] : QStringLiteral("-"));
    ui_.SetColour(kComm + QStringLiteral("Edit_MACAdresseLAN"), Colour::Silver);
    const QString field = QStringLiteral("Edit_KommunikationViveZuru50");
    // One unknown interface is enough to show "?" and disable the button. Otherwise the summary
    // follows the two flags: 1 and 1 give "COM + LAN", 0 and 1 give "LAN".
    const bool unknown = t[0] == QLatin1String("?") || t[1] == QLatin1String("?");
    ui_.SetText(field, unknown ? QStringLiteral("?")
                               : com && lan ? QStringLiteral("COM + LAN")
                               : com        ? QStringLiteral("COM")
                               : lan        ? QStringLiteral("LAN")
                                            : QStringLiteral("-"));
    ui_.SetColour(field, Colour::Value);
    ui_.SetEnabled(QStringLiteral("SpeedButton_KommunikationViveZuru50"), !unknown);
  });
}

void Thread_XCOM::WriteCommunication() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceKommunikation");
  m.busySteps = 12;
  m.refusal = false;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this] {
    WritePlan p;
    const QString name = ui_.Text(kComm + QStringLiteral("Edit_DruckerNameLAN"));
    int port = 0;
    // The name is not trimmed, so a blank at either end is refused, while blanks around the port
    // are accepted.
    if (!hostName(name) || !typedNumber(ui_.Text(kComm + QStringLiteral("Edit_PortLAN")), 0, 65535, port)) {
      p.valid = false;
      return p;
    }
    // The serial interface and DHCP stay on: a printer must stay reachable.
    p.groups = {{"XCOM 1"},
                {QByteArray("ZEVU ") + (ui_.Checked(kComm + QStringLiteral("CheckBox_OnLAN")) ? '1' : '0')},
                {"ZEVU.HOSTNAME " + name.toLatin1()},
                {"ZEVU.PORT " + QByteArray::number(port)},
                {"ZEVU.DHCP 1"}};
    p.post = "RESET 0";
    return p;
  };
  RunConfigWriteTransaction(m);
}

// ------------------------------------------------------------------ programs

void Thread_XCOM::ReadPrograms() {
  // "-1" marks a value as not read. Clearing the whole table first keeps values of an earlier read
  // from mixing with this one.
  for (auto& p : ProgramTexts) p.fill(QStringLiteral("-1"));
  for (int n = 0; n <= 8; ++n) {
    // A failed exchange discards the programs already read as well, so a broken read never shows a
    // partial table.
    if (Exchange("PROG " + QByteArray::number(n), Timings.exchangeMs) != 0) {
      for (auto& p : ProgramTexts) p.fill(QStringLiteral("-1"));
      break;
    }
    int v[5];
    // An answer without five numbers is judged by its place: for program 0 it ends the read with
    // the table still unknown, for a later program only that row stays at "-1" and the next one is
    // asked.
    if (ScanInts(Reply, 5, v)) {
      for (int f = 0; f < 5; ++f) ProgramTexts[n][f] = QString::number(v[f]);
    } else if (n == 0) {
      break;
    }
  }
  const auto t = ProgramTexts;
  sync([this, t] {
    // The first mode stands for the whole table, since a failed exchange and an unusable first
    // answer both leave it at "-1". The dialog's fields are then left alone.
    const bool known = t[0][0] != QLatin1String("-1");
    ui_.SetEnabled(QStringLiteral("Label_Programme"), known);
    if (!known) return;
    static const char* const kFields[] = {"ComboBox_ProgrammeModus", "Edit_ProgrammeAnfang", "Edit_ProgrammeEnde",
                                          "Edit_ProgrammeSpeed", "Edit_ProgrammeDelay"};
    static const int kFallback[] = {0, 1, 999, 200, 1000};
    for (int p = 0; p < 9; ++p) {
      for (int f = 0; f < 5; ++f) {
        int v = TextValue(t[p][f], kFallback[f]);
        // A mode outside 0 to 4 is treated like one that was not read.
        if (f == 0 && (v < 0 || v > 4)) v = -1;
        // The printer counts programs from 0 and the controls from 1: program 0 goes to
        // "ComboBox_ProgrammeModus1".
        ui_.SetTag(kPrograms + QLatin1String(kFields[f]) + QString::number(p + 1), v);
      }
    }
  });
}

void Thread_XCOM::WritePrograms() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceProgramme");
  m.busySteps = 8;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this] {
    WritePlan p;
    // All programs go into this one group, which the loop below fills.
    p.groups = {{}};
    p.post = "DT 1";
    struct Range {
      const char* field;
      int low, high;
    };
    // These are columns 1 to 4 of a ProgramTexts row, in the order the PROG command takes them;
    // column 0 is the mode. Changing the order would put values into the wrong place of the
    // command.
    static const Range kRanges[] = {{"Edit_ProgrammeAnfang", 1, 999},
                                    {"Edit_ProgrammeEnde", 1, 999},
                                    {"Edit_ProgrammeSpeed", 1, 2000},
                                    {"Edit_ProgrammeDelay", 0, 10000}};
    for (int n = 0; n < 9; ++n) {
      const QString row = QString::number(n + 1);
      const int mode = ui_.ItemIndex(kPrograms + QStringLiteral("ComboBox_ProgrammeModus") + row);
      // A program the printer never reported and the user left alone
      // stays as the printer has it.
      if (mode < 0) continue;
      if (mode > 4) {
        p.valid = false;
        return p;
      }
      QByteArray command = "PROG " + QByteArray::number(n) + ' ' + QByteArray::number(mode);
      // A value left as the printer reported it goes back as it stands, even
      // outside the range the dialog offers (a program read as 0 0 0 0 0);
      // only what the technician typed must lie within the column's range.
      const bool rowRead = ProgramTexts[n][0] != QLatin1String("-1");
      for (int f = 0; f < 4; ++f) {
        const Range& r = kRanges[f];
        const QString text = ui_.Text(kPrograms + QLatin1String(r.field) + row).trimmed();
        const QString& read = ProgramTexts[n][f + 1];
        int v = 0;
        // The comparison is by text: "0" left in a start field that was read as "0" is sent, but
        // "00" counts as typed and fails the lower bound of 1.
        if (rowRead && text == read) {
          v = read.toInt();
        } else if (!typedNumber(text, r.low, r.high, v)) {
          p.valid = false;
          return p;
        }
        // Row 1 with mode 1, range 1 to 999, speed 200 and delay 1000 ends up as "PROG 0 1 1 999
        // 200 1000".
        command += ' ' + QByteArray::number(v);
      }
      p.groups[0] << command;
    }
    // When every row was skipped there is nothing to write, and the plan is refused so that it
    // does not consist of the closing "DT 1" alone.
    if (p.groups[0].isEmpty()) p.valid = false;
    return p;
  };
  RunConfigWriteTransaction(m);
}

// --------------------------------------------------------------------- speed

void Thread_XCOM::ReadSpeed() {
  // Only a failed exchange gives "?" in all four slots. An answer without four numbers returns
  // early and leaves the texts and the display as they were.
  if (Exchange("SPEED", Timings.exchangeMs) != 0) {
    SpeedTexts.fill(QStringLiteral("?"));
  } else {
    int v[4];
    if (!ScanInts(Reply, 4, v)) return;
    for (int i = 0; i < 4; ++i) SpeedTexts[i] = QString::number(v[i]);
  }
  const auto t = SpeedTexts;
  sync([this, t] {
    const QString source = QStringLiteral("Edit_DruckgeschwindigkeitTaktquelle");
    const QString speed = QStringLiteral("Edit_DruckgeschwindigkeitIst");
    // A failed exchange fills all slots alike, so testing the first is enough, and the speed field
    // then shows "?" as well.
    if (t[0] == QLatin1String("?")) {
      ui_.SetEnabled(QStringLiteral("SpeedButton_DruckgeschwindigkeitTaktquelle"), false);
      ui_.SetText(source, QStringLiteral("?"));
      ui_.SetTag(source, -1);
      ui_.SetText(speed, t[2]);
    } else {
      const int s = TextValue(t[0], 1);
      const bool known = s >= 0 && s <= 4;
      ui_.SetText(source, known ? ui_.ItemText(QStringLiteral("FormServiceGeschwindigkeit.ComboBox_Taktquelle"), s)
                                : QStringLiteral("?"));
      ui_.SetTag(source, known ? s : -1);
      ui_.SetTag(speed, TextValue(t[1], 250));
      // With source 0 the field shows the second number, the one WriteSpeed sets, otherwise the
      // third. An answer of "0 150 148 300" shows "150 mm/s", and "2 150 148 300" shows "148
      // mm/s".
      ui_.SetText(speed, (t[0] == QLatin1String("0") ? t[1] : t[2]) + QStringLiteral(" mm/s"));
      ui_.SetText(speed + QStringLiteral(".Hint"), t[2] + QStringLiteral(" mm/s"));
      ui_.SetText(QStringLiteral("Label_DruckgeschwindigkeitIst.Hint"), t[3] + QStringLiteral(" mm/s"));
    }
    ui_.SetColour(source, Colour::Value);
    ui_.SetColour(speed, Colour::Silver);
  });
}

void Thread_XCOM::WriteSpeed() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceGeschwindigkeit");
  m.busySteps = 7;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this] {
    WritePlan p;
    const int source = ui_.ItemIndex(QStringLiteral("FormServiceGeschwindigkeit.ComboBox_Taktquelle"));
    // The typed speed is read and checked only for source 0. For sources 1 to 4 this value goes
    // out instead, as in "SPEED 2 150", so a faulty entry in the field cannot block them.
    int speed = 150;
    if (source < 0 || source > 4 ||
        (source == 0 &&
         !typedNumber(ui_.Text(QStringLiteral("FormServiceGeschwindigkeit.Edit_DruckgeschwindigkeitSoll")), 1, 1000, speed))) {
      p.valid = false;
      return p;
    }
    // Set only once the entry has passed. The other two slots keep what the printer last reported
    // until ReadSpeed runs again.
    SpeedTexts[0] = QString::number(source);
    SpeedTexts[1] = QString::number(speed);
    p.groups = {{"SPEED " + QByteArray::number(source) + ' ' + QByteArray::number(speed)}};
    return p;
  };
  RunConfigWriteTransaction(m);
}

}  // namespace service
