#pragma once
// The report options window (what the group report prints) and the cancel
// window shown while a report prints.
#include <QDialog>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;

class TFormRapport : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRapport(QWidget* parent = nullptr);

  void FormShow();
  void BitBtn_OKClick();
  void BitBtn_CancelClick();
  // Escape answers as Abbrechen does.
  void reject() override { done(2); }

  QWidget* Panel_Mitte = nullptr;
  QGroupBox* GroupBox_Inhalt = nullptr;
  QCheckBox* CheckBox_Drucktext = nullptr;
  QCheckBox* CheckBox_Parameter = nullptr;
  QCheckBox* CheckBox_Datum = nullptr;
  QCheckBox* CheckBox_Info = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QPushButton* BitBtn_Cancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};
extern TFormRapport* FormRapport;

// A small modeless window with a Cancel button; the running report reads
// Cancelled between pages.
class TAbortDialog : public QWidget {
  Q_OBJECT
 public:
  TAbortDialog();
  bool Cancelled = false;
  QPushButton* CancelButton = nullptr;
};
extern TAbortDialog* AbortDialog;
