/*
 * Sets up a clock dialog with day, month and year and adds a weekday worked out from them. The
 * base gets the names, captions and limits; NumbersChanged then checks the three texts, keeps the
 * day within the month and sets valid_, which InputComplete reports.
 */
#include "app/service/Unitservicedatum.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>

TFormServiceDatum::TFormServiceDatum()
    : ServiceClockDialog("FormServiceDatum", QStringLiteral("Datum"),
                         {"GroupBox_Datum",
                          {"Edit_Tag", "Edit_Monat", "Edit_Jahr"},
                          {"UpDown_Tag", "UpDown_Monat", "UpDown_Jahr"},
                          {"Label_Tag", "Label_Monat", "Label_Jahr"},
                          {"Tag:", "Monat:", "Jahr:"},
                          {1, 1, 2000},
                          {31, 12, 2099},
                          ".",
                          "CheckBox_DatumVonPC",
                          "Datum von PC übernehmen.",
                          "Timer_DatumVonPC"}) {
  Edit_Tag = Edits[0];
  Edit_Monat = Edits[1];
  Edit_Jahr = Edits[2];
  UpDown_Tag = UpDowns[0];
  UpDown_Monat = UpDowns[1];
  UpDown_Jahr = UpDowns[2];
  CheckBox_DatumVonPC = CheckBox_VonPC;
  Timer_DatumVonPC = Timer_VonPC;
  Edit_WochenTag = new QLineEdit(QStringLiteral("Sa"), GroupBox);
  Edit_WochenTag->setObjectName(QStringLiteral("Edit_WochenTag"));
  Edit_WochenTag->setReadOnly(true);
  Edit_WochenTag->setVisible(false);
  Edit_Jahr->setFixedWidth(60);
  // Runs once the weekday field exists, so that weekday and valid_ match the start values from the
  // outset.
  NumbersChanged();
}

int TFormServiceDatum::DaysInMonth(int month, int year) {
  if (month < 1 || month > 12) return 31;
  return QDate(year, month, 1).daysInMonth();
}

QString TFormServiceDatum::WeekdayText(int day, int month, int year) {
  static const char* const kNames[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  const QDate d(year, month, day);
  // dayOfWeek runs from 1 for Monday to 7 for Sunday; 1.1.2000 gives 6, thus index 5, "Sa".
  return d.isValid() ? QLatin1String(kNames[d.dayOfWeek() - 1]) : QString();
}

std::array<int, 3> TFormServiceDatum::Fields(const QDateTime& now) const {
  const QDate d = now.date();
  return {d.day(), d.month(), d.year()};
}

void TFormServiceDatum::NumbersChanged() {
  int day = 0, month = 0, year = 0;
  const bool m = ParseNumber(Edit_Monat->text(), 1, 12, &month);
  const bool y = ParseNumber(Edit_Jahr->text(), 2000, 2099, &year);
  // With month or year unreadable the limit stays at 31, so a half-typed date does not cut the
  // day.
  const int days = m && y ? DaysInMonth(month, year) : 31;
  UpDown_Tag->Max = days;
  // The day is checked against 31, not days, so that 31 in February 2023 is still read and can
  // then become 28.
  bool d = ParseNumber(Edit_Tag->text(), 1, 31, &day);
  if (d && day > days) {
    // A day beyond a shorter month moves to its last day.
    Edit_Tag->setText(QString::number(days));
    // The weekday and valid_ are left to the next call, when the day fits.
    return;
  }
  if (Edit_WochenTag) Edit_WochenTag->setText(m && y && d ? WeekdayText(day, month, year) : QString());
  valid_ = m && y && d && Edit_WochenTag && !Edit_WochenTag->text().isEmpty();
  UpdateOkButton();
}
