#pragma once
// The print-head window: one print head's type, identity and nozzle counts
// (Info), the electrical nozzle test with its report (Test: save, open,
// clear, print) and the three cleaning stages. Each start button posts a
// one-shot job to the service engine and locks the window until the engine
// reports its end.
#include "app/service/ServiceDialog.h"
#include "app/service/ServiceEngineLink.h"

#include <QElapsedTimer>
#include <QStringList>

#include <memory>

class QGroupBox;
class QPlainTextEdit;
class QTabWidget;
class QTimer;

class TFormServiceDruckkopf50 : public ServiceDialog {
  Q_OBJECT
  Q_PROPERTY(QString InfoFailedText MEMBER InfoFailedText)
  Q_PROPERTY(QString CleaningFailedText MEMBER CleaningFailedText)
  Q_PROPERTY(QString OpenTestFileTitle MEMBER OpenTestFileTitle)
  Q_PROPERTY(QString SaveTestFileTitle MEMBER SaveTestFileTitle)
  // The engine reads these by name when it fills the window and reports a
  // result, so a language file's texts reach the Info page and the boxes.
  Q_PROPERTY(QStringList HeadTypeTexts MEMBER HeadTypeTexts)
  Q_PROPERTY(QStringList HeadStateTexts MEMBER HeadStateTexts)
  Q_PROPERTY(QStringList NozzleTestTexts MEMBER NozzleTestTexts)
  // The head check's and the cleaning's failure texts, in this order.
  Q_PROPERTY(QStringList FailureTexts READ FailureTexts)

 public:
  TFormServiceDruckkopf50();

  // The longest a job may keep the window locked.
  static inline int JobBoundMs = 15 * 60 * 1000;

  // The service engine the jobs go to (handed over when the service page's
  // windows are wired).
  void SetEngine(std::shared_ptr<ServiceEngineLink> engine) { engine_ = std::move(engine); }
  // Posts a job to the engine; false when no engine runs to take it.
  std::function<bool(int code)> PostJob;
  // True while the engine that is to report the end of a job runs.
  std::function<bool()> EngineRunning;
  // Asks the program's file dialog for a test file (save or open); the
  // path, or empty. Tests answer here.
  std::function<QString(bool save, const QString& proposal)> AskFile;

  void FormShow();
  void SpeedButton_InfoStartClick();
  void SpeedButton_DruesentestStartClick();
  void SpeedButton_StartReinigungClick(int stage);
  void SpeedButton_NeuClick();
  void SpeedButton_OeffnenClick();
  void SpeedButton_SpeichernClick();
  void SpeedButton_PrintScreenClick();
  void SpeedButton_FensterSizeClick();
  // True when the window may close (no job of it runs).
  bool CanClose();
  bool Locked() const;
  QStringList FailureTexts() const { return {InfoFailedText, CleaningFailedText}; }

  // The file name proposed for a report of the head with this identity: a
  // bare name, "Druckkopf" when the head is not known.
  static QString ProposedFileName(const QString& headId);

  QString CurrentTestFile;
  QString InfoFailedText = QStringLiteral("Info konnte nicht vom Drucker gelesen werden.");
  QString CleaningFailedText = QStringLiteral("Düsenreinigung konnte nicht durchgeführt werden.");
  QStringList NozzleTestTexts;
  QString OpenTestFileTitle = QStringLiteral("Druckkopf Testfile öffnen");
  QString SaveTestFileTitle = QStringLiteral("Druckkopf Testfile speichern");
  QStringList HeadTypeTexts;
  QStringList HeadStateTexts;

  QTabWidget* PageControl_Druckkopf50 = nullptr;
  QWidget* TabSheet_Info = nullptr;
  QWidget* TabSheet_Duesentest = nullptr;
  QWidget* TabSheet_Reinigung = nullptr;
  QGroupBox* GroupBox_Info = nullptr;
  QLineEdit* Edit_Druckkopf50_Typ = nullptr;
  QLineEdit* Edit_Druckkopf50_ID = nullptr;
  QLineEdit* Edit_Druckkopf50_DuesenTotal = nullptr;
  QLineEdit* Edit_Druckkopf50_DuesenOK = nullptr;
  QLineEdit* Edit_Druckkopf50_DuesenUnterbruch = nullptr;
  QLineEdit* Edit_Druckkopf50_DuesenKurzschluss = nullptr;
  QToolButton* SpeedButton_InfoStart = nullptr;
  QGroupBox* GroupBox_Duesentest = nullptr;
  QWidget* Panel_Top1 = nullptr;
  QToolButton* SpeedButton_Neu = nullptr;
  QToolButton* SpeedButton_Oeffnen = nullptr;
  QToolButton* SpeedButton_Speichern = nullptr;
  QToolButton* SpeedButton_PrintScreen = nullptr;
  QToolButton* SpeedButton_FensterSize = nullptr;
  QPlainTextEdit* Memo_Duesentest = nullptr;
  QToolButton* SpeedButton_DruesentestStart = nullptr;
  QGroupBox* GroupBox_ReinigungStufe[3] = {};
  QToolButton* SpeedButton_StartReinigungStufe[3] = {};
  QTimer* Timer_Job = nullptr;

 signals:
  // A head check of head 1..8 starts: what the service page shows of that
  // head's type is no longer known.
  void headCheckStarted(int head);

 protected:
  void Preset() override;
  void keyPressEvent(QKeyEvent* event) override;
  void CloseByKey() override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void applySize();
  // Locks the window for the job of `buttons`; false (and unlocked at once)
  // when nothing could be posted.
  bool startJob(int base, const QList<QToolButton*>& buttons);
  void unlock();
  void setReportButtons(bool saveAndPrint);
  QList<QToolButton*> jobButtons_;
  QElapsedTimer jobClock_;
  std::shared_ptr<ServiceEngineLink> engine_;
};

extern TFormServiceDruckkopf50* FormServiceDruckkopf50;
