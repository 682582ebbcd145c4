#pragma once
// The frame shared by the printer's setting dialogs and information windows:
// a value area over a bottom panel with OK (and Cancel), centring on the main
// window at every show, Ctrl+P and F1, the two message texts the service
// engine shows, the access level that switches OK, and the snapshot of the
// values taken when OK is pressed.
//
// The engine addresses the controls as "Window.Control" by object name, so
// every value control carries the name the engine uses.
#include "app/widgets/UpDown.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class ServiceDialog : public QDialog {
  Q_OBJECT
  // The texts the engine shows, readable by name (a language file may have
  // replaced them).
  Q_PROPERTY(QString UnsupportedText MEMBER UnsupportedText)
  Q_PROPERTY(QString TransferFailedText MEMBER TransferFailedText)
  Q_PROPERTY(QString BaseCaption MEMBER BaseCaption)

 public:
  enum class Kind { Setting, Information };
  enum class Texts { None, TransferFailed, Both };

  // Colours as 0x00BBGGRR.
  static constexpr quint32 kValueColour = 0xFFAAFF;
  static constexpr quint32 kRed = 0x0000FF;
  static constexpr quint32 kSilver = 0xC0C0C0;
  static constexpr quint32 kYellow = 0x00FFFF;
  static constexpr quint32 kWhite = 0xFFFFFF;
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;

  ServiceDialog(const char* globalName, const QString& caption, Kind kind, Texts texts);

  Kind kind() const { return kind_; }

  // The window's own number (the head of a per-head dialog, the variant of
  // the operator menu), kept as the "Tag" property like every other tag.
  int Tag() const;
  void SetTag(int tag);

  // The values as they stood when OK was pressed: control object name ->
  // value (a list's item index, an edit's text, "1"/"0" for a box), plus the
  // window's own fields. Empty until the first OK. Later edits in the window
  // do not change it.
  // This is what the engine's job carries (ServicePageUi::DialogValues); a
  // clock dialog's "von PC" tick goes with it, and the engine reads the PC
  // clock itself when the command goes out.
  QHash<QString, QString> Snapshot() const { return snapshot_; }
  bool HasSnapshot() const { return !snapshot_.isEmpty(); }

  // False while a value the printer needs is missing or out of range; OK is
  // then disabled.
  virtual bool InputComplete() const { return true; }
  // OK is enabled from access level 10 on, and only with complete input.
  void UpdateOkButton();

  void BitBtn_OKClick();
  void BitBtn_CancelClick();

  // ---- colours (kept in the "Colour" property and painted as the base)
  static void SetColour(QWidget* control, quint32 bgr);
  static quint32 ColourOf(const QWidget* control);

  // The numeric edit rule: an empty (trimmed) text is red and left alone;
  // otherwise the value (or the arrows' position for a non-number) is
  // clamped to the arrows' limits and written back when its decimal form
  // differs from the trimmed text.
  static void NumericEditRule(QLineEdit* edit, TUpDown* upDown);
  // A whole number in the trimmed text within low..high (no sign "+").
  static bool ParseNumber(const QString& text, int low, int high, int* value = nullptr);

  // The machine type as the list index 0..10, -1 when unknown; read from the
  // service page's Edit_GeraetTyp tag (set when the page's windows are
  // wired) unless a test replaces it.
  static inline std::function<int()> MachineTypeIndex;
  static int CurrentMachineTypeIndex();
  // Posts a service job code to the engine for a window that posts its own
  // job, with that window's snapshot (set by the service page); false when
  // the engine did not take it.
  static inline std::function<bool(ServiceDialog* from, int code)> PostJobCode;

  QString UnsupportedText;
  QString TransferFailedText;
  QString BaseCaption;

  QWidget* Panel_Mitte = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;

 signals:
  // Emitted on show (true) and hide (false); the engine's window flags
  // follow it.
  void visibilityChanged(bool visible);

 public slots:
  void reject() override;

 protected:
  // The area where a window puts its group box(es).
  QVBoxLayout* Body() const { return body_; }
  // Numeric edit with arrows, in a grid row; the edit carries the value colour.
  QLineEdit* AddNumericEdit(QGridLayout* grid, int row, int column, const QString& editName, const QString& upDownName,
                            int min, int max, int position, bool wrap, TUpDown** upDown);
  QComboBox* NewList(const QString& name, const QStringList& items, QWidget* parent);
  QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent);
  QGroupBox* NewGroupBox(const QString& name, const QString& title = QString());

  void setSnapshot(const QHash<QString, QString>& values) { snapshot_ = values; }
  // Step 4 of showing: the window's own presetting.
  virtual void Preset() {}
  // The OK work before the result; false keeps the window open.
  virtual bool Confirm() { return true; }
  // Adds fields that are no controls to the snapshot.
  virtual void AddToSnapshot(QHash<QString, QString>& /*values*/) const {}
  // Information windows close on Enter or Escape; setting dialogs follow
  // the buttons.
  void keyPressEvent(QKeyEvent* event) override;
  // Enter or Escape (no modifier) in a shown information window, seen before
  // any control of it; a window that may refuse to close checks here.
  virtual void CloseByKey() { done(kResultCancel); }
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void takeSnapshot();

  Kind kind_;
  QVBoxLayout* body_ = nullptr;
  QHash<QString, QString> snapshot_;
};
