// The electrical test of every nozzle of one print head, with its report in
// the print-head window.
#include "platform/MessageService.h"
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

#include <QDateTime>

namespace service {

namespace {

const QString kMemo = QStringLiteral("FormServiceDruckkopf50.Memo_Duesentest");

QString dots(const char* label, int value) { return QLatin1String(label) + QString::number(value); }

}  // namespace

// True for a nozzle that a head of type 22, 28, 57 or 58 does not have tested; other types skip
// none. The bounds are inclusive and count from 1 over both rows. Twelve single nozzles and eight
// runs of 13 make 116 skipped, so 300 of the 416 remain.
bool NozzleSkipped(int headType, int nozzle) {
  if (headType != 22 && headType != 28 && headType != 57 && headType != 58) return false;
  static const int kRanges[][2] = {{11, 11},   {14, 26},   {53, 53},   {76, 76},   {92, 104},  {118, 118},
                                   {144, 144}, {157, 169}, {180, 180}, {196, 208}, {216, 216}, {222, 234},
                                   {264, 264}, {281, 281}, {300, 312}, {329, 329}, {355, 355}, {365, 377},
                                   {385, 385}, {404, 416}};
  for (const auto& r : kRanges)
    if (nozzle >= r[0] && nozzle <= r[1]) return true;
  return false;
}

// Builds one line of the report: number, result word, current and a bar of 30 cells. A raw reading
// of 1023 stands for 3 A, so 512 gives 512 x 3 / 1023 = "1.50" and fills 15 cells.
QString NozzleReportLine(int nozzle, int result, std::uint32_t raw) {
  QString line = QString::number(nozzle);
  // One dot fewer for each further digit: number and filler together take 12 characters, which
  // keeps the result column in line up to nozzle 999.
  line += nozzle < 10 ? QStringLiteral("  .......  ") : nozzle < 100 ? QStringLiteral("  ......  ") : QStringLiteral("  .....  ");
  switch (result) {
    case 0: line += QStringLiteral("OK  ...........................  "); break;
    case 1: line += QStringLiteral("UNTERBRUCH  ...................  "); break;
    case 2: line += QStringLiteral("KURZSCHLUSS  ..................  "); break;
    // RunNozzleCheck passes -1 for a result it does not know, which ends here as a dash.
    default: line += QStringLiteral("-  ............................  "); break;
  }
  const double amperes = raw * 3.0 / 1023.0;
  line += QString::asprintf("%.2f", amperes);
  line += QStringLiteral("  ...........  |");
  // One cell per 100 mA.
  const double tenths = static_cast<double>(raw) * (1.0 / 1023.0) * 3.0 * 10.0;
  for (int m = 1; m <= 30; ++m) {
    const bool filled = tenths >= m;
    // The fifth cell, at 500 mA, has its own pair of signs, so the mark stays visible in the bar
    // whether or not the current reaches it.
    if (m == 5) line += filled ? QChar(0x00F8) : QLatin1Char(':');
    else line += filled ? QLatin1Char('o') : QChar(0x00B7);
  }
  return line + QLatin1Char('|');
}

// Walks 2 rows of 16 groups of 13 nozzles with one exchange per nozzle, writes the report as it
// goes and ends with the notices. A false from the inner block, for whatever reason, takes the
// common failure path below.
void Thread_XCOM::RunNozzleCheck(int head) {
  NozzlesOk = NozzlesOpen = NozzlesShort = NozzleNumber = 0;
  HeadNumber = head;
  QStringList notices;
  // The four texts are fetched before the test starts: 0 is the all-clear, 1 open nozzles, 2 short
  // circuits, 3 a failed test.
  sync([&] {
    for (int i = 0; i < 4; ++i) notices << ui_.ItemText(kHeadWindow + QStringLiteral("NozzleTestTexts"), i);
  });
  // The head window is disabled before the message is given, and enabled and brought to the front
  // again afterwards.
  auto notice = [this](platform::MessageKind kind, const QString& text) {
    sync([this] { ui_.SetEnabled(QStringLiteral("FormServiceDruckkopf50"), false); });
    tell(kind, text);
    sync([this] {
      ui_.SetEnabled(QStringLiteral("FormServiceDruckkopf50"), true);
      ui_.BringToFront(QStringLiteral("FormServiceDruckkopf50"));
    });
  };
  // Both ways out, failure and finished report, must come through here, or the start button and
  // the middle panel would not be enabled again.
  auto end = [this] {
    sync([this] {
      ui_.BringToFront(QStringLiteral("FormServiceDruckkopf50"));
      ui_.SetEnabled(kHeadWindow + QStringLiteral("SpeedButton_DruesentestStart"), true);
      ui_.SetEnabled(kHeadWindow + QStringLiteral("Panel_Mitte"), true);
    });
  };
  const bool ok = Closable([&] {
    // The report names the head by the type and identity the window shows.
    // A head check empties them until the poll reads the head again, and
    // this test may well come first: it reads the head itself.
    ReadHeadInfo(head);
    if (!EnterConfigState(false, false)) return false;
    sync([this] {
      ui_.AppendLine(kMemo, QStringLiteral("Duese  ...  Resultat  .....................  Strom [A]  ......  Strom [100mA]"));
      ui_.SetColour(kMemo, Colour::Yellow);
    });
    for (int row = 0; row <= 1; ++row) {
      for (int group = 1; group <= 16; ++group) {
        // NozzleNumber still holds the nozzles already passed, always a multiple of 13 here. At 13
        // the label number is 26 / 13 = 2; at 208, the start of the second row, it is 17 - 16 = 1.
        const int number = (NozzleNumber + 13) / 13 - (row == 1 ? 16 : 0);
        const QString label = QStringLiteral("[%1%2]").arg(row == 0 ? QLatin1Char('A') : QLatin1Char('B')).arg(number);
        sync([this, label] {
          ui_.AppendLine(kMemo, QString());
          ui_.AppendLine(kMemo, label);
        });
        for (int nozzle = 1; nozzle <= 13; ++nozzle) {
          // Asked before every nozzle, so a request to stop waits for one nozzle at most and not
          // for the whole grid.
          if (Terminated()) return false;
          const QByteArray command = "DUESENCHECK " + QByteArray::number(head) + ' ' + QByteArray::number(row) + ' ' +
                                     QByteArray::number(group) + ' ' + QByteArray::number(nozzle);
          if (Exchange(command, Timings.nozzleMs) != 0) return false;
          // Only the text before the first CR is looked at; without a CR the whole reply counts.
          const QByteArray reply = Reply.left(Reply.indexOf('\r') < 0 ? Reply.size() : Reply.indexOf('\r'));
          if (reply.startsWith("Fehler")) return false;
          std::int64_t v[3];
          // The reading is cast to 32 bits further down, so a value outside that range ends the
          // test here.
          if (ScanIntegers(reply, 3, v) != 3 || v[1] < 0 || v[1] > 0xFFFFFFFFLL) return false;
          // Counted before the skip test, so the number stays the position in the grid: row 1,
          // group 2, nozzle 3 is 208 + 13 + 3 = 224.
          ++NozzleNumber;
          // The head type comes with each reply, so a skipped nozzle has been exchanged too; it
          // just gets no count, no line and no pause.
          if (NozzleSkipped(static_cast<int>(v[0]), NozzleNumber)) continue;
          if (v[2] == 0) ++NozzlesOk;
          if (v[2] == 1) ++NozzlesOpen;
          if (v[2] == 2) ++NozzlesShort;
          // A result outside 0 to 2 gets a line with a dash but raises none of the three counts.
          const QString line = NozzleReportLine(NozzleNumber, v[2] >= 0 && v[2] <= 2 ? static_cast<int>(v[2]) : -1,
                                                static_cast<std::uint32_t>(v[1]));
          sync([this, line] { ui_.AppendLine(kMemo, line); });
          pause(Timings.nozzlePauseMs);
        }
      }
    }
    // From here on NozzleNumber is no longer a grid position but the number of nozzles with a
    // known result.
    NozzleNumber = NozzlesOk + NozzlesOpen + NozzlesShort;
    const QDateTime now = QDateTime::currentDateTime();
    sync([&] {
      ui_.AppendLine(kMemo, QString());
      ui_.AppendLine(kMemo, dots("DUESEN  ............  ", NozzleNumber));
      ui_.AppendLine(kMemo, dots("OK  ................  ", NozzlesOk));
      ui_.AppendLine(kMemo, dots("UNTERBRUECHE  ......  ", NozzlesOpen));
      ui_.AppendLine(kMemo, dots("KURZSCHLUESSE  .....  ", NozzlesShort));
      ui_.AppendLine(kMemo, QString());
      ui_.AppendLine(kMemo, QStringLiteral("TYP  ...............  ") + ui_.Text(kHeadWindow + QStringLiteral("Edit_Druckkopf50_Typ")));
      ui_.AppendLine(kMemo, QStringLiteral("ID  ................  ") + ui_.Text(kHeadWindow + QStringLiteral("Edit_Druckkopf50_ID")));
      ui_.AppendLine(kMemo, QString());
      ui_.AppendLine(kMemo, QStringLiteral("DATUM  .............  ") + now.toString(QStringLiteral("dd.MM.yyyy")));
      ui_.AppendLine(kMemo, QStringLiteral("ZEIT  ..............  ") + now.toString(QStringLiteral("hh:mm:ss")));
      ui_.SetColour(kMemo, Colour::Silver);
    });
    // A failure to leave the configuration state fails the whole test, even though the report is
    // already complete in the memo.
    return LeaveConfigState();
  });
  if (!ok) {
    // Reached from every failure, including one after the state was entered, so the head is not
    // left in it without an attempt to leave.
    LeaveConfigState();
    // quiet() holds back only the message; the window is restored by end() in either case.
    if (!quiet()) notice(platform::MessageKind::Error, notices[3]);
    end();
    return;
  }
  // The all-clear is for a head whose whole grid of 416 nozzles is good: a
  // three-colour head is tested at only 300 of them and gets no all-clear,
  // only the fault notices.
  if (NozzlesOk == 416) notice(platform::MessageKind::Information, notices[0]);
  // Open and shorted nozzles are told separately, so a head with both faults brings two notices.
  if (NozzlesOpen > 0) notice(platform::MessageKind::Error, notices[1]);
  if (NozzlesShort > 0) notice(platform::MessageKind::Error, notices[2]);
  end();
}

}  // namespace service
