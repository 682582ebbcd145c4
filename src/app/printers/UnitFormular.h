#pragma once
// Quick-edit form: the operator changes the form-field texts and the base
// date of a target group's print texts record by record (one text, a pair or
// a set of four, by the group type) without opening the element editor, and
// each changed record is written back into its own print-text files.
#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <memory>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TFrame_Drucktext;

class TForm_Formular : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_Formular(QWidget* parent = nullptr);
  ~TForm_Formular() override;

  static constexpr int kFieldEdits = 120;

  void SetGroupFile(const QString& path);
  // Entry k of a group file. 0 with count, type and the entry's full path;
  // -1 (count and type -1, path empty) when the file or the entry cannot be
  // read. Any output may be null.
  static int ReadGroupEntry(const QString& groupPath, int k, int* count, int* type, QString* path);

  int LoadRecord();
  int ShowPreviews();
  void BuildFieldEdits();
  // 0 when every text of the record was written; otherwise the code of the
  // first write that failed (every text is still tried).
  int SaveRecord();
  void FieldEditChange();

  void FormShow();
  void BitBtn_OKClick();
  void SpeedButton_FastEditUpClick();
  void SpeedButton_FastEditDownClick();
  void Edit_BasisdatumChange();
  void DateTimePicker_BasisdatumChange();

  // The print texts the form works on: text k of the record is loaded into
  // scratch text k. The form owns four of its own unless the element editor
  // lends its scratch texts.
  std::array<TFrame_Drucktext*, 4> ScratchTexts{};

  // Fields.
  int CurrentRecord = 0;
  int GroupType = -1;
  int TextCount = -1;
  int LastRecord = -1;
  int TextsPerRecord = 1;
  unsigned char Modified = 0;
  QString GroupFilePath;
  std::array<QString, 4> TextFiles;
  QString TitleText = QStringLiteral("Formular");
  // Shown when a record cannot be written back; the language file may replace it.
  QString SaveFailedText = QStringLiteral("Speichern nicht möglich...     \n\n");
  std::array<QLineEdit*, kFieldEdits> FieldEdits{};

  // Components.
  QWidget* Panel_Top = nullptr;
  QToolButton* SpeedButton_FastEditUp = nullptr;
  QToolButton* SpeedButton_FastEditDown = nullptr;
  QWidget* ScrollBox_Top = nullptr;
  std::array<QLabel*, 4> Panel_Nummer{};
  std::array<QLabel*, 4> Image_Drucktext{};
  QGroupBox* GroupBox_FastEditText = nullptr;
  QScrollArea* ScrollBox_FastEditText = nullptr;
  QWidget* FieldHost = nullptr;
  QGroupBox* GroupBox_FastEditDatum = nullptr;
  QLabel* Label_Heute = nullptr;
  QLineEdit* Edit_Heute = nullptr;
  QLabel* Label_BasisdatumPlus = nullptr;
  QLabel* Label_Offset = nullptr;
  QLineEdit* Edit_Basisdatum = nullptr;
  QSpinBox* UpDown_Basisdatum = nullptr;
  QLabel* Label_BasisdatumGleich = nullptr;
  QLabel* Label_Basisdatum = nullptr;
  QDateEdit* DateTimePicker_Basisdatum = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;

  // The pictures last drawn into the previews.
  std::array<QImage, 4> PreviewImages;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void layoutGroupBoxes();
  int recordLastIndex() const;
  std::array<std::unique_ptr<TFrame_Drucktext>, 4> ownTexts_;
  std::array<bool, 4> loaded_{};
};

extern TForm_Formular* Form_Formular;
