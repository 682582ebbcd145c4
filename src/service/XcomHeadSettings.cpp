// The settings of each print head: egg detection, print direction with its
// orientation, and print position; read per head in the poll cycle and
// written for one head or for all heads at once.
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

namespace service {

namespace {

// Reads one setting of one head into members and its overview field, and writes a setting from its
// dialog for one head or for all. The reads need the head's presence flag, which ReadHeadInfo
// sets, so the head information has to be read first. Each write only describes its dialog, timing
// and input step in a WriteMember and leaves the rest to RunConfigWriteTransaction. The input step
// checks the dialog, updates the member texts and builds the command.
QString headField(const char* setting, int head) {
  return QStringLiteral("Edit_%1%2Druckkopf50").arg(QLatin1String(setting)).arg(head);
}

// The head argument of a write: the head, or 127 for all heads.
int writeHead(ServiceUi& ui, const char* dialog, int head) {
  return ui.Checked(QLatin1String(dialog) + QStringLiteral(".CheckBox_FuerAlle")) ? 127 : head;
}

}  // namespace

// The setting indexes both the command and the field table, so it must be 0 for egg detection, 1
// for direction or 2 for position. Only direction needs two numbers; a reply with too few leaves
// the members and the field as they were.
void Thread_XCOM::ReadHeadSetting(int head, int setting) {
  static const char* const kCommands[] = {"EIERSENSOR ", "RICHTUNG ", "HEADPOS "};
  HeadNumber = head;
  QString a, b;
  if (Exchange(kCommands[setting] + QByteArray::number(head), Timings.exchangeMs) != 0) {
    a = b = QStringLiteral("?");
  } else {
    int v[2];
    if (!ScanInts(Reply, setting == 1 ? 2 : 1, v)) return;
    a = QString::number(v[0]);
    if (setting == 1) b = QString::number(v[1]);
  }
  if (setting == 0) EggSensorText = a;
  if (setting == 1) DirectionText = a, OrientationText = b;
  if (setting == 2) PositionText = a;
  const bool present = HeadButtonsEnabled[head];
  sync([this, head, setting, a, b, present] {
    static const char* const kFields[] = {"Eiererkennung", "Ausrichtung", "Position"};
    const QString field = headField(kFields[setting], head);
    QString text = QStringLiteral("?");
    int tag = -1;
    // An unread value takes precedence over an absent head: it keeps the preset question mark and
    // the tag -1.
    if (a == QLatin1String("?")) {
    } else if (!present) {
      text = QStringLiteral("-");
    } else if (setting == 0) {
      const int mode = a.toInt();
      if (mode >= 0 && mode <= 2) {
        text = ui_.ItemText(QStringLiteral("FormServiceEiererkennung.ComboBox_Modus"), mode);
        tag = mode;
      }
    } else if (setting == 1) {
      const int direction = a.toInt(), orientation = b.toInt();
      // The base is the first list position of a direction, and the orientation adds 0 or 1.
      // Direction 2 with orientation 1 gives base 2, the text "<-- 180°" and tag 3, which is the
      // pair {2, 1} in WriteDirection. The two tables must keep the same order.
      const int base = direction == 1 ? 0 : direction == 2 ? 2 : direction == 0 ? 4 : -1;
      static const char* const kArrows[] = {"--> ", "", "<-- ", "", "<-> "};
      if (base >= 0 && (orientation == 0 || orientation == 1)) {
        text = QLatin1String(kArrows[base]) + (orientation == 0 ? QStringLiteral("0°") : QStringLiteral("180°"));
        tag = base + orientation;
      }
    } else {
      text = a + QStringLiteral(" mm");
      tag = a.toInt();
    }
    ui_.SetText(field, text);
    ui_.SetTag(field, tag);
    ui_.SetColour(field, Colour::Value);
  });
}

void Thread_XCOM::WriteEggSensor(int head) {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceEiererkennung");
  m.busySteps = 7;
  m.refusal = false;
  m.storeTimeoutMs = Timings.storeLongMs;
  m.input = [this, head] {
    WritePlan p;
    const int mode = ui_.ItemIndex(QStringLiteral("FormServiceEiererkennung.ComboBox_Modus"));
    // Without a chosen mode there is nothing to write.
    if (mode < 0 || mode > 2) {
      p.valid = false;
      return p;
    }
    // HeadNumber becomes 127 when all heads are chosen, so it is not always a head index after a
    // write. For head 3 and mode 1 the command is "EIERSENSOR 3 1", for all heads "EIERSENSOR 127
    // 1".
    HeadNumber = writeHead(ui_, "FormServiceEiererkennung", head);
    EggSensorText = QString::number(mode);
    p.groups = {{"EIERSENSOR " + QByteArray::number(HeadNumber) + ' ' + QByteArray::number(mode)}};
    return p;
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteDirection(int head) {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceRichtung");
  m.busySteps = 8;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this, head] {
    static const int kPairs[6][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 0}, {0, 1}};
    const int index = ui_.ItemIndex(QStringLiteral("FormServiceRichtung.ComboBox_Druckrichtung"));
    // A missing or foreign list index falls back to the first pair, direction 1 with orientation
    // 0, where the other two writes refuse the input.
    const int* pair = index >= 0 && index < 6 ? kPairs[index] : kPairs[0];
    HeadNumber = writeHead(ui_, "FormServiceRichtung", head);
    DirectionText = QString::number(pair[0]);
    OrientationText = QString::number(pair[1]);
    WritePlan p;
    p.groups = {{"RICHTUNG " + QByteArray::number(HeadNumber) + ' ' + QByteArray::number(pair[0]) + ' ' +
                 QByteArray::number(pair[1])}};
    p.post = "RELOAD";
    return p;
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteHeadPosition(int head) {
  WriteMember m;
  m.dialog = QStringLiteral("FormServicePosition");
  m.busySteps = 8;
  m.refusal = false;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this, head] {
    WritePlan p;
    // The position goes into the command line: only a number in range may.
    const QString text = ui_.Text(QStringLiteral("FormServicePosition.Edit_Position")).trimmed();
    bool ok = false;
    const int mm = text.toInt(&ok);
    // Empty text fails in toInt, but "+5" would pass as 5, so a leading plus is refused
    // separately. Both limits are allowed: -1000 and 1000 pass, 1001 does not.
    if (!ok || mm < -1000 || mm > 1000 || text.startsWith(QLatin1Char('+'))) {
      p.valid = false;
      return p;
    }
    HeadNumber = writeHead(ui_, "FormServicePosition", head);
    PositionText = QString::number(mm);
    p.groups = {{"HEADPOS " + QByteArray::number(HeadNumber) + ' ' + QByteArray::number(mm)}};
    p.post = "RELOAD";
    return p;
  };
  RunConfigWriteTransaction(m);
}

}  // namespace service
