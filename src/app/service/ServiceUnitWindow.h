#pragma once
// The shared part of the unit info windows: live values of a printer unit
// written by the engine while the window is visible, and a comment beside
// each digital input that names what is wired to it. Comments open by a
// double click at access level 10, and a click on an input label saves and
// closes them; a comment still open when the window closes is saved then,
// so one ended with Enter is not lost.
#include "app/service/ServiceDialog.h"

#include <QList>
#include <QPair>

class ServiceUnitWindow : public ServiceDialog {
  Q_OBJECT
 public:
  // Writes the program settings file (comments included); empty, or the
  // text of the box that tells why it cannot be written. The service page's writer (set when the page's
  // windows are wired) unless a test replaces it.
  static inline std::function<QString()> SaveSettings;

  // The comment text shown before anyone wrote one.
  static QString DefaultComment() { return QString(26, QLatin1Char('.')); }

  // The comments as the program settings file keeps them: key line
  // ("[FormServiceViveZuru50->Edit_ViveZuru50_X2_Kommentar->Text]") and text.
  QList<QPair<QString, QString>> CommentEntries() const;
  // Takes a comment read from the settings file; false for a key of another window.
  bool SetComment(const QString& key, const QString& text);

  void OpenComment(int input);
  // Saves (when one is open) and closes every comment.
  void SaveAndCloseComments();
  bool CommentOpen(int input) const;

  QList<QLabel*> InputLabels;
  QList<QLineEdit*> Comments;
  QList<QLineEdit*> ValueEdits;  // reset to a yellow "?" at every show
  QLineEdit* Edit_FlashSpeicherkarte = nullptr;
  QGroupBox* GroupBox_IO = nullptr;
  QGroupBox* GroupBox_Stromversorgung = nullptr;
  QGroupBox* GroupBox_FlashSpeicherkarte = nullptr;
  QLabel* Label_FlashSpeicherkarte = nullptr;

 protected:
  struct Line {
    const char* name;
    const char* text;
  };
  ServiceUnitWindow(const char* globalName, const QString& caption, const char* unit, const QList<int>& inputs,
                    const QList<Line>& voltages);
  void Preset() override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void closeComment(QLineEdit* comment);
};
