/*
 * Lays out the group box and grid a per-head dialog fills, leaving grid row 0 free above the
 * apply-to-all box; the tag must be set before showing.
 */
#include "app/service/ServiceHeadDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>

ServiceHeadDialog::ServiceHeadDialog(const char* globalName, const QString& baseCaption, Texts texts,
                                     const char* groupBox)
    : ServiceDialog(globalName, baseCaption, Kind::Setting, texts) {
  BaseCaption = baseCaption;
  GroupBox = NewGroupBox(QLatin1String(groupBox));
  grid_ = new QGridLayout(GroupBox);
  CheckBox_FuerAlle = new QCheckBox(QStringLiteral("Für alle Druckköpfe übernehmen."), GroupBox);
  CheckBox_FuerAlle->setObjectName(QStringLiteral("CheckBox_FuerAlle"));
  grid_->addWidget(CheckBox_FuerAlle, 1, 0, 1, 3);
}

void ServiceHeadDialog::Preset() {
  // Built from BaseCaption, not the present title, so repeated shows never stack brackets: tag 3
  // gives "BaseCaption [3]".
  setWindowTitle(BaseCaption + QStringLiteral(" [") + QString::number(Tag()) + QLatin1Char(']'));
  CheckBox_FuerAlle->setChecked(false);
}
