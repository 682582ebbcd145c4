// The print heads: type, identity and nozzle counts of every head, the head
// check and the three cleaning stages.
#include "platform/MessageService.h"
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

namespace service {

namespace {

// Queries a head's type, identity and nozzle counts, and runs the head check and the cleaning
// stages. HeadTexts and HeadColors hold six matching entries: type, identity, nozzle total, and
// the three counts that make up the total. ReadHeadInfo fills them, derives from the type text
// whether the head counts as present, and updates the overview and, for the head it currently
// shows, the head window. The check and the cleaning enter the configuration state, send their
// command and leave it again; on failure they leave it once more and give the buttons back.
struct HeadType {
  int code;
  int text;  // index into the window's type texts
};
const HeadType kHeadTypes[] = {{21, 0}, {27, 1}, {56, 2}, {22, 3}, {28, 4}, {57, 5}, {58, 6}};

}  // namespace

// Writes the identity as two groups of four upper-case hex digits and a two-digit family. The
// family depends only on bits 21 to 25 and bits 5 to 7: 0x0212ABE5 masks to 0x02000000 and 0xE0,
// which gives "0212-ABE5-58". A pair that is not in the table ends in "XX", and an identity of
// zero is shown as a dash.
QString HeadIdentityText(std::uint32_t id) {
  if (id == 0) return QStringLiteral("-");
  struct Family {
    std::uint32_t g, c;
    const char* digits;
  };
  static const Family kFamilies[] = {{0x02000000, 0x20, "56"}, {0x00000000, 0x20, "27"}, {0x01000000, 0x20, "21"},
                                     {0x02000000, 0x60, "57"}, {0x00000000, 0x60, "28"}, {0x01000000, 0x60, "22"},
                                     {0x02000000, 0xE0, "58"}};
  const std::uint32_t g = id & 0x03E00000u, c = id & 0x000000E0u;
  const char* digits = "XX";
  for (const Family& f : kFamilies) {
    if (f.g == g && f.c == c) {
      digits = f.digits;
      break;
    }
  }
  return QStringLiteral("%1-%2-%3")
      .arg(id >> 16, 4, 16, QLatin1Char('0'))
      .arg(id & 0xFFFF, 4, 16, QLatin1Char('0'))
      .toUpper()
      .arg(QLatin1String(digits));
}

void Thread_XCOM::ReadHeadInfo(int head) {
  if (head == 0) return;
  HeadNumber = head;
  QString reading;
  // This text marks a head that is still being read. It is fetched now so that the display step
  // can tell it from a real identity.
  sync([&] { reading = ui_.ItemText(kHeadWindow + QStringLiteral("HeadStateTexts"), 0); });
  if (Exchange("HEAD " + QByteArray::number(head), Timings.exchangeMs) != 0) {
    HeadTexts.fill(QStringLiteral("?"));
    HeadColors.fill(Colour::Silver);
  } else {
    const qsizetype cr = Reply.left(2048).indexOf('\r');
    if (cr >= 0) {
      const QByteArray line = Reply.left(cr);
      if (line.startsWith("Fehler")) {
        HeadTexts.fill(QStringLiteral("-"));
        HeadColors.fill(Colour::Silver);
      } else {
        std::int64_t v[5];
        // The identity may arrive as a signed or an unsigned 32-bit number: -1 and 4294967295 both
        // become FFFFFFFF. A line that fails these checks returns before any text or colour is
        // changed.
        if (ScanIntegers(line, 5, v) != 5 || v[1] < INT32_MIN || v[1] > UINT32_MAX) return;
        for (int i : {0, 2, 3, 4})
          if (v[i] < INT32_MIN || v[i] > INT32_MAX) return;
        const int type = static_cast<int>(v[0]);
        HeadTexts[1] = HeadIdentityText(static_cast<std::uint32_t>(v[1]));
        // The sum is taken in 64 bits, so three 32-bit counts cannot overflow it. Counts of 500, 2
        // and 0 give a total of 502, and only the entry holding the 2 turns red. A zero total
        // shows silver dashes, a negative one red dashes.
        const std::int64_t total = v[2] + v[3] + v[4];
        if (total > 0) {
          HeadTexts[2] = QString::number(total);
          for (int i = 0; i < 3; ++i) HeadTexts[3 + i] = QString::number(v[2 + i]);
          HeadColors[2] = HeadColors[3] = Colour::Silver;
          HeadColors[4] = v[3] != 0 ? Colour::Red : Colour::Silver;
          HeadColors[5] = v[4] != 0 ? Colour::Red : Colour::Silver;
        } else {
          for (int i = 2; i < 6; ++i) {
            HeadTexts[i] = QStringLiteral("-");
            HeadColors[i] = total == 0 ? Colour::Silver : Colour::Red;
          }
        }
        int typeText = -1;
        for (const HeadType& t : kHeadTypes)
          if (t.code == type) typeText = t.text;
        QStringList typeTexts, stateTexts;
        sync([&] {
          for (int i = 0; i < 7; ++i) typeTexts << ui_.ItemText(kHeadWindow + QStringLiteral("HeadTypeTexts"), i);
          for (int i = 0; i < 3; ++i) stateTexts << ui_.ItemText(kHeadWindow + QStringLiteral("HeadStateTexts"), i);
        });
        // The type is applied after the counts because some types overwrite them. A listed type or
        // an unlisted one keeps identity and counts, -1 keeps only the identity, and 0 and 1
        // replace all six texts.
        if (typeText >= 0) {
          HeadTexts[0] = typeTexts[typeText];
          HeadColors[0] = HeadColors[1] = Colour::Silver;
        } else if (type == 1) {
          HeadTexts.fill(stateTexts[0]);
          HeadColors.fill(Colour::Silver);
        } else if (type == 0) {
          HeadTexts.fill(QStringLiteral("-"));
          HeadTexts[0] = stateTexts[1];
          HeadColors.fill(Colour::Silver);
        } else if (type == -1) {
          HeadTexts[0] = stateTexts[2];
          HeadColors[0] = HeadColors[1] = Colour::Red;
          for (int i = 2; i < 6; ++i) {
            HeadTexts[i] = QStringLiteral("-");
            HeadColors[i] = Colour::Silver;
          }
        } else {
          HeadTexts[0] = QStringLiteral("?");
          HeadColors[0] = Colour::Red;
          HeadColors[1] = Colour::Silver;
        }
      }
    }
  }
  const auto texts = HeadTexts;
  const auto colours = HeadColors;
  // ReadHeadSetting relies on this flag to show a dash instead of a value for an absent head.
  HeadButtonsEnabled[head] = texts[0] != QLatin1String("?") && texts[0] != QLatin1String("-");
  sync([this, head, texts, colours, reading] {
    const QString n = QString::number(head);
    // The overview has one field per head, so a red entry among the six turns it red.
    bool red = false;
    for (std::uint32_t c : colours) red = red || c == Colour::Red;
    ui_.SetText(QStringLiteral("Edit_Typ%1Druckkopf50").arg(n), texts[0]);
    ui_.SetColour(QStringLiteral("Edit_Typ%1Druckkopf50").arg(n), red ? Colour::Red : Colour::Silver);
    const bool present = texts[0] != QLatin1String("?") && texts[0] != QLatin1String("-");
    for (const char* b : {"Typ", "Eiererkennung", "Ausrichtung", "Position"})
      ui_.SetEnabled(QStringLiteral("SpeedButton_%1%2Druckkopf50").arg(QLatin1String(b), n), present);
    // The head window shows one head at a time. Without this test a reading for another head would
    // overwrite it.
    if (ui_.Number(kHeadWindow + QStringLiteral("Tag")) != head) return;
    static const char* const kFields[] = {"Edit_Druckkopf50_Typ",         "Edit_Druckkopf50_ID",
                                          "Edit_Druckkopf50_DuesenTotal", "Edit_Druckkopf50_DuesenOK",
                                          "Edit_Druckkopf50_DuesenKurzschluss", "Edit_Druckkopf50_DuesenUnterbruch"};
    ui_.SetText(kHeadWindow + QLatin1String(kFields[0]), texts[0]);
    ui_.SetColour(kHeadWindow + QLatin1String(kFields[0]), colours[0]);
    // Another identity than the one shown means another head was fitted:
    // the last nozzle report belongs to the old one.
    const QString shown = ui_.Text(kHeadWindow + QLatin1String(kFields[1]));
    const auto real = [&](const QString& id) { return id != QLatin1String("?") && id != reading; };
    if (texts[1] != shown && real(texts[1]) && real(shown)) {
      ui_.SetText(kHeadWindow + QStringLiteral("Memo_Duesentest"), QString());
      ui_.SetEnabled(kHeadWindow + QStringLiteral("SpeedButton_Speichern"), false);
      ui_.SetEnabled(kHeadWindow + QStringLiteral("SpeedButton_PrintScreen"), false);
      ui_.SetTag(kHeadWindow + QStringLiteral("PageControl_Druckkopf50"), 0);
    }
    for (int i = 1; i < 6; ++i) {
      ui_.SetText(kHeadWindow + QLatin1String(kFields[i]), texts[i]);
      ui_.SetColour(kHeadWindow + QLatin1String(kFields[i]), colours[i]);
    }
  });
}

void Thread_XCOM::StartHeadCheck(int head) {
  // The buttons are given back as soon as the printer accepts the command, before the
  // configuration state is left. The failure path enables them again because it may be reached
  // before that step. When quiet() holds only the message is dropped, not the enabling.
  const bool ok = Closable([&] {
    if (!EnterConfigState(false, false)) return false;
    HeadNumber = head;
    if (!Accepted("HEADCHECK " + QByteArray::number(head), Timings.exchangeMs)) return false;
    sync([this] {
      ui_.SetEnabled(kHeadWindow + QStringLiteral("SpeedButton_InfoStart"), true);
      ui_.SetEnabled(kHeadWindow + QStringLiteral("Panel_Mitte"), true);
    });
    return LeaveConfigState();
  });
  if (ok) return;
  LeaveConfigState();
  sync([this] {
    if (!quiet())
      tell(platform::MessageKind::Error, ui_.ItemText(kHeadWindow + QStringLiteral("FailureTexts"), 0));
    ui_.SetEnabled(kHeadWindow + QStringLiteral("SpeedButton_InfoStart"), true);
    ui_.SetEnabled(kHeadWindow + QStringLiteral("Panel_Mitte"), true);
  });
}

void Thread_XCOM::CleanHead(int head, int stage) {
  auto enable = [this] {
    for (const char* b : {"SpeedButton_StartReinigungStufe1", "SpeedButton_StartReinigungStufe2",
                          "SpeedButton_StartReinigungStufe3", "Panel_Mitte"})
      ui_.SetEnabled(kHeadWindow + QLatin1String(b), true);
  };
  HeadNumber = head;
  // The nozzle results are cleared before the command goes out, so they are also zero after a
  // cleaning that failed.
  NozzlesOk = NozzlesOpen = NozzlesShort = NozzleNumber = 0;
  const bool ok = Closable([&] {
    if (!EnterConfigState(false, false)) return false;
    // Head 3 at stage 2 sends "CLEAN 3 50 FFFFFFFF 2 " with a trailing blank, and the exchange
    // gets the longer cleaning timeout.
    if (Exchange("CLEAN " + QByteArray::number(head) + " 50 FFFFFFFF " + QByteArray::number(stage) + ' ',
                 Timings.cleanMs) != 0)
      return false;
    // A refusal is no cleaning; any other message gets the printer more time.
    if (Reply.startsWith("Fehler")) return false;
    // An empty reply is followed by one wait, any other accepted reply by two.
    if (!Reply.isEmpty()) pause(Timings.cleanWaitMs);
    pause(Timings.cleanWaitMs);
    sync(enable);
    return LeaveConfigState();
  });
  if (ok) return;
  LeaveConfigState();
  sync([this, enable] {
    if (!quiet())
      tell(platform::MessageKind::Error, ui_.ItemText(kHeadWindow + QStringLiteral("FailureTexts"), 1));
    enable();
  });
}

}  // namespace service
