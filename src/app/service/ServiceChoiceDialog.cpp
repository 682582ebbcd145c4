/*
 * Builds a setting dialog around one drop-down list and ties OK to a choice in it. At each show
 * Preset runs first and may load the stored index, then the base class asks InputComplete whether
 * OK can be enabled; later changes of the list ask again.
 */
#include "app/service/ServiceChoiceDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

ServiceChoiceDialog::ServiceChoiceDialog(const char* globalName, const QString& caption, Texts texts,
                                         const Names& names, const QStringList& items, bool dialogKept)
    : ServiceDialog(globalName, caption, Kind::Setting, texts), dialogKept_(dialogKept) {
  GroupBox = NewGroupBox(QString::fromLatin1(names.groupBox));
  auto* grid = new QGridLayout(GroupBox);
  Label = NewLabel(QString::fromLatin1(names.label), names.labelText, GroupBox);
  List = NewList(QString::fromLatin1(names.list), items, GroupBox);
  List->setMinimumWidth(260);
  grid->addWidget(Label, 0, 0);
  grid->addWidget(List, 0, 1);
  connect(List, &QComboBox::currentIndexChanged, this, [this] { UpdateOkButton(); });
}

bool ServiceChoiceDialog::InputComplete() const { return List->currentIndex() >= 0 && List->currentIndex() < List->count(); }

void ServiceChoiceDialog::Preset() {
  if (!dialogKept_) return;
  // A value never read (or outside the list) shows an empty list.
  const QVariant tag = List->property("Tag");
  // With 5 entries a Tag of 4 selects the last one, while 5 or -3 clears the list and so keeps OK
  // disabled.
  const int index = tag.isValid() ? tag.toInt() : -1;
  List->setCurrentIndex(index >= 0 && index < List->count() ? index : -1);
}
