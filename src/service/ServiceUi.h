#pragma once
// What the service engine needs of the service page and of the setting
// dialogs. The engine never touches a widget: its display and input steps
// run on the user-interface thread and address controls by their object
// names ("Edit_GeraetTyp", "FormServiceZuordnung.ComboBox_Modus"), which is
// how the windows name their widgets. The window flags that the poll reads
// from the engine thread are atomics the windows keep current.
//
// ServiceUiStore is a complete implementation without widgets: it keeps every
// value in maps. It stands in for the service page until the page exists and
// is what the engine's tests look at.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace service {

// Colours as 0x00BBGGRR.
namespace Colour {
constexpr std::uint32_t Value = 0xFFAAFF;   // a value a dialog can change
constexpr std::uint32_t Silver = 0xC0C0C0;  // a read-only value
constexpr std::uint32_t Yellow = 0x00FFFF;  // not read yet
constexpr std::uint32_t Red = 0x0000FF;
constexpr std::uint32_t Lime = 0x00FF00;
constexpr std::uint32_t Cream = 0xF0FBFF;
// The system's button face; the page maps it to its palette.
constexpr std::uint32_t ButtonFace = 0xFF00000F;
}  // namespace Colour

// The two message texts of a setting dialog.
enum class DialogText { Refusal, TransferFailed };

// The input values of a window as they stood at one moment: what a setting
// dialog held when OK was pressed. A job posted with them writes what the
// user confirmed, even when the dialog is opened and preset again (or another
// launcher reuses it) before the engine gets to the job. Names are the
// controls' names as the engine asks for them ("FormServiceGeraet.ComboBox_Typ",
// "FormServiceBedienung.ChosenMode").
class ServiceValues {
 public:
  void SetItemIndex(const QString& control, int index) { items_[control] = index; }
  void SetText(const QString& control, const QString& text) { texts_[control] = text; }
  void SetChecked(const QString& control, bool on) { checks_[control] = on; }
  void SetNumber(const QString& field, int value) { numbers_[field] = value; }
  // Adds the values of another snapshot (its values win).
  void Merge(const ServiceValues& other);

  bool HasItemIndex(const QString& control) const { return items_.contains(control); }
  bool HasText(const QString& control) const { return texts_.contains(control); }
  bool HasChecked(const QString& control) const { return checks_.contains(control); }
  bool HasNumber(const QString& field) const { return numbers_.contains(field); }
  int ItemIndex(const QString& control) const { return items_.value(control, -1); }
  QString Text(const QString& control) const { return texts_.value(control); }
  bool Checked(const QString& control) const { return checks_.value(control, false); }
  int Number(const QString& field) const { return numbers_.value(field, -1); }
  bool empty() const { return items_.isEmpty() && texts_.isEmpty() && checks_.isEmpty() && numbers_.isEmpty(); }

 private:
  QHash<QString, int> items_;
  QHash<QString, QString> texts_;
  QHash<QString, bool> checks_;
  QHash<QString, int> numbers_;
};

class ServiceUi {
 public:
  virtual ~ServiceUi() = default;

  // ---- display steps (user-interface thread)
  virtual void SetText(const QString& control, const QString& text) = 0;
  virtual void SetTag(const QString& control, int tag) = 0;
  virtual void SetColour(const QString& control, std::uint32_t colour) = 0;
  virtual void SetEnabled(const QString& control, bool enabled) = 0;
  virtual void SetChecked(const QString& control, bool checked) = 0;
  // Adds a line to a memo (SetText with "" empties it).
  virtual void AppendLine(const QString& memo, const QString& line) = 0;

  // ---- input steps (user-interface thread)
  // The chosen item of a list, -1 when none.
  virtual int ItemIndex(const QString& control) const = 0;
  virtual QString Text(const QString& control) const = 0;
  // The text of item `index` of a list ("" when there is none).
  virtual QString ItemText(const QString& control, int index) const = 0;
  virtual bool Checked(const QString& control) const = 0;
  // A plain number field of a window (for example "FormServiceBedienung.ChosenMode").
  virtual int Number(const QString& field) const = 0;
  // A message text of a dialog, as the window holds it now (the language
  // file may have replaced the default).
  virtual QString MessageText(const QString& dialog, DialogText which) const = 0;
  // An entry of the service page's text table.
  virtual QString PageText(int index) const = 0;
  // The values of every input control and number field of `window` (the
  // names that begin with "window."; a page control such as "Label_Backup"
  // counts as a window of its own), taken at OK and posted with the job
  // (Thread_XCOM::PostJob). The widget-backed page overrides it; a name the
  // snapshot lacks is read from the live control when the job runs.
  virtual ServiceValues Snapshot(const QString& /*window*/) const { return {}; }
  // The PC clock, read when a clock command goes out with "von PC" ticked
  // (the page answers the clock its dialogs show).
  virtual QDateTime Now() const { return QDateTime::currentDateTime(); }

  // ---- busy overlay of the main window (user-interface thread): hourglass,
  // service page disabled, the panel with "Bitte warten..." and its bar
  // from 1 to `steps` in front; EndBusy undoes all of it.
  virtual void BeginBusy(int steps) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void EndBusy() = 0;
  // Colours the print-quality window's drop grid for a resolution text
  // ("600 DPI") and a row-set text ("R1 + R3").
  virtual void ShowDropPattern(const QString& resolution, const QString& rows) = 0;
  // Brings a window to the front (after a message about it).
  virtual void BringToFront(const QString& /*window*/) {}

  // ---- window flags, read by the engine thread without a lock
  std::atomic<bool> MainUnitWindowVisible{false};     // FormServiceViveZuru50
  std::atomic<bool> HeadUnitWindowVisible{false};     // FormServiceRedeRada50
  std::atomic<bool> CommunicationDialogVisible{false};  // FormServiceKommunikation
  std::atomic<bool> CounterWindowVisible{false};      // FormServiceCounter
  std::atomic<int> CounterWindowPage{0};              // its PageControl_Zaehler
};

// The German defaults of the dialogs' message texts.
QString DefaultRefusalText(const QString& dialog);
QString DefaultTransferFailedText();
// Defaults of the service page's text table entries the engine uses.
QString DefaultPageText(int index);
// The German items of a dialog's list the engine shows ("" when unknown).
QStringList DefaultItems(const QString& control);

class ServiceUiStore : public ServiceUi {
 public:
  struct Control {
    QString text;
    int tag = -1;
    std::uint32_t colour = Colour::Yellow;
    bool enabled = true;
    int itemIndex = -1;
    bool checked = false;
    QStringList lines;
    bool hasText = false, hasTag = false, hasColour = false, hasEnabled = false;
  };

  void SetText(const QString& control, const QString& text) override;
  void SetTag(const QString& control, int tag) override;
  void SetColour(const QString& control, std::uint32_t colour) override;
  void SetEnabled(const QString& control, bool enabled) override;
  int ItemIndex(const QString& control) const override;
  QString Text(const QString& control) const override;
  QString ItemText(const QString& control, int index) const override;
  bool Checked(const QString& control) const override;
  int Number(const QString& field) const override;
  QString MessageText(const QString& dialog, DialogText which) const override;
  QString PageText(int index) const override;
  ServiceValues Snapshot(const QString& window) const override;
  void BeginBusy(int steps) override;
  void SetProgress(int position) override;
  void EndBusy() override;

  // --- what the dialogs hold (set by the page's launchers, or by tests)
  void SetItemIndex(const QString& control, int index);
  void SetInputText(const QString& control, const QString& text);
  void SetChecked(const QString& control, bool on) override;
  void AppendLine(const QString& memo, const QString& line) override;
  void BringToFront(const QString& window) override;
  void ShowDropPattern(const QString& resolution, const QString& rows) override;
  QStringList dropPatterns() const;
  QStringList fronts() const;
  void SetItems(const QString& control, const QStringList& items);
  void SetNumber(const QString& field, int value);
  void SetMessageText(const QString& dialog, DialogText which, const QString& text);

  // --- what the engine showed
  Control control(const QString& name) const;
  bool has(const QString& name) const;
  // Every control name the engine has written so far.
  QStringList names() const;
  // How many display writes the store has taken (tests wait for changes).
  int updates() const;
  bool busy() const;
  int busySteps() const;
  int progress() const;
  // Every progress position shown since the last BeginBusy, in order.
  QList<int> progressTrail() const;
  int busyBegins() const;
  int busyEnds() const;

 private:
  mutable std::mutex mutex_;
  QHash<QString, Control> controls_;
  QHash<QString, int> numbers_;
  QHash<QString, QStringList> items_;
  QHash<QString, QString> messages_;
  int updates_ = 0;
  bool busy_ = false;
  int busySteps_ = 0, progress_ = 0, begins_ = 0, ends_ = 0;
  QList<int> trail_;
  QStringList fronts_;
  QStringList patterns_;
};

}  // namespace service
