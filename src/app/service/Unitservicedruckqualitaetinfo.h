#pragma once
// A picture of the print quality: a 4 x 4 grid of drop positions (columns:
// dot positions per horizontal step, rows: nozzle rows R1..R4), with the
// row combination and the ink use beside it.
#include "app/service/ServiceDialog.h"

#include <array>

class TFormServiceDruckqualitaetInfo : public ServiceDialog {
  Q_OBJECT
 public:
  TFormServiceDruckqualitaetInfo();

  static constexpr quint32 kDrop = 0x808080;
  static constexpr quint32 kNoDrop = 0xFFFFFF;

  // Paints the four cells of a column (rows 1..4); 0 paints a drop.
  void SetDropColumn(int column, quint32 row1, quint32 row2, quint32 row3, quint32 row4);
  // Recolours the grid for a resolution text ("600 DPI") and a row text
  // ("R1 + R3"); an unknown row text clears the grid, an unknown resolution
  // leaves it.
  void ShowDropPattern(const QString& dpi, const QString& rows);
  // The set of rows (bit r-1 for Rr) a row text names, 0 when unknown.
  static int RowSet(const QString& rows);
  // Colour of cell (column 1..4, row 1..4).
  quint32 CellColour(int column, int row) const;

  QGroupBox* GroupBox2 = nullptr;
  QLabel* Label_Horizontal = nullptr;
  QLabel* Label_Vertikal = nullptr;
  std::array<std::array<QWidget*, 4>, 4> Shape_Tropfen{};  // [column][row]
  QLabel* Label_DruckqualitaetReihen = nullptr;
  QLineEdit* Edit_DruckqualitaetReihen = nullptr;
  QLabel* Label_DruckqualitaetProzent = nullptr;
  QLineEdit* Edit_DruckqualitaetProzent = nullptr;
};

extern TFormServiceDruckqualitaetInfo* FormServiceDruckqualitaetInfo;
