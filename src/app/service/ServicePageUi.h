#pragma once
// The service engine's view of the service page and the setting dialogs.
// Every display step is kept in the store (so that a dialog not built yet,
// and the page's reports, still find the last value) and shown on the widget
// of that name when one exists. A confirmed dialog's values go to the engine
// with its job (Snapshot, taken at OK), so the engine writes what the user
// confirmed even if the dialog changed since; a name the job lacks is read
// from the live control, else from the store.
#include "service/ServiceUi.h"

#include <QStringList>

class QVariant;
class QWidget;
class ServiceDialog;

class ServicePageUi : public service::ServiceUiStore {
 public:
  // The page's controls are found inside page, which is disabled while the
  // engine is busy; messageTexts are the page's message texts as the language
  // loader left them.
  ServicePageUi(QWidget& page, const QStringList& messageTexts);

  void SetText(const QString& control, const QString& text) override;
  void SetTag(const QString& control, int tag) override;
  void SetColour(const QString& control, std::uint32_t colour) override;
  void SetEnabled(const QString& control, bool enabled) override;
  void SetChecked(const QString& control, bool checked) override;
  void AppendLine(const QString& memo, const QString& line) override;
  QString MessageText(const QString& dialog, service::DialogText which) const override;
  QString PageText(int index) const override;
  void BeginBusy(int steps) override;
  void SetProgress(int position) override;
  void EndBusy() override;
  void BringToFront(const QString& window) override;
  // Also repaints the print-quality window's grid, so that an open window
  // follows every later read.
  void ShowDropPattern(const QString& resolution, const QString& rows) override;

  // A setting dialog's values as they stood at its OK; for a page control
  // (such as "Label_Backup") what the store holds under its name.
  service::ServiceValues Snapshot(const QString& window) const override;
  // A dialog's snapshot at OK as the engine's job takes it: names as
  // "Window.Control", a list's item index, an edit's text, a box's check
  // mark, and the window's own fields as numbers.
  static service::ServiceValues DialogValues(const ServiceDialog& dialog);
  // The clock the clock dialogs show.
  QDateTime Now() const override;
  int ItemIndex(const QString& control) const override;
  QString Text(const QString& control) const override;
  QString ItemText(const QString& control, int index) const override;
  bool Checked(const QString& control) const override;
  int Number(const QString& field) const override;

  // The widget a control name stands for ("Edit_GeraetTyp",
  // "FormServiceZeit.Edit_Stunden"), nullptr when there is none; `property`
  // receives a trailing property name such as "Hint".
  QWidget* Resolve(const QString& control, QString* property = nullptr) const;
  // A window by its global name.
  static QWidget* Window(const QString& name);

 private:
  QWidget* windowControl(const QString& control) const;
  QVariant windowField(const QString& field) const;
  QWidget& page_;
  const QStringList& messageTexts_;
  bool overlay_ = false;
};
