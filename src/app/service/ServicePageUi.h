#pragma once
// The service engine's view of the service page and the setting dialogs.
// Every display step is kept in the store (so that a dialog not built yet,
// and the page's reports, still find the last value) and shown on the widget
// of that name when one exists. The input steps answer from the store: the
// dialogs put their values there when they are confirmed, so the engine
// writes what the user confirmed even if the dialog changed since.
#include "service/ServiceUi.h"

class QWidget;
class TFrame_Service;

class ServicePageUi : public service::ServiceUiStore {
 public:
  explicit ServicePageUi(TFrame_Service& page);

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

  // Takes a confirmed dialog's values into the store, under
  // "<window>.<control>": list choices with their items, edit texts, check
  // marks, and the window's whole-number properties (such as "ChosenMode").
  // The engine's input step reads them later, so what the user confirmed is
  // written even if the dialog changes meanwhile. User-interface thread.
  void SnapshotDialog(QWidget* dialog);

  // The widget a control name stands for ("Edit_GeraetTyp",
  // "FormServiceZeit.Edit_Stunden"), nullptr when there is none; `property`
  // receives a trailing property name such as "Hint".
  QWidget* Resolve(const QString& control, QString* property = nullptr) const;
  // A window by its global name.
  static QWidget* Window(const QString& name);

 private:
  TFrame_Service& page_;
  bool overlay_ = false;
};
