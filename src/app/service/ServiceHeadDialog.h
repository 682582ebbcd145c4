#pragma once
// The shared part of the per-head setting dialogs: the head number in the
// tag, the caption "BaseCaption [n]" and the box that applies the value to
// all heads (cleared at every show).
#include "app/service/ServiceDialog.h"

class QCheckBox;
class QGridLayout;

class ServiceHeadDialog : public ServiceDialog {
  Q_OBJECT
 public:
  QGroupBox* GroupBox = nullptr;
  QCheckBox* CheckBox_FuerAlle = nullptr;

 protected:
  ServiceHeadDialog(const char* globalName, const QString& baseCaption, Texts texts, const char* groupBox);
  QGridLayout* Grid() const { return grid_; }
  void Preset() override;

 private:
  QGridLayout* grid_ = nullptr;
};
