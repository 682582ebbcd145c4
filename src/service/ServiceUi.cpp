/*
 * Holds the German default texts and lists of the service windows, the merging of input snapshots,
 * and a store that keeps what would be shown or entered in maps. Display steps and input setters
 * write the same Control entries by name, and the getters read them back as copies. One mutex
 * guards all of the store's state, and each method that touches it takes the lock for its whole
 * body. That mutex is not recursive, so a method holding it must not call another locking method;
 * the Default functions are free functions without a lock and may be called under it.
 */
#include "service/ServiceUi.h"

#include "service/Thread_XCOM.h"

namespace service {

// Merges each kind of value separately: a name present in both takes the other's value, and a name
// held only here stays. With A=1, B=2 here and B=5 there, the result is A=1, B=5.
void ServiceValues::Merge(const ServiceValues& other) {
  for (auto it = other.items_.cbegin(); it != other.items_.cend(); ++it) items_[it.key()] = it.value();
  for (auto it = other.texts_.cbegin(); it != other.texts_.cend(); ++it) texts_[it.key()] = it.value();
  for (auto it = other.checks_.cbegin(); it != other.checks_.cend(); ++it) checks_[it.key()] = it.value();
  for (auto it = other.numbers_.cbegin(); it != other.numbers_.cend(); ++it) numbers_[it.key()] = it.value();
}

QString DefaultRefusalText(const QString& dialog) {
  const QString head = QStringLiteral("Einstellung wird vom Drucker nicht unterstützt.\n\n");
  if (dialog == QLatin1String("FormServiceProgramme"))
    return head + QStringLiteral("Falsche Wahl oder Update der Firmware notwendig.");
  return head + QStringLiteral("Falsche Wahl oder neue Firmware auf dem Drucker installieren.");
}

QString DefaultTransferFailedText() {
  return QStringLiteral("Einstellung konnte nicht auf den Drucker übertragen werden.");
}

// Indexes without an entry, such as 0 or 6 to 10, give a null string.
QString DefaultPageText(int index) {
  switch (index) {
    case 1: return QStringLiteral("Druckqualität");
    case 2: return QStringLiteral("Nicht vorhanden");
    case 3: return QStringLiteral("Nicht bereit");
    case 4: return QStringLiteral("Kartentyp wird nicht unterstützt");
    case 5: return QStringLiteral("MB frei");
    case 11: return QStringLiteral("Ziel für die Sicherung der Druckereinstellungen auswählen");
    case 12: return QStringLiteral("Die Sicherung der Druckereinstellungen wurde erfolgreich durchgeführt.");
    case 13: return QStringLiteral("Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden.");
    case 14: return QStringLiteral("Quelle für das Herstellen der Druckereinstellungen auswählen");
    case 15: return QStringLiteral("Die Druckereinstellungen wurde erfolgreich hergestellt.");
    case 16: return QStringLiteral("Die Druckereinstellungen konnten nicht hergestellt werden.");
    default: return QString();
  }
}

// The position in each list is the index that ItemText looks up, so reordering entries changes the
// text shown for an index. An unknown name gives an empty list, from which ItemText then returns
// an empty string.
QStringList DefaultItems(const QString& control) {
  if (control == QLatin1String("FormServiceBedienteil.ComboBox_Typ"))
    return {QStringLiteral("Kein"), QStringLiteral("Schalter"), QStringLiteral("MMIUnit"),
            QStringLiteral("MMIUnit+Buzzer")};
  if (control == QLatin1String("FormServiceEiererkennung.ComboBox_Modus"))
    return {QStringLiteral("Aus"), QStringLiteral("Positive Logik"), QStringLiteral("Negative Logik")};
  if (control == QLatin1String("FormServiceDruckkopf50.HeadTypeTexts"))
    return {QStringLiteral("1 Farbe (Typ 21)"),  QStringLiteral("1 Farbe (Typ 27)"),  QStringLiteral("1 Farbe (Typ 56)"),
            QStringLiteral("3 Farben (Typ 22)"), QStringLiteral("3 Farben (Typ 28)"), QStringLiteral("3 Farben (Typ 57)"),
            QStringLiteral("3 Farben (Typ 58)")};
  if (control == QLatin1String("FormServiceDruckkopf50.HeadStateTexts"))
    return {QStringLiteral("LESEN"), QStringLiteral("NICHT VORHANDEN"), QStringLiteral("DEFEKT")};
  if (control == QLatin1String("FormServiceDruckkopf50.FailureTexts"))
    return {QStringLiteral("Info konnte nicht vom Drucker gelesen werden."),
            QStringLiteral("Düsenreinigung konnte nicht durchgeführt werden.")};
  if (control == QLatin1String("FormServiceDruckkopf50.NozzleTestTexts"))
    return {QStringLiteral("Keine elektrischen Probleme festgestellt."),
            QStringLiteral("Elektrische Unterbrüche oder Kontaktprobleme festgestellt."),
            QStringLiteral("Elektrische Kurzschlüsse festgestellt."),
            QStringLiteral("Düsentest konnte nicht durchgeführt werden.")};
  if (control == QLatin1String("FormServiceEinlauf.ComboBox_Modus")) {
    QStringList items;
    // The items follow the order of kInfeedModes, so a list index is also the index into that
    // table.
    for (const InfeedMode& m : kInfeedModes) items << QString::fromUtf8(m.text);
    return items;
  }
  if (control == QLatin1String("FormServiceGeschwindigkeit.ComboBox_Taktquelle"))
    return {QStringLiteral("Intern"), QStringLiteral("Extern CPL [+]"), QStringLiteral("Extern CPL [-]"),
            QStringLiteral("Extern TTL [+]"), QStringLiteral("Extern TTL [-]")};
  return {};
}

void ServiceUiStore::SetText(const QString& control, const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  Control& c = controls_[control];
  c.text = text;
  // A text that is not empty leaves lines appended earlier in place.
  if (text.isEmpty()) c.lines.clear();
  // The has flags tell a value that was shown from a default that merely looks the same; a tag of
  // -1, for example, may be either.
  c.hasText = true;
  ++updates_;
}

void ServiceUiStore::SetTag(const QString& control, int tag) {
  std::lock_guard<std::mutex> lock(mutex_);
  Control& c = controls_[control];
  c.tag = tag;
  c.hasTag = true;
  ++updates_;
}

void ServiceUiStore::SetColour(const QString& control, std::uint32_t colour) {
  std::lock_guard<std::mutex> lock(mutex_);
  Control& c = controls_[control];
  c.colour = colour;
  c.hasColour = true;
  ++updates_;
}

void ServiceUiStore::SetEnabled(const QString& control, bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  Control& c = controls_[control];
  c.enabled = enabled;
  c.hasEnabled = true;
  ++updates_;
}

int ServiceUiStore::ItemIndex(const QString& control) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // value() hands back a default Control for an unknown name, here -1, and adds no entry. Reading
  // with operator[] would make the name turn up in names() and has().
  return controls_.value(control).itemIndex;
}

QString ServiceUiStore::Text(const QString& control) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controls_.value(control).text;
}

void ServiceUiStore::AppendLine(const QString& memo, const QString& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  controls_[memo].lines << line;
  ++updates_;
}

// Keeps each call in order, repeats included. updates_ does not move, so waiting on updates() does
// not notice this step.
void ServiceUiStore::BringToFront(const QString& window) {
  std::lock_guard<std::mutex> lock(mutex_);
  fronts_ << window;
}

void ServiceUiStore::ShowDropPattern(const QString& resolution, const QString& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both texts go into one entry, for example "600 DPI|R1 + R3".
  patterns_ << resolution + QLatin1Char('|') + rows;
}

QStringList ServiceUiStore::dropPatterns() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return patterns_;
}

QStringList ServiceUiStore::names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The names come from a hash, so their order is not defined; sort them before comparing with a
  // fixed list.
  return controls_.keys();
}

QStringList ServiceUiStore::fronts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fronts_;
}

QString ServiceUiStore::ItemText(const QString& control, int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A list set through SetItems replaces the defaults entirely, even when it is empty.
  const QStringList items = items_.contains(control) ? items_.value(control) : DefaultItems(control);
  // An index outside the list, including the -1 of no choice, gives an empty string.
  return items.value(index);
}

void ServiceUiStore::SetItems(const QString& control, const QStringList& items) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_[control] = items;
}

bool ServiceUiStore::Checked(const QString& control) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controls_.value(control).checked;
}

int ServiceUiStore::Number(const QString& field) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return numbers_.value(field, -1);
}

QString ServiceUiStore::MessageText(const QString& dialog, DialogText which) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The suffix keeps a dialog's two texts apart in one map. SetMessageText builds the same key, so
  // both places must change together.
  const QString key = dialog + (which == DialogText::Refusal ? QStringLiteral("#R") : QStringLiteral("#F"));
  const auto it = messages_.find(key);
  // A stored text wins even when it is empty; only a missing key falls back to the default.
  if (it != messages_.end()) return *it;
  return which == DialogText::Refusal ? DefaultRefusalText(dialog) : DefaultTransferFailedText();
}

// Needs no lock, as it reads nothing from the store.
QString ServiceUiStore::PageText(int index) const { return DefaultPageText(index); }

ServiceValues ServiceUiStore::Snapshot(const QString& window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The dot belongs to the prefix so that a window whose name merely begins with this one is left
  // out: "FormA." matches "FormA.Edit" but not "FormA50.Edit".
  const QString prefix = window + QLatin1Char('.');
  ServiceValues v;
  for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
    if (!it.key().startsWith(prefix)) continue;
    // Each matching control contributes all three kinds of value, whether or not they were set.
    // The snapshot's Has queries are therefore true for it, even where the value is only the
    // default, such as item index -1.
    v.SetItemIndex(it.key(), it->itemIndex);
    v.SetText(it.key(), it->text);
    v.SetChecked(it.key(), it->checked);
  }
  for (auto it = numbers_.cbegin(); it != numbers_.cend(); ++it)
    if (it.key().startsWith(prefix)) v.SetNumber(it.key(), it.value());
  return v;
}

// Starts a fresh trail at position 1, so SetProgress(2) and SetProgress(3) leave 1, 2, 3. The
// begin count carries on across runs.
void ServiceUiStore::BeginBusy(int steps) {
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = true;
  busySteps_ = steps;
  progress_ = 1;
  trail_ = {1};
  ++begins_;
}

// The position is stored as given, without comparing it with busySteps_; repeated positions are
// recorded too.
void ServiceUiStore::SetProgress(int position) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_ = position;
  trail_ << position;
}

// Only the flag and the end count change; steps, position and trail stay readable until the next
// BeginBusy.
void ServiceUiStore::EndBusy() {
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
  ++ends_;
}

// Creates the control if needed, so has() and names() also report names that only an input setter
// has touched.
void ServiceUiStore::SetItemIndex(const QString& control, int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  controls_[control].itemIndex = index;
}

// Writes the same text field as SetText but leaves hasText, lines and updates_ alone, so entered
// text does not count as a display write.
void ServiceUiStore::SetInputText(const QString& control, const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  controls_[control].text = text;
}

// Serves both as display step and as input setter, and raises updates_ in either case.
void ServiceUiStore::SetChecked(const QString& control, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  controls_[control].checked = on;
  ++updates_;
}

void ServiceUiStore::SetNumber(const QString& field, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  numbers_[field] = value;
}

void ServiceUiStore::SetMessageText(const QString& dialog, DialogText which, const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_[dialog + (which == DialogText::Refusal ? QStringLiteral("#R") : QStringLiteral("#F"))] = text;
}

// Returns a copy taken under the lock, so later writes do not show in it. An unknown name gives a
// default Control, yellow and enabled; ask has() to tell the two apart.
ServiceUiStore::Control ServiceUiStore::control(const QString& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controls_.value(name);
}

bool ServiceUiStore::has(const QString& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controls_.contains(name);
}

int ServiceUiStore::updates() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return updates_;
}

bool ServiceUiStore::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_;
}

int ServiceUiStore::busySteps() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busySteps_;
}

int ServiceUiStore::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

QList<int> ServiceUiStore::progressTrail() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trail_;
}

// Neither this count nor busyEnds() is ever reset; equal counts mean that as many runs were ended
// as were begun.
int ServiceUiStore::busyBegins() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return begins_;
}

int ServiceUiStore::busyEnds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ends_;
}

}  // namespace service
