// Machine and operation settings: the machine type and head count, the head
// assignment, the start-up mode, the print-start trigger, the interface
// select signals, the control panel, the operator menu and the nozzle
// selection; their reads, displays, input steps and writes.
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

namespace service {

// Reads machine-wide settings into text members, shows them in the service page and presets the
// dialogs through tags, and writes back what the dialogs hold. The tables translate between the
// printer's codes and list positions, so their order has to follow the items of the matching
// dialog lists. Some reads mark a value as unknown beforehand, so that an unreadable reply
// disables its label; others keep the last value and display in that case. A write passes a
// WriteMember to RunConfigWriteTransaction, and its input step returns either the commands or an
// invalid plan.
const std::array<MachineType, 11> kMachineTypes = {{
    {0, "Rivezu50 VOR1-50", false},
    {7, "Rivezu50 VOR1-50 Daravevi AC", false},
    {10, "Rivezu50 VOR1-50 Daravevi DC", false},
    {5, "Rivezu50 QRTx-50", true},
    {3, "Rivezu50 Ferrule-50", false},
    {2, "Rivezu50 MEVx-50", true},
    {4, "Rivezu50 Scamper Rx-50", true},
    {8, "Vizoza50 1S1K", false},
    {6, "Vizoza50 1S2K", false},
    {1, "Vizoza50 2S2K", false},
    {9, "Devovuza50 1S2K", true},
}};

// The codes are not in list order, so the table has to be searched: code 5 is at position 3. A
// code that is not listed gives -1, which callers must test before indexing the table.
int MachineListIndex(int code) {
  for (size_t i = 0; i < kMachineTypes.size(); ++i)
    if (kMachineTypes[i].code == code) return static_cast<int>(i);
  return -1;
}

// Codes 4 and 5 do not occur, so from position 4 on the list index and the printer's code differ:
// position 4 stands for code 6. The index must never be sent in place of the code.
const std::array<InfeedMode, 8> kInfeedModes = {{
    {0, "Aus"},
    {1, "Positive Logik ViveZuru50"},
    {2, "Negative Logik ViveZuru50"},
    {3, "Druckkopf autonom"},
    {6, "Positive Logik Druckkopf 1"},
    {7, "Negative Logik Druckkopf 1"},
    {8, "Positive Logik ViveZuru50+Interface"},
    {9, "Negative Logik ViveZuru50+Interface"},
}};

// Code 6 gives position 4, while code 4 has no entry and gives -1.
int InfeedItemIndex(int code) {
  for (size_t i = 0; i < kInfeedModes.size(); ++i)
    if (kInfeedModes[i].code == code) return static_cast<int>(i);
  return -1;
}

namespace {

// Marks a value that was not read. The operator menu and the interface settings use "-1" for this
// instead, so their texts must not be compared with it.
const QString kUnknown = QStringLiteral("?");

QByteArray num(int v) { return QByteArray::number(v); }

// A setting value of a list with `count` items; -1 when none is chosen or
// the index lies outside the list.
int chosen(int index, int count) { return index >= 0 && index < count ? index : -1; }

// Builds a plan of one group with one command. The post command is optional and is kept apart from
// the groups.
Thread_XCOM::WritePlan single(const QByteArray& command, const QByteArray& post = QByteArray()) {
  Thread_XCOM::WritePlan p;
  p.groups = {{command}};
  p.post = post;
  return p;
}

// Input steps return this when the dialog holds no usable value.
Thread_XCOM::WritePlan invalid() {
  Thread_XCOM::WritePlan p;
  p.valid = false;
  return p;
}

}  // namespace

// ------------------------------------------------------------------ machine

void Thread_XCOM::ReadMachine() {
  if (Exchange("MASCHINE", Timings.exchangeMs) != 0) {
    MachineTypeText = HeadCountText = kUnknown;
  } else {
    int v[2];
    // Both numbers are needed. A shorter reply returns here, so the type and the head count are
    // never updated separately.
    if (!ScanInts(Reply, 2, v)) return;
    MachineTypeText = QString::number(v[0]);
    HeadCountText = QString::number(v[1]);
  }
  const QString type = MachineTypeText, heads = HeadCountText;
  sync([this, type, heads] {
    const bool known = type != kUnknown;
    for (const char* c : {"SpeedButton_GeraetTyp", "Label_Backup", "Label_Restore"})
      ui_.SetEnabled(QLatin1String(c), known);
    if (!known) {
      ui_.SetText(QStringLiteral("Edit_GeraetTyp"), kUnknown);
      ui_.SetTag(QStringLiteral("Edit_GeraetTyp"), -1);
      ui_.SetText(QStringLiteral("Edit_DruckkopfAnzahl"), kUnknown);
      ui_.SetTag(QStringLiteral("Edit_DruckkopfAnzahl"), -1);
    } else {
      // A type the printer reports but the table lacks gives index -1: the field shows a question
      // mark with tag -1, yet the type button stays enabled so that a listed type can still be
      // chosen.
      const int index = MachineListIndex(TextValue(type, -1));
      ui_.SetText(QStringLiteral("Edit_GeraetTyp"),
                  index >= 0 ? QString::fromLatin1(kMachineTypes[index].name) : kUnknown);
      ui_.SetTag(QStringLiteral("Edit_GeraetTyp"), index);
      ui_.SetEnabled(QStringLiteral("SpeedButton_DruckgeschwindigkeitTaktquelle"),
                     index >= 0 && kMachineTypes[index].speedButton);
      const int count = TextValue(heads, 1);
      ui_.SetText(QStringLiteral("Edit_DruckkopfAnzahl"), QString::number(count));
      ui_.SetTag(QStringLiteral("Edit_DruckkopfAnzahl"), count);
    }
    ui_.SetColour(QStringLiteral("Edit_GeraetTyp"), Colour::Value);
    ui_.SetColour(QStringLiteral("Edit_DruckkopfAnzahl"), Colour::Silver);
  });
}

void Thread_XCOM::WriteMachine() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceGeraet");
  m.busySteps = 7;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this] {
    const int index = chosen(ui_.ItemIndex(QStringLiteral("FormServiceGeraet.ComboBox_Typ")),
                             static_cast<int>(kMachineTypes.size()));
    // The list starts at one head, so item 0 means 1. No selection is -1 and becomes 0, which the
    // check below refuses.
    const int heads = ui_.ItemIndex(QStringLiteral("FormServiceGeraet.ComboBox_DruckkopfAnzahl")) + 1;
    // Without a chosen type or head count there is nothing to write.
    if (index < 0 || heads < 1 || heads > 8) return invalid();
    // List position 3 with two heads sends "MASCHINE 5 2": the code comes from the table, not from
    // the position.
    return single("MASCHINE " + num(kMachineTypes[index].code) + ' ' + num(heads), "RESET 0");
  };
  RunConfigWriteTransaction(m);
}

// ---------------------------------------------------------------- rule B reads

int Thread_XCOM::readOneInteger(const QByteArray& command, QString& text, bool presetUnknown, const QString& unknown) {
  // Returns 1 when a number was read, 0 when the reply held none and -1 when the exchange failed.
  // A failed exchange stores the unknown text in either case. The preset decides what remains
  // after a reply without a number: the unknown text if it is set, the previous value if it is
  // not.
  if (presetUnknown) text = unknown;
  if (Exchange(command, Timings.exchangeMs) != 0) {
    text = unknown;
    return -1;
  }
  int v = 0;
  if (!ScanInt(Reply, v)) return 0;
  text = QString::number(v);
  return 1;
}

namespace {
// Display of a group shown by a label that opens its dialog, with the
// dialog's list preset in a tag.
void showLabelGroup(ServiceUi& ui, const QString& value, const char* label, const QString& preset, int items) {
  // An unknown value only disables the label and leaves the preset tag alone. A known value
  // outside the list keeps the label enabled but sets the tag to -1: with two items, 0 and 1 are
  // kept and 2 becomes -1.
  const bool known = value != kUnknown;
  ui.SetEnabled(QLatin1String(label), known);
  if (!known) return;
  const int v = TextValue(value, -1);
  ui.SetTag(preset, v >= 0 && v < items ? v : -1);
}
}  // namespace

void Thread_XCOM::ReadStartup() {
  // The result can be ignored because the text is preset: whatever goes wrong, StartupText is then
  // unknown and the label is disabled. The assignment and nozzle selection reads work the same
  // way.
  readOneInteger("STARTUP", StartupText, true, kUnknown);
  const QString v = StartupText;
  sync([this, v] { showLabelGroup(ui_, v, "Label_Aufstarten", QStringLiteral("FormServiceAufstarten.ComboBox_Modus"), 2); });
}

void Thread_XCOM::ReadAssignment() {
  readOneInteger("ZUORDNUNG", AssignmentText, true, kUnknown);
  const QString v = AssignmentText;
  sync([this, v] { showLabelGroup(ui_, v, "Label_Zuordnung", QStringLiteral("FormServiceZuordnung.ComboBox_Modus"), 2); });
}

void Thread_XCOM::ReadNozzleSelection() {
  readOneInteger("DPI.CMD", NozzleSelectionText, true, kUnknown);
  const QString v = NozzleSelectionText;
  sync([this, v] { showLabelGroup(ui_, v, "Label_Duesenwahl", QStringLiteral("FormServiceDuesenwahl.ComboBox_Modus"), 3); });
}

void Thread_XCOM::ReadOperatorMenu() {
  const QString unknown = QStringLiteral("-1");
  readOneInteger("MMIUNIT.MENU", OperatorMenuText, true, unknown);
  const QString v = OperatorMenuText;
  sync([this, v, unknown] {
    // A mode of -1 from the printer counts as not read.
    const bool known = v != unknown;
    ui_.SetEnabled(QStringLiteral("Label_Bedienung"), known);
    // Negative modes other than -1 are raised to 0, so the dialog's tag is never negative here.
    if (known) ui_.SetTag(QStringLiteral("FormServiceBedienung"), std::max(0, TextValue(v, 0)));
  });
}

// ---------------------------------------------------------------- rule A reads

void Thread_XCOM::ReadInfeed() {
  // Only a reply without a number returns early and leaves the field untouched. After a failed
  // exchange the text is unknown, and the step below shows it and disables the button.
  if (readOneInteger("EINLAUF", InfeedText, false, kUnknown) == 0) return;
  const QString v = InfeedText;
  sync([this, v] {
    const QString edit = QStringLiteral("Edit_EinlauferkennungModus");
    const bool known = v != kUnknown;
    ui_.SetEnabled(QStringLiteral("SpeedButton_EinlauferkennungModus"), known);
    // The tag holds the list position, not the code: a reported 6 is stored as 4.
    const int index = known ? InfeedItemIndex(TextValue(v, -1)) : -1;
    // The print-start dialog's own item, so that a language file's text
    // shows here as it does in the dialog.
    ui_.SetText(edit, index >= 0 ? ui_.ItemText(QStringLiteral("FormServiceEinlauf.ComboBox_Modus"), index) : kUnknown);
    ui_.SetTag(edit, index);
    ui_.SetColour(edit, Colour::Value);
  });
}

void Thread_XCOM::ReadControlPanel() {
  if (readOneInteger("MMI", ControlPanelText, false, kUnknown) == 0) return;
  const QString v = ControlPanelText;
  sync([this, v] {
    const QString edit = QStringLiteral("Edit_BedienteilIst");
    const bool known = v != kUnknown;
    ui_.SetEnabled(QStringLiteral("SpeedButton_Bedienteil"), known);
    // The printer's number is itself the list index here, so no table is needed. A number outside
    // 0 to 3 shows a question mark with tag -1 but leaves the button enabled.
    const int type = known ? TextValue(v, -1) : -1;
    const bool inRange = type >= 0 && type <= 3;
    ui_.SetText(edit, inRange ? ui_.ItemText(QStringLiteral("FormServiceBedienteil.ComboBox_Typ"), type) : kUnknown);
    ui_.SetTag(edit, inRange ? type : -1);
    ui_.SetColour(edit, Colour::Value);
  });
}

// ------------------------------------------------------------------ interface

void Thread_XCOM::ReadInterface() {
  const QString unknown = QStringLiteral("-1");
  // Everything is preset to unread, so a mode that cannot be read leaves no codes from an earlier
  // reading behind.
  InterfaceModeText = unknown;
  InterfaceCodeTexts.fill(unknown);
  int mode = 0;
  if (Exchange("AUX.CMD", Timings.exchangeMs) == 0 && ScanInt(Reply, mode)) {
    InterfaceModeText = QString::number(mode);
    for (int i = 0; i < 16; ++i) {
      // One failed exchange discards the mode and the codes already read, which disables the label
      // instead of offering a partly read set.
      if (Exchange("AUX.PROG " + num(i), Timings.exchangeMs) != 0) {
        InterfaceModeText = unknown;
        InterfaceCodeTexts.fill(unknown);
        break;
      }
      int code = 0;
      if (ScanInt(Reply, code)) {
        InterfaceCodeTexts[i] = QString::number(code);
      } else if (i == 0) {
        break;
      }
    }
  }
  const QString m = InterfaceModeText;
  const auto codes = InterfaceCodeTexts;
  sync([this, m, codes, unknown] {
    const bool known = m != unknown;
    ui_.SetEnabled(QStringLiteral("Label_Interface"), known);
    if (!known) return;
    const int mv = TextValue(m, -1);
    // The limits agree with WriteInterface, which accepts five modes and codes from 0 to 999.
    ui_.SetTag(QStringLiteral("FormServiceInterface.ComboBox_Modus"), mv >= 0 && mv <= 4 ? mv : -1);
    // A code the printer did not report, or reported out of range, stays
    // unread (-1): the dialog opens it empty and it is not written back.
    for (int i = 0; i < 16; ++i) {
      const int c = TextValue(codes[i], -1);
      ui_.SetTag(QStringLiteral("FormServiceInterface.Edit_Code%1").arg(i), c >= 0 && c <= 999 ? c : -1);
    }
  });
}

void Thread_XCOM::WriteInterface() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceInterface");
  m.busySteps = 9;
  m.storeTimeoutMs = Timings.storeMs;
  m.input = [this] {
    const int mode = chosen(ui_.ItemIndex(QStringLiteral("FormServiceInterface.ComboBox_Modus")), 5);
    if (mode < 0) return invalid();
    WritePlan p;
    // The mode forms the first group and the codes the second. The second group exists from the
    // start because the loop appends to it, and it stays empty when every code field is empty.
    p.groups = {{"AUX.CMD " + num(mode)}, {}};
    for (int i = 0; i < 16; ++i) {
      // The code goes into the command line: only a number 0..999 may.
      const QString text = ui_.Text(QStringLiteral("FormServiceInterface.Edit_Code%1").arg(i)).trimmed();
      // An unread code left empty keeps the printer's own value.
      if (text.isEmpty()) continue;
      bool ok = false;
      const int code = text.toInt(&ok);
      // One bad entry rejects the whole plan, including codes that were already added. The plus
      // sign needs its own test because toInt reads "+5" as 5.
      if (!ok || code < 0 || code > 999 || text.startsWith(QLatin1Char('+'))) return invalid();
      p.groups[1] << "AUX.PROG " + num(i) + ' ' + num(code);
    }
    return p;
  };
  RunConfigWriteTransaction(m);
}

// ------------------------------------------------------------ the other writes

namespace {
// Fills in what the list dialogs have in common. The caller still has to set the input step before
// it starts the transaction.
Thread_XCOM::WriteMember listMember(const char* dialog, int steps, int storeMs) {
  Thread_XCOM::WriteMember m;
  m.dialog = QLatin1String(dialog);
  m.busySteps = steps;
  m.storeTimeoutMs = storeMs;
  return m;
}
}  // namespace

void Thread_XCOM::WriteInfeed() {
  WriteMember m = listMember("FormServiceEinlauf", 7, Timings.storeLongMs);
  m.input = [this] {
    const int index = chosen(ui_.ItemIndex(QStringLiteral("FormServiceEinlauf.ComboBox_Modus")),
                             static_cast<int>(kInfeedModes.size()));
    // Without a choice the trigger goes back to the main unit's positive logic.
    return single("EINLAUF " + num(index >= 0 ? kInfeedModes[index].code : 1));
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteStartup() {
  WriteMember m = listMember("FormServiceAufstarten", 7, Timings.storeMs);
  m.input = [this] {
    // The list index is sent as the value itself, so the dialog's items must stay in the order of
    // the printer's numbers. The assignment, control panel and nozzle selection writes depend on
    // the same rule.
    const int v = chosen(ui_.ItemIndex(QStringLiteral("FormServiceAufstarten.ComboBox_Modus")), 2);
    return v < 0 ? invalid() : single("STARTUP " + num(v));
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteAssignment() {
  WriteMember m = listMember("FormServiceZuordnung", 8, Timings.storeMs);
  m.input = [this] {
    const int v = chosen(ui_.ItemIndex(QStringLiteral("FormServiceZuordnung.ComboBox_Modus")), 2);
    return v < 0 ? invalid() : single("ZUORDNUNG " + num(v), "RELOAD");
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteControlPanel() {
  WriteMember m = listMember("FormServiceBedienteil", 7, Timings.storeMs);
  m.input = [this] {
    const int v = chosen(ui_.ItemIndex(QStringLiteral("FormServiceBedienteil.ComboBox_Typ")), 4);
    // The four choices match the range 0 to 3 that ReadControlPanel displays. Like the machine
    // type, this setting carries "RESET 0" as its post command.
    return v < 0 ? invalid() : single("MMI " + num(v), "RESET 0");
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteOperatorMenu() {
  WriteMember m = listMember("FormServiceBedienung", 7, Timings.storeMs);
  m.input = [this] {
    // Every variant the printer stores: the Vizoza50 types number two of the
    // dialog's choices 5 and 6 where the others use 3 and 4.
    const int mode = ui_.Number(QStringLiteral("FormServiceBedienung.ChosenMode"));
    if (mode < 0 || mode > 10) return invalid();
    return single("MMIUNIT.MENU " + num(mode));
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteNozzleSelection() {
  WriteMember m = listMember("FormServiceDuesenwahl", 8, Timings.storeMs);
  m.input = [this] {
    const int v = chosen(ui_.ItemIndex(QStringLiteral("FormServiceDuesenwahl.ComboBox_Modus")), 3);
    // The post command depends on the choice: item 1 goes with "DPI 17", items 0 and 2 with "DPI
    // 1".
    return v < 0 ? invalid() : single("DPI.CMD " + num(v), v == 1 ? "DPI 17" : "DPI 1");
  };
  RunConfigWriteTransaction(m);
}

}  // namespace service
