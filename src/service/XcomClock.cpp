// The printer's clock: the time and date readers of the poll cycle and the
// two writes that set them from the time and date dialogs.
#include "platform/MessageService.h"
#include "platform/TextList.h"
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

#include <QDate>
#include <QTime>

namespace service {

namespace {

// A printer word is held in at most 99 characters.
QString wordText(const QByteArray& word) { return platform::decodeWindows1252(word.left(99)); }

// A dialog field that goes into a command: one or two digits within range.
bool field(const QString& text, int low, int high) {
  // At most two characters, so toInt cannot overflow. An empty field is refused here, because the
  // digit loop below would let it through.
  if (text.isEmpty() || text.size() > 2) return false;
  // Plain digits only: toInt alone would also take a sign, as in "+5".
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  const int v = text.toInt();
  return v >= low && v <= high;
}

// In the order of QDate::dayOfWeek, which counts from 1 for Monday to 7 for Sunday, so the index
// is that number less one. WriteDate also checks the typed weekday against this list, so a new
// order or spelling changes both.
const char* const kWeekdays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// The "?" of a failed exchange is still shown, but it disables the button beside the field.
void showClock(ServiceUi& ui, const char* button, const char* edit, const QString& text) {
  ui.SetEnabled(QLatin1String(button), text != QLatin1String("?"));
  ui.SetText(QLatin1String(edit), text);
  ui.SetColour(QLatin1String(edit), Colour::Value);
}

}  // namespace

// A failed exchange turns the text into "?". A "Fehler" answer or one without words returns early
// instead, so both TimeText and the display keep their former value.
void Thread_XCOM::ReadTime() {
  if (Exchange("TIME", Timings.exchangeMs) != 0) {
    TimeText = QStringLiteral("?");
  } else {
    if (Reply.startsWith("Fehler")) return;
    const QList<QByteArray> w = Words(Reply);
    if (w.isEmpty()) return;
    TimeText = wordText(w[0]);
  }
  // The closure shows its own copy, not whatever the member holds when it runs.
  const QString t = TimeText;
  sync([this, t] { showClock(ui_, "SpeedButton_Zeit", "Edit_Zeit", t); });
}

void Thread_XCOM::ReadDate() {
  if (Exchange("DATE", Timings.exchangeMs) != 0) {
    DateText = QStringLiteral("?");
  } else {
    if (Reply.startsWith("Fehler")) return;
    const QList<QByteArray> w = Words(Reply);
    // The answer must hold both the date and the weekday. With only one word nothing changes, so a
    // half-read date never replaces a complete one.
    if (w.size() < 2) return;
    DateText = wordText(w[0]) + QLatin1Char(' ') + wordText(w[1]);
  }
  const QString t = DateText;
  sync([this, t] { showClock(ui_, "SpeedButton_Datum", "Edit_Datum", t); });
}

void Thread_XCOM::WriteTime() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceZeit");
  m.busySteps = 6;
  m.refusal = false;
  m.clockStates = true;
  m.input = [this] {
    WritePlan p;
    if (ui_.Checked(QStringLiteral("FormServiceZeit.CheckBox_ZeitVonPC"))) {
      // The PC's clock as it is now, not as the dialog showed it at OK:
      // the wait for the printer would put the printer behind.
      TimeText = ui_.Now().time().toString(QStringLiteral("hh:mm:ss"));
    } else {
      const QString h = ui_.Text(QStringLiteral("FormServiceZeit.Edit_Stunden")).trimmed();
      const QString mi = ui_.Text(QStringLiteral("FormServiceZeit.Edit_Minuten")).trimmed();
      const QString s = ui_.Text(QStringLiteral("FormServiceZeit.Edit_Sekunden")).trimmed();
      // TimeText is set only after all three fields have passed, so a refused entry leaves the
      // last known time in place.
      if (!field(h, 0, 23) || !field(mi, 0, 59) || !field(s, 0, 59)) {
        p.valid = false;
        return p;
      }
      // The digits go out as typed, without padding: 7, 5 and 0 give "TIME 7:5:0", where the PC's
      // clock would give "TIME 07:05:00".
      TimeText = h + QLatin1Char(':') + mi + QLatin1Char(':') + s;
    }
    p.groups = {{"TIME " + TimeText.toLatin1()}};
    return p;
  };
  m.failureStep = [this] {
    tell(platform::MessageKind::Error,
                          ui_.MessageText(QStringLiteral("FormServiceZeit"), DialogText::TransferFailed));
  };
  RunConfigWriteTransaction(m);
}

void Thread_XCOM::WriteDate() {
  WriteMember m;
  m.dialog = QStringLiteral("FormServiceDatum");
  m.busySteps = 6;
  m.refusal = false;
  m.clockStates = true;
  m.input = [this] {
    WritePlan p;
    if (ui_.Checked(QStringLiteral("FormServiceDatum.CheckBox_DatumVonPC"))) {
      const QDate d = ui_.Now().date();
      // The year is sent as its distance from 2000, with no leading zero added: 5 March 2024
      // becomes "05.03.24 Di". The weekday comes from the same QDate as the rest, so the two agree
      // even around midnight.
      DateText = d.toString(QStringLiteral("dd.MM.")) + QString::number(d.year() - 2000) + QLatin1Char(' ') +
                 QLatin1String(kWeekdays[d.dayOfWeek() - 1]);
    } else {
      const QString day = ui_.Text(QStringLiteral("FormServiceDatum.Edit_Tag")).trimmed();
      const QString month = ui_.Text(QStringLiteral("FormServiceDatum.Edit_Monat")).trimmed();
      const QString yearText = ui_.Text(QStringLiteral("FormServiceDatum.Edit_Jahr")).trimmed();
      const QString weekday = ui_.Text(QStringLiteral("FormServiceDatum.Edit_WochenTag")).trimmed();
      bool ok = false;
      const int year = yearText.toInt(&ok);
      bool knownDay = false;
      for (const char* w : kWeekdays) knownDay = knownDay || weekday == QLatin1String(w);
      // The year is typed in full, 2000 to 2099, so that the subtraction below gives 0 to 99. The
      // weekday must equal one of the seven abbreviations exactly, upper and lower case included.
      // DateText is untouched when anything is refused.
      if (!ok || year < 2000 || year > 2099 || !field(day, 1, 31) || !field(month, 1, 12) || !knownDay) {
        p.valid = false;
        return p;
      }
      // Day and month stay as typed: 5, 3, 2024 and "Di" give "5.3.24 Di". This is the layout
      // ReadDate builds too, two words with one blank between them.
      DateText = day + QLatin1Char('.') + month + QLatin1Char('.') + QString::number(year - 2000) + QLatin1Char(' ') +
                 weekday;
    }
    p.groups = {{"DATE " + DateText.toLatin1()}};
    return p;
  };
  m.failureStep = [this] {
    tell(platform::MessageKind::Error,
                          ui_.MessageText(QStringLiteral("FormServiceDatum"), DialogText::TransferFailed));
  };
  RunConfigWriteTransaction(m);
}

}  // namespace service
