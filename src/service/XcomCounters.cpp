// The print and drop counters: the service page's print number, the counts
// per head in the counter window, and their reset under the master code.
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "service/ReplyScan.h"
#include "service/Thread_XCOM.h"

namespace service {

namespace {

// Reads the print and drop counts from the printer, shows them as texts and resets both counters
// once the master code has been checked. Each read stores its result in members first and then
// hands a copy to a sync step that fills the fields. A failed exchange shows question marks, while
// a reply with too few numbers leaves the displayed counts as they were.
const QString kCounterWindow = QStringLiteral("FormServiceCounter");

// Reads the counts of a "COUNTER" style reply into the nine texts; false
// when the reply holds fewer than two numbers.
bool countTexts(const QByteArray& reply, std::array<QString, 9>& texts, std::int64_t* values) {
  // The first number of the reply gets no text: the total comes from v[1] and head h from v[h +
  // 1]. With four numbers read, heads 1 and 2 get v[2] and v[3], and heads 3 to 8 show a dash. The
  // values keep the reply's own positions, so the caller's array needs room for ten.
  std::int64_t v[10];
  const int k = ScanIntegers(reply, 10, v);
  if (k < 2) return false;
  texts[0] = GroupedNumber(v[1]);
  for (int h = 1; h <= 8; ++h) texts[h] = h + 2 <= k ? GroupedNumber(v[h + 1]) : QStringLiteral("-");
  if (values)
    for (int i = 0; i < k; ++i) values[i] = v[i];
  return true;
}

// Index 0 names the total field, 1 to 8 the heads: "Tropfen" with 3 gives
// FormServiceCounter.Edit_ZaehlerstandTropfen3.
QString countField(const char* kind, int i) {
  return kCounterWindow + QStringLiteral(".Edit_Zaehlerstand") + QLatin1String(kind) +
         (i == 0 ? QStringLiteral("Total") : QString::number(i));
}

}  // namespace

void Thread_XCOM::ReadPrintTotal() {
  if (Exchange("COUNTER 0", Timings.exchangeMs) != 0) {
    PrintTotalText = QStringLiteral("?");
  } else {
    std::int64_t v[2];
    if (ScanIntegers(Reply, 2, v) < 2) return;
    PrintTotalText = GroupedNumber(v[1]);
  }
  const QString t = PrintTotalText;
  sync([this, t] {
    ui_.SetEnabled(QStringLiteral("SpeedButton_ZaehlerStand"), t != QLatin1String("?"));
    ui_.SetText(QStringLiteral("Edit_ZaehlerStand"), t);
    ui_.SetColour(QStringLiteral("Edit_ZaehlerStand"), Colour::Value);
  });
}

void Thread_XCOM::ReadPrintCounters() {
  if (Exchange("COUNTER", Timings.exchangeMs) != 0) {
    CounterTexts.fill(QStringLiteral("?"));
  } else if (!countTexts(Reply, CounterTexts, nullptr)) {
    return;
  }
  const auto texts = CounterTexts;
  sync([this, texts] {
    for (int i = 0; i < 9; ++i) {
      ui_.SetText(countField("Drucktext", i), texts[i]);
      ui_.SetColour(countField("Drucktext", i), Colour::Silver);
    }
  });
}

void Thread_XCOM::ReadDropCounters() {
  DropCounterValues.fill(0);
  if (Exchange("COUNTER.DROP", Timings.exchangeMs) != 0) {
    DropCounterTexts.fill(QStringLiteral("?"));
  } else if (!countTexts(Reply, DropCounterTexts, DropCounterValues.data())) {
    DropCounterValues.fill(0);
    return;
  }
  const auto texts = DropCounterTexts;
  const auto values = DropCounterValues;
  sync([this, texts, values] {
    for (int i = 0; i < 9; ++i) {
      ui_.SetText(countField("Tropfen", i), texts[i]);
      // The values sit one place further on than the texts, so field i is judged by values[i + 1].
      ui_.SetColour(countField("Tropfen", i), values[i + 1] < 0 ? Colour::Red : Colour::Silver);
    }
  });
}

void Thread_XCOM::ResetCounters() {
  QString code;
  sync([&] { code = ui_.Text(kCounterWindow + QStringLiteral(".Edit_Passwort")); });
  auto failure = [this] {
    sync([this] {
      tell(platform::MessageKind::Error, ui_.MessageText(kCounterWindow, DialogText::TransferFailed));
      ui_.BringToFront(kCounterWindow);
    });
  };
  // The stored code is consulted only when the input is exactly ten characters from 0 to 9.
  bool digits = code.size() == 10;
  for (QChar c : code) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (!digits || !platform::Settings::instance().checkSecret(platform::SettingKey::MasterCode, code)) {
    // Nothing was sent: a mistyped code must not stop a printing printer.
    failure();
    return;
  }
  // The chain stops at the first step that fails. Whichever it was, LeaveConfigState is called
  // once more below before the failure is reported.
  const bool ok = EnterConfigState(false, false) && Accepted("COUNTER 0 0", Timings.exchangeMs) &&
                  Accepted("COUNTER.DROP 0 0", Timings.exchangeMs) && LeaveConfigState();
  if (ok) return;
  LeaveConfigState();
  if (!quiet()) failure();
}

}  // namespace service
