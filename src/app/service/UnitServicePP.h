#pragma once
// The console's options: repeat count, pause between repeats, clearing and
// spacing of the replies. Every valid change takes effect at once.
#include "app/service/ServiceDialog.h"
#include "app/service/ConsoleOptions.h"

class QCheckBox;

class TFormServicePP : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServicePP();
  // The console options the dialog edits (the service page's fields).
  void SetOptions(ConsoleOptions options) { options_ = options; }

  void Edit_CLIPERIODChange();
  void Edit_CLIREPEATSChange();
  void CheckBox_CLICLSClick();
  void CheckBox_CLISPACEClick();

  QGroupBox* GroupBox_CLI = nullptr;
  QLabel* Label_CLIPERIOD = nullptr;
  QLineEdit* Edit_CLIPERIOD = nullptr;
  QLabel* Label_CLIPERIODEinheit = nullptr;
  QLabel* Label_CLIREPEATS = nullptr;
  QLineEdit* Edit_CLIREPEATS = nullptr;
  QCheckBox* CheckBox_CLICLS = nullptr;
  QCheckBox* CheckBox_CLISPACE = nullptr;

 protected:
  void Preset() override;

 private:
  void numberRule(QLineEdit* edit, int* field);
  ConsoleOptions options_;
};

extern TFormServicePP* FormServicePP;
