// Print quality: the nozzle rows in use (vertical resolution and ink use)
// and the horizontal resolution, with its write.
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

namespace service {

namespace {

// Bit 0 is R1 and bit 3 is R4: mask 5 gives "R1 + R3", and mask 0 gives "-".
QString rowText(int mask) {
  QStringList rows;
  for (int r = 0; r < 4; ++r)
    if (mask & (1 << r)) rows << QStringLiteral("R%1").arg(r + 1);
  return rows.isEmpty() ? QStringLiteral("-") : rows.join(QStringLiteral(" + "));
}

}  // namespace

// Turns a row mask into its text and the number of rows in it. A mask outside 0 to 15 returns
// false and leaves both outputs as they were.
bool RowSetOfMask(int mask, QString& rows, int& count) {
  if (mask < 0 || mask > 15) return false;
  rows = rowText(mask);
  count = 0;
  for (int r = 0; r < 4; ++r) count += (mask >> r) & 1;
  return true;
}

// Looks up the mask for a code and leaves the rest to RowSetOfMask. Code 8 is mask 2 | 4, so "R2 +
// R3" with a count of 2. Codes 16 to 20 repeat sets that lower codes already name, so a code
// cannot be recovered from its mask.
bool RowSetOfCode(int code, QString& rows, int& count) {
  // Row sets by code, as row masks (R1 = bit 0).
  static const int kMasks[21] = {0,      1,      2,      4,      8,      1 | 2,      1 | 4,
                                 1 | 8,  2 | 4,  2 | 8,  4 | 8,  1 | 2 | 4,  1 | 2 | 8,  1 | 4 | 8,
                                 2 | 4 | 8, 15, 0,   1,      1 | 2,  1 | 2 | 4,  15};
  if (code < 0 || code > 20) return false;
  return RowSetOfMask(kMasks[code], rows, count);
}

// Scales the ink use of the rows by the horizontal resolution: a quarter at 300, half at 600, all
// of it at 1200. "50 %" at 600 thus becomes "25 %". The base must match one of the five texts
// exactly, blank included; any other base comes back unchanged, whatever the resolution.
QString ScaledInkUse(const QString& base, const QString& horizontal) {
  static const char* const kBase[] = {"0 %", "25 %", "50 %", "75 %", "100 %"};
  static const char* const kScaled[3][5] = {{"0 %", "6.25 %", "12.5 %", "18.75 %", "25 %"},
                                            {"0 %", "12.5 %", "25 %", "37.5 %", "50 %"},
                                            {"0 %", "25 %", "50 %", "75 %", "100 %"}};
  int row = -1;
  for (int i = 0; i < 5; ++i)
    if (base == QLatin1String(kBase[i])) row = i;
  if (row < 0) return base;
  if (horizontal == QLatin1String("300")) return QLatin1String(kScaled[0][row]);
  if (horizontal == QLatin1String("600")) return QLatin1String(kScaled[1][row]);
  if (horizontal == QLatin1String("1200")) return QLatin1String(kScaled[2][row]);
  // An unknown resolution makes the ink use unknown as well, so its sign is passed on.
  if (horizontal == QLatin1String("?") || horizontal == QLatin1String("-")) return horizontal;
  return QStringLiteral(" ");
}

// Asks for the horizontal resolution and shows it. ReadDropPattern scales the ink use with the
// HorizontalDpiText set here, so this has to run first for the two to agree.
void Thread_XCOM::ReadHorizontalDpi() {
  if (Exchange("DPIX", Timings.exchangeMs) != 0) {
    HorizontalDpiText = QStringLiteral("?");
  } else {
    int v = 0;
    // A reply without a number changes neither the kept text nor the window; only a failed
    // exchange shows "?".
    if (!ScanInt(Reply, v)) return;
    HorizontalDpiText = QString::number(v);
  }
  const QString t = HorizontalDpiText;
  sync([this, t] {
    const QString field = QStringLiteral("Edit_DruckqualitaetHorizontal");
    const bool known = t != QLatin1String("?");
    ui_.SetEnabled(QStringLiteral("SpeedButton_DruckqualitaetHorizontal"), known);
    ui_.SetEnabled(QStringLiteral("SpeedButton_DruckqualitaetInfo"), known);
    if (!known) {
      ui_.SetText(field, QStringLiteral("?"));
      ui_.SetTag(field, -1);
    } else {
      const int v = t.toInt();
      ui_.SetText(field, v == 600 ? QStringLiteral("600 DPI") : v == 1200 ? QStringLiteral("1200 DPI") : QStringLiteral("300 DPI"));
      // The tag uses the same numbering as the choice in WriteHorizontalDpi: 0 for 300, 1 for 600,
      // 2 for 1200. An unknown resolution has -1.
      ui_.SetTag(field, v == 600 ? 1 : v == 1200 ? 2 : 0);
    }
    ui_.SetColour(field, Colour::Value);
  });
}

// Reads the rows in use and derives vertical resolution and ink use from their number. A failed
// exchange sets all three texts to "?"; a reply that cannot be used leaves texts and window alone.
void Thread_XCOM::ReadDropPattern() {
  if (Exchange("DPI", Timings.exchangeMs) != 0) {
    InkUseText = NozzleRowsText = VerticalDpiText = QStringLiteral("?");
  } else {
    QString rows;
    int count = 0;
    int v[2];
    // With two numbers in the reply the second is a row set code; a single number is the row mask
    // itself.
    if (ScanInts(Reply, 2, v)) {
      if (!RowSetOfCode(v[1], rows, count)) return;
    } else if (ScanInt(Reply, v[0])) {
      if (!RowSetOfMask(v[0], rows, count)) return;
    } else {
      return;
    }
    NozzleRowsText = rows;
    // Each row adds 300 DPI and 25 %. Two rows give "600 DPI" and a base of "50 %", which a
    // horizontal resolution of 600 turns into "25 %".
    VerticalDpiText = QStringLiteral("%1 DPI").arg(count * 300);
    InkUseText = ScaledInkUse(QStringLiteral("%1 %").arg(count * 25), HorizontalDpiText);
  }
  const QString rows = NozzleRowsText, vertical = VerticalDpiText, ink = InkUseText;
  sync([this, rows, vertical, ink] {
    ui_.ShowDropPattern(ui_.Text(QStringLiteral("Edit_DruckqualitaetHorizontal")), rows);
    // The three texts become "?" together, so testing the vertical one is enough.
    const bool known = vertical != QLatin1String("?");
    ui_.SetEnabled(QStringLiteral("SpeedButton_DruckqualitaetInfo"), known);
    const QString caption = known ? ui_.PageText(1) + QStringLiteral(" (") + ink + QLatin1Char(')') : ui_.PageText(1);
    ui_.SetText(QStringLiteral("GroupBox_Druckqualitaet"), caption);
    ui_.SetText(QStringLiteral("Edit_DruckqualitaetVertikal"), vertical);
    ui_.SetText(QStringLiteral("FormServiceDruckqualitaetInfo"), caption);
    ui_.SetText(QStringLiteral("FormServiceDruckqualitaetInfo.Edit_DruckqualitaetReihen"), rows);
    ui_.SetText(QStringLiteral("FormServiceDruckqualitaetInfo.Edit_DruckqualitaetProzent"), ink);
    for (const char* f : {"Edit_DruckqualitaetVertikal", "FormServiceDruckqualitaetInfo.Edit_DruckqualitaetReihen",
                          "FormServiceDruckqualitaetInfo.Edit_DruckqualitaetProzent"})
      ui_.SetColour(QLatin1String(f), Colour::Silver);
  });
}

// Describes the write of the chosen resolution and hands it to the common write transaction; the
// input function turns the choice in the dialog into the command.
void Thread_XCOM::WriteHorizontalDpi() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceDruckqualitaetHorizontal");
  m.busySteps = 7;
  m.refusal = false;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this] {
    WritePlan p;
    const int index = ui_.ItemIndex(QStringLiteral("FormServiceDruckqualitaetHorizontal.ComboBox_HorizontalDPI"));
    // Without a choice there is nothing to write.
    if (index < 0) {
      p.valid = false;
      return p;
    }
    // Index 0 and any index above 2 mean 300. The setting is kept as bare digits because it goes
    // into the command as it stands, such as "DPIX 600".
    HorizontalDpiSetting = index == 1 ? QStringLiteral("600") : index == 2 ? QStringLiteral("1200") : QStringLiteral("300");
    p.groups = {{"DPIX " + HorizontalDpiSetting.toLatin1()}};
    return p;
  };
  RunConfigWriteTransaction(m);
}

}  // namespace service
