/*
 * Changes only the Base role in a copy of the edit's palette, leaving its other colours alone; a
 * null edit is ignored.
 */
#include "app/widgets/WindowColours.h"

#include <QLineEdit>
#include <QPalette>
#include <QVariant>

namespace wincolour {

void setFieldColour(QLineEdit* edit, quint32 bgr) {
  if (!edit) return;
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, platform::colourFromBgr(bgr));
  edit->setPalette(p);
  edit->setProperty("Colour", bgr);
}

}  // namespace wincolour
