#pragma once
// The parameter panel of one group slot: labelled values of the print
// parameters and date elements. The group panel's layouts write the values;
// this frame only stacks and sizes its four parts.
#include <QFrame>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QLabel;

class TFrameParameter : public QFrame {
  Q_OBJECT
 public:
  explicit TFrameParameter(QWidget* owner = nullptr);

  int GetIndex() const { return Index; }
  void SetIndex(int index) { Index = index; }
  // Parameter view 0..5 and date view 0..5; other values leave their part as
  // it is.
  void SetLayout(int parameterView, int dateView);
  void FrameMouseDown(Qt::MouseButton button);
  // A value label by its name (for example "Label_VorlaufWert").
  QLabel* Value(const QString& name);
  // A label's text and setting it; a label not made yet keeps its text
  // until it is.
  QString Text(const QString& name);
  void SetText(const QString& name, const QString& text);

  int Index = -1;
  // Null until the panel is first laid out or asked for a label.
  QWidget* Panel_ShowParameterX = nullptr;
  QWidget* Panel_ShowParameterX2 = nullptr;
  QWidget* Panel_ShowParameterY = nullptr;
  QWidget* Panel_Datum = nullptr;

  std::function<void(int index, Qt::MouseButton button)> OnSlotMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ensureLabels();
  void ensureLatePart(int part);
  void dateRow(int row, bool shown);
  bool labelsBuilt_ = false;
  bool lateBuilt_[2] = {false, false};  // the second X part, date rows 5 to 16
  QHash<QString, QString> lateTexts_;
  std::optional<bool> lateRowShown_[2];  // rows 5 and 9, as the layouts set them
};
