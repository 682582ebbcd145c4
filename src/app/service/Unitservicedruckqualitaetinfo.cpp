/*
 * Draws a 4 x 4 picture of where drops fall for a resolution and a choice of nozzle rows.
 * ShowDropPattern turns both texts into bit sets, the rows through RowSet, and paints a cell as a
 * drop where its column bit and its row bit are both set. Painting goes through SetDropColumn,
 * where colour 0 stands for a drop and not for black. Columns and rows count from 1 at the
 * interface and from 0 in the array.
 */
#include "app/service/Unitservicedruckqualitaetinfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>

TFormServiceDruckqualitaetInfo::TFormServiceDruckqualitaetInfo()
    : ServiceDialog("FormServiceDruckqualitaetInfo", QStringLiteral("Druckqualität"), Kind::Information, Texts::None) {
  GroupBox2 = NewGroupBox(QStringLiteral("GroupBox2"));
  auto* grid = new QGridLayout(GroupBox2);
  Label_Horizontal = NewLabel(QStringLiteral("Label_Horizontal"), QStringLiteral("Horizontal"), GroupBox2);
  Label_Horizontal->setAlignment(Qt::AlignCenter);
  Label_Vertikal = NewLabel(QStringLiteral("Label_Vertikal"), QStringLiteral("Vertikal"), GroupBox2);
  Label_Vertikal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(Label_Horizontal, 0, 1, 1, 4);
  grid->addWidget(Label_Vertikal, 1, 0, 4, 1);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      auto* cell = new QWidget(GroupBox2);
      cell->setObjectName(QStringLiteral("Shape_Tropfen%1%2").arg(c + 1).arg(r + 1));
      cell->setFixedSize(16, 16);
      // A plain child widget paints no background of its own, so without this the cell's colour
      // would not show.
      cell->setAutoFillBackground(true);
      Shape_Tropfen[c][r] = cell;
      grid->addWidget(cell, r + 1, c + 1);
    }
  }
  Label_DruckqualitaetReihen = NewLabel(QStringLiteral("Label_DruckqualitaetReihen"), QStringLiteral("Düsenreihen:"), GroupBox2);
  Edit_DruckqualitaetReihen = new QLineEdit(GroupBox2);
  Label_DruckqualitaetProzent =
      NewLabel(QStringLiteral("Label_DruckqualitaetProzent"), QStringLiteral("Tintenverbrauch:"), GroupBox2);
  Edit_DruckqualitaetProzent = new QLineEdit(GroupBox2);
  Edit_DruckqualitaetReihen->setObjectName(QStringLiteral("Edit_DruckqualitaetReihen"));
  Edit_DruckqualitaetProzent->setObjectName(QStringLiteral("Edit_DruckqualitaetProzent"));
  for (QLineEdit* e : {Edit_DruckqualitaetReihen, Edit_DruckqualitaetProzent}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    SetColour(e, kSilver);
  }
  grid->addWidget(Label_DruckqualitaetReihen, 5, 0);
  grid->addWidget(Edit_DruckqualitaetReihen, 5, 1, 1, 4);
  grid->addWidget(Label_DruckqualitaetProzent, 6, 0);
  grid->addWidget(Edit_DruckqualitaetProzent, 6, 1, 1, 4);
  for (int c = 1; c <= 4; ++c) SetDropColumn(c, kNoDrop, kNoDrop, kNoDrop, kNoDrop);
  // The close button gives 2, as the window's Escape does.
  BitBtn_OK->setDefault(false);
  // Drops every connection from the button to this window first, so that a click runs only the
  // handler below and ends with the cancel result.
  disconnect(BitBtn_OK, nullptr, this, nullptr);
  connect(BitBtn_OK, &QPushButton::clicked, this, [this] {
    if (isVisible()) done(kResultCancel);
  });
}

void TFormServiceDruckqualitaetInfo::SetDropColumn(int column, quint32 row1, quint32 row2, quint32 row3, quint32 row4) {
  if (column < 1 || column > 4) return;
  const quint32 colours[4] = {row1, row2, row3, row4};
  for (int r = 0; r < 4; ++r) {
    QWidget* cell = Shape_Tropfen[column - 1][r];
    SetColour(cell, colours[r] == 0 ? kDrop : colours[r]);
    // The fill of the cell uses the Window role, so the colour is copied there from the Base role.
    QPalette p = cell->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    cell->setPalette(p);
  }
}

// Short forms without numbers count from the first row: "R + R" gives 0x3, rows 1 and 2. Other
// texts are compared with each combination built from the bits, so set 5 (binary 0101) yields "R1
// + R3". The match is exact: "R3 + R1" or different spacing gives 0.
int TFormServiceDruckqualitaetInfo::RowSet(const QString& rows) {
  static const QHash<QString, int> kShort = {{QStringLiteral("R"), 0x1},
                                            {QStringLiteral("R + R"), 0x3},
                                            {QStringLiteral("R + R + R"), 0x7},
                                            {QStringLiteral("R + R + R + R"), 0xF}};
  if (kShort.contains(rows)) return kShort.value(rows);
  // The combinations name the rows in ascending order, joined by " + ".
  for (int set = 1; set <= 15; ++set) {
    QStringList parts;
    for (int r = 0; r < 4; ++r)
      if (set & (1 << r)) parts << QStringLiteral("R%1").arg(r + 1);
    if (parts.join(QStringLiteral(" + ")) == rows) return set;
  }
  return 0;
}

void TFormServiceDruckqualitaetInfo::ShowDropPattern(const QString& dpi, const QString& rows) {
  const int set = RowSet(rows);
  if (set == 0) {
    for (int c = 1; c <= 4; ++c) SetDropColumn(c, kNoDrop, kNoDrop, kNoDrop, kNoDrop);
    return;
  }
  // Bit c stands for column c + 1: 0x1 fills column 1, 0x5 columns 1 and 3, 0xF all four.
  int columns = 0;
  if (dpi == QLatin1String("300 DPI")) columns = 0x1;
  else if (dpi == QLatin1String("600 DPI")) columns = 0x5;
  else if (dpi == QLatin1String("1200 DPI")) columns = 0xF;
  else return;
  for (int c = 0; c < 4; ++c) {
    quint32 colours[4];
    // With "600 DPI" and "R1 + R3" both sets are 0x5, so columns 1 and 3 get drops in rows 1 and
    // 3, four in total.
    for (int r = 0; r < 4; ++r) colours[r] = (columns & (1 << c)) && (set & (1 << r)) ? 0 : kNoDrop;
    SetDropColumn(c + 1, colours[0], colours[1], colours[2], colours[3]);
  }
}

quint32 TFormServiceDruckqualitaetInfo::CellColour(int column, int row) const {
  // Positions outside the grid give 0, a value SetDropColumn replaces by kDrop and so never
  // paints.
  if (column < 1 || column > 4 || row < 1 || row > 4) return 0;
  return ColourOf(Shape_Tropfen[column - 1][row - 1]);
}
