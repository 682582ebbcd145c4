#pragma once
// A setting dialog whose only value is one choice from a list. The value is
// kept either in the list's own "Tag" (copied into the list at every show)
// or by the service page, which sets the list before showing.
#include "app/service/ServiceDialog.h"

#include <QStringList>

class ServiceChoiceDialog : public ServiceDialog {
  Q_OBJECT
 public:
  struct Names {
    const char* groupBox;
    const char* label;
    QString labelText;
    const char* list;
  };
  ServiceChoiceDialog(const char* globalName, const QString& caption, Texts texts, const Names& names,
                      const QStringList& items, bool dialogKept);

  // Nothing is sent without a choice.
  bool InputComplete() const override;

  QGroupBox* GroupBox = nullptr;
  QLabel* Label = nullptr;
  QComboBox* List = nullptr;

 protected:
  void Preset() override;

 private:
  bool dialogKept_;
};
