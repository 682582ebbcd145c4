// Unit information: the device and firmware lines of every unit, the flash
// card, the digital inputs and the supply voltages of the main unit and of
// the head units.
#include "platform/TextList.h"
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

namespace service {

namespace {

// Lines of a reply are held in at most 99 characters.
QString lineText(const QByteArray& bytes) { return platform::decodeWindows1252(bytes.left(99)); }

bool isBreak(char c) { return c == '\r' || c == '\n'; }

QString inputText(bool on) { return on ? QStringLiteral(" 1") : QStringLiteral(" 0"); }

// Compares with the exact texts of inputText, leading blank included; the " ?" of a failed
// exchange falls through to silver.
std::uint32_t inputColour(const QString& text) {
  if (text == QLatin1String(" 1")) return Colour::Lime;
  if (text == QLatin1String(" 0")) return Colour::Cream;
  return Colour::Silver;
}

// One voltage shown in a unit window, with the field for its text and the label that turns red
// outside the limits.
struct VoltageRow {
  int value;  // index into the reply's four values
  const char* field;
  const char* label;
  // Both limits still count as good. The fallback stands in for a text that is no number; in every
  // row it lies within the limits, so it raises no alarm.
  double low, high, fallback;
};
// ReadVoltages walks three rows of either table without asking for its size, so both must keep
// three entries.
const VoltageRow kMainUnitRows[] = {
    {0, "FormServiceViveZuru50.Edit_ViveZuru50_AD0", "FormServiceViveZuru50.Label_ViveZuru50_AD0", 18.5, 21.5, 20.0},
    {1, "FormServiceViveZuru50.Edit_ViveZuru50_AD1", "FormServiceViveZuru50.Label_ViveZuru50_AD1", 4.75, 5.25, 5.0},
    {2, "FormServiceViveZuru50.Edit_ViveZuru50_AD2", "FormServiceViveZuru50.Label_ViveZuru50_AD2", 18.5, 21.5, 20.0},
};
// The second of the four values has no row here, which is why rows name their value by index
// instead of by position.
const VoltageRow kHeadUnitRows[] = {
    {0, "FormServiceRedeRada50.Edit_RedeRada50_AD0", "FormServiceRedeRada50.Label_RedeRada50_AD0", 15.5, 17.0, 16.25},
    {2, "FormServiceRedeRada50.Edit_RedeRada50_AD2", "FormServiceRedeRada50.Label_RedeRada50_AD2", 0.0, 0.1, 0.0},
    {3, "FormServiceRedeRada50.Edit_RedeRada50_AD3", "FormServiceRedeRada50.Label_RedeRada50_AD3", 0.0, 3.3, 3.0},
};

}  // namespace

// Two decimals, a blank before a value below ten so that the columns line up.
QString VoltageText(double v) {
  const QString t = QString::asprintf("%.2f", v);
  return v < 10 ? QLatin1Char(' ') + t : t;
}

// Shows the first two lines of the reply as device and firmware. "?" in both means that the
// exchange failed, "-" that there was no second line.
void Thread_XCOM::ReadUnitInfo(int unit) {
  HeadNumber = unit;
  if (Exchange("INFO " + QByteArray::number(unit), Timings.exchangeMs) != 0) {
    InfoDevice = InfoFirmware = QStringLiteral("?");
  } else {
    qsizetype end = 0;
    while (end < Reply.size() && !isBreak(Reply[end])) ++end;
    // An empty reply, or one that starts with a line break, leaves the last texts in place.
    if (end == 0) return;
    // The second line starts behind the line break, whether CR LF or a
    // single CR or LF, and never past the end of the reply.
    qsizetype start = end;
    // Each test steps over one character at most, so CR LF counts as one break while an empty
    // second line stays visible as such.
    if (start < Reply.size() && Reply[start] == '\r') ++start;
    if (start < Reply.size() && Reply[start] == '\n') ++start;
    qsizetype stop = start;
    while (stop < Reply.size() && !isBreak(Reply[stop])) ++stop;
    // The first condition asks for a line break, the second for text behind it. With "ABC\r\nV1"
    // end is 3, start 5 and stop 7, so the lines are "ABC" and "V1"; "ABC\r\n" alone fails the
    // second.
    if (start > end && stop > start) {
      InfoDevice = lineText(Reply.left(end));
      InfoFirmware = lineText(Reply.mid(start, stop - start));
    } else {
      InfoDevice = InfoFirmware = QStringLiteral("-");
    }
  }
  const QString device = InfoDevice, firmware = InfoFirmware;
  sync([this, unit, device, firmware] {
    // Unit 0 has no number in its field names: "Edit_DeviceViveZuru50", but
    // "Edit_Device2RedeRada50" for unit 2.
    const QString n = unit == 0 ? QString() : QString::number(unit);
    const QString suffix = unit == 0 ? QStringLiteral("ViveZuru50") : QStringLiteral("RedeRada50");
    const QString deviceEdit = QStringLiteral("Edit_Device") + n + suffix;
    const QString firmwareEdit = QStringLiteral("Edit_Firmware") + n + suffix;
    ui_.SetText(deviceEdit, device);
    ui_.SetColour(deviceEdit, Colour::Silver);
    ui_.SetText(firmwareEdit, firmware);
    ui_.SetColour(firmwareEdit, Colour::Silver);
    ui_.SetEnabled(QStringLiteral("SpeedButton_Device") + n + suffix,
                   device != QLatin1String("?") && device != QLatin1String("-"));
  });
}

// Turns the three numbers of the reply into one text and a colour. For a head unit with a bad
// result it asks for the status too, to tell a missing card from a missing slot.
void Thread_XCOM::ReadFlashCard(int unit) {
  const QByteArray n = QByteArray::number(unit);
  if (Exchange("FLASHCARD " + n, Timings.exchangeMs) != 0) {
    FlashCardText = QStringLiteral("?");
    FlashCardColor = Colour::Silver;
  } else {
    std::int64_t v[3];
    if (ScanIntegers(Reply, 3, v) != 3) return;
    QString missing, notReady, unsupported, free;
    sync([&] {
      missing = ui_.PageText(2);
      notReady = ui_.PageText(3);
      unsupported = ui_.PageText(4);
      free = ui_.PageText(5);
    });
    // Red is assumed first; only a readable free space, or a head unit without a slot, sets it
    // back to silver.
    FlashCardColor = Colour::Red;
    // The order decides which text wins: a missing card comes before one that is not ready, and
    // both before a negative size.
    if (v[2] == 0) {
      FlashCardText = missing;
    } else if (v[0] != 0) {
      FlashCardText = notReady;
    } else if (v[1] < 0) {
      FlashCardText = unsupported;
    } else {
      // Decimal megabytes, cut and not rounded: 7999999 gives 7.
      FlashCardText = QString::number(v[1] / 1000 / 1000) + QLatin1Char(' ') + free;
      FlashCardColor = Colour::Silver;
    }
    if (unit >= 1 && FlashCardColor == Colour::Red && Exchange("STATUS " + n, Timings.exchangeMs) == 0) {
      // A head unit without a card slot reports it in bit 23 of its status.
      const QList<QByteArray> w = Words(Reply);
      std::int64_t word = 0;
      int third = 0;
      // The bit is believed only if the reply has the expected form: at least three words, the
      // first within 32 bits, the third a number. A cleared bit means no slot; otherwise the red
      // text stays.
      if (w.size() >= 3 && ScanIntegers(w[0], 1, &word) == 1 && word >= 0 && word <= 0xFFFFFFFFLL &&
          ScanInt(w[2], third) && (word & 0x800000) == 0) {
        FlashCardText = QStringLiteral("-");
        FlashCardColor = Colour::Silver;
      }
    }
  }
  const QString text = FlashCardText;
  const std::uint32_t colour = FlashCardColor;
  sync([this, unit, text, colour] {
    const QString field = unit == 0 ? QStringLiteral("FormServiceViveZuru50.Edit_FlashSpeicherkarte")
                                    : QStringLiteral("FormServiceRedeRada50.Edit_FlashSpeicherkarte");
    ui_.SetText(field, text);
    ui_.SetColour(field, colour);
  });
}

// Reads the inputs only while the main unit window is visible; a hidden window costs no exchange.
void Thread_XCOM::ReadMainUnitInputs() {
  if (!page_.MainUnitWindowVisible.load()) return;
  if (Exchange("IO 0 H", Timings.exchangeMs) != 0) {
    InputTexts.fill(QStringLiteral(" ?"));
  } else {
    std::uint32_t word = 0;
    if (!ScanHex32(Reply, word)) return;
    // Bits 19 to 22 belong to the fields X2 to X5: 0x00100000 is bit 20, so i = 1 and X3 shows "
    // 1".
    for (int i = 0; i < 4; ++i) InputTexts[i] = inputText(word & (0x00080000u << i));
  }
  const auto texts = InputTexts;
  sync([this, texts] {
    for (int i = 0; i < 4; ++i) {
      const QString field = QStringLiteral("FormServiceViveZuru50.Edit_ViveZuru50_X%1").arg(i + 2);
      ui_.SetText(field, texts[i]);
      ui_.SetColour(field, inputColour(texts[i]));
    }
  });
}

// Shows a single input, X4, taken from bit 29. It uses entry 2 of the InputTexts that
// ReadMainUnitInputs fills for its own X4, so the array holds whichever unit was read last.
void Thread_XCOM::ReadHeadUnitInputs(int unit) {
  if (!page_.HeadUnitWindowVisible.load()) return;
  HeadNumber = unit;
  if (Exchange("IO " + QByteArray::number(unit) + " H", Timings.exchangeMs) != 0) {
    InputTexts[2] = QStringLiteral(" ?");
  } else {
    std::uint32_t word = 0;
    if (!ScanHex32(Reply, word)) return;
    InputTexts[2] = inputText(word & 0x20000000u);
  }
  const QString text = InputTexts[2];
  sync([this, text] {
    const QString field = QStringLiteral("FormServiceRedeRada50.Edit_RedeRada50_X4");
    ui_.SetText(field, text);
    ui_.SetColour(field, inputColour(text));
  });
}

// Reads four voltages and shows three of them with their limits. Like the inputs, they are read
// only while the window of the unit is visible.
void Thread_XCOM::ReadVoltages(int unit) {
  const bool visible = unit == 0 ? page_.MainUnitWindowVisible.load() : page_.HeadUnitWindowVisible.load();
  if (!visible) return;
  HeadNumber = unit;
  if (Exchange("AD " + QByteArray::number(unit) + " V", Timings.exchangeMs) != 0) {
    VoltageTexts.fill(QStringLiteral("?"));
  } else {
    double v[4];
    if (ScanDoubles(Reply, 4, v) != 4) return;
    for (int i = 0; i < 4; ++i) VoltageTexts[i] = VoltageText(v[i]);
  }
  const auto texts = VoltageTexts;
  sync([this, unit, texts] {
    const VoltageRow* rows = unit == 0 ? kMainUnitRows : kHeadUnitRows;
    for (int r = 0; r < 3; ++r) {
      const VoltageRow& row = rows[r];
      const QString text = texts[row.value];
      const QString field = QLatin1String(row.field);
      // Without a value there is nothing to compare, so the label keeps the colour it had.
      if (text == QLatin1String("?") || text == QLatin1String("-")) {
        ui_.SetText(field, text);
      } else {
        ui_.SetText(field, text + QStringLiteral(" Volt"));
        bool ok = false;
        // The limits are tested against the shown text, not the measured value: 21.504 is shown as
        // 21.50 and still passes a limit of 21.5. The blank that VoltageText puts before small
        // values is trimmed first.
        double value = text.trimmed().toDouble(&ok);
        if (!ok) value = row.fallback;
        ui_.SetColour(QLatin1String(row.label),
                      value < row.low || value > row.high ? Colour::Red : Colour::ButtonFace);
      }
      ui_.SetColour(field, Colour::Silver);
    }
  });
}

}  // namespace service
