#pragma once
// The layout settings window: places the background picture and the 30
// printer slots of the plant layout that the printer and counters pages show,
// and keeps the layout in layout files (".ly5" with a ".jpg" beside it).
// The pages read the four position arrays whenever they lay out their layout
// view; entry 0 is the picture, entry k + 1 printer slot k.
#include "app/printers/LayoutFile.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TUpDown;

// What a command asks of the file dialog.
struct LayoutFileRequest {
  QString Caption;
  QString DefaultExtension;
  unsigned StartEntry = 0;
  unsigned char Mode = 0;  // 0 open, 1 save
  bool LayoutFolderSet = true;  // else the shell places
  QStringList Extensions1;
  QStringList Extensions2;
  QString DefaultFileName;  // offered in the name field of a save
};

class TForm_AnsichtEinstellen : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_AnsichtEinstellen(QWidget* parent = nullptr);
  ~TForm_AnsichtEinstellen() override;

  // ---- state
  std::uint8_t EditsLive = 0;
  std::uint8_t Modified = 0;
  QString StartupPath;
  QString LayoutPath;
  QString PicturePath;
  int SelectedItem = 0;
  int ClipboardValue = 0;
  QString TitleText = QStringLiteral("Layout");
  QString PictureText = QStringLiteral("Hintergrundbild");
  QString Lan1Text = QStringLiteral("LAN1 Printer");
  QString Lan2Text = QStringLiteral("LAN2 Printer");
  QString ComText = QStringLiteral("COM Printer");
  QString NotSavedText = QStringLiteral("Das Layout wurde noch nicht gespeichert!");
  QString LeaveText = QStringLiteral("Layout einstellen verlassen?");
  std::array<int, layoutfile::kEntries> LayoutLeft{};
  std::array<int, layoutfile::kEntries> LayoutTop{};
  std::array<int, layoutfile::kEntries> LayoutWidth{};
  std::array<int, layoutfile::kEntries> LayoutHeight{};
  // The background picture as the pages show it (null: none).
  QImage Picture;

  layoutfile::LayoutPositions Positions() const;
  void SetPositions(const layoutfile::LayoutPositions& p);

  // ---- operations
  void LoadStartupSettings();
  // True when "Startup.ini" was written.
  bool SaveStartupSettings();
  void LoadLayout();
  // Writes the layout file and its picture at LayoutPath, both or neither;
  // false when they are as they were.
  bool SaveLayout();
  // What the last failed save was about, for its box: code, file and cause.
  int SaveFailureCode = 0;
  QString SaveFailureFile;
  QString SaveFailureCause;
  void TellSaveFailure();
  void SelectFirstItem();
  void ShowSelectedItem();

  // ---- handlers
  void FormShow();
  // True when the window may close.
  bool FormClose();
  void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void BitBtn_OKClick();
  void SpeedButton_AnlageOeffnenClick();
  void SpeedButton_AnlageSpeichernClick();
  void AnlageNeuClick();
  void AnlageOeffnenClick();
  void AnlageImportierenClick();
  void AnlageSpeichernClick();
  void AnlageSpeichernUnterClick();
  void AnlageExportierenNachClick();
  void SpeedButton_BildLadenClick();
  void Edit_BildLinksChange() { EditChange(0); }
  void Edit_BildObenChange() { EditChange(1); }
  void Edit_BildBreiteChange() { EditChange(2); }
  void Edit_BildHoeheChange() { EditChange(3); }
  void Edit_BildLinksMouseDown(Qt::MouseButton b) { EditMouseDown(0, b); }
  void Edit_BildObenMouseDown(Qt::MouseButton b) { EditMouseDown(1, b); }
  void Edit_BildBreiteMouseDown(Qt::MouseButton b) { EditMouseDown(2, b); }
  void Edit_BildHoeheMouseDown(Qt::MouseButton b) { EditMouseDown(3, b); }
  void SpeedButton_UpClick();
  void SpeedButton_DownClick();
  void AnlagePositionKopierenClick();
  void AnlagePositionEinfuegenClick();
  void AnlagePositionEinfuegenAlleClick();

  // Number field by index: 0 left, 1 top, 2 width, 3 height.
  void EditChange(int field);
  void EditMouseDown(int field, Qt::MouseButton button);
  // Saves the layout under `path`; a failure is told and changes nothing.
  void saveAt(const QString& path);
  // True while the field shows red (empty).
  bool FieldIsRed(int field) const;

  // ---- what the window uses of the pages and dialogs (the main window
  // wires the pages' hooks; tests put their own)
  // Lets the user choose a file; false when cancelled or the dialog failed.
  std::function<bool(const LayoutFileRequest&, QString& path)> ChooseFile;
  // Pops up a menu at a point in global coordinates.
  std::function<void(QMenu*, const QPoint&)> PopupAt;
  // The printer page: re-place one item (-1 the picture, 0..29 a slot), the
  // whole view, the markers of the layout editing on or off, the overview
  // mode, and the size of its scrolled area.
  std::function<void(int)> PlaceLayoutItem;
  std::function<void()> RefreshView;
  std::function<void(bool)> ShowLayoutMarkers;
  std::function<void()> SwitchToOverview;
  std::function<QSize()> ScrollBoxSize;
  // Hands the picture to both pages' Image_Ansicht (null: clear them).
  std::function<void(const QImage&)> ShowPicture;
  // The printer page's controls and the main window's page buttons: off
  // while the layout is edited.
  std::function<void(bool on)> EnablePages;
  // The LAYOUT and TMP folders, each ending in "/".
  QString LayoutFolder() const;
  QString TmpFolder() const;

  // ---- components
  QWidget* Panel_Top = nullptr;
  QToolButton* SpeedButton_AnlageOeffnen = nullptr;
  QToolButton* SpeedButton_AnlageSpeichern = nullptr;
  QMenu* PopupMenu_AnlageOeffnen = nullptr;
  QAction* AnlageNeu = nullptr;
  QAction* AnlageOeffnen = nullptr;
  QAction* AnlageImportieren = nullptr;
  QMenu* PopupMenu_AnlageSpeichern = nullptr;
  QAction* AnlageSpeichern = nullptr;
  QAction* AnlageSpeichernUnter = nullptr;
  QAction* AnlageExportierenNach = nullptr;
  QGroupBox* GroupBox_Bild = nullptr;
  QLabel* Label_BildLinks = nullptr;
  QLabel* Label_BildOben = nullptr;
  QLabel* Label_BildBreite = nullptr;
  QLabel* Label_BildHoehe = nullptr;
  QLineEdit* Edit_BildLinks = nullptr;
  QLineEdit* Edit_BildOben = nullptr;
  QLineEdit* Edit_BildBreite = nullptr;
  QLineEdit* Edit_BildHoehe = nullptr;
  TUpDown* UpDown_BildLinks = nullptr;
  TUpDown* UpDown_BildOben = nullptr;
  TUpDown* UpDown_BildBreite = nullptr;
  TUpDown* UpDown_BildHoehe = nullptr;
  QToolButton* SpeedButton_BildLaden = nullptr;
  QToolButton* SpeedButton_Up = nullptr;
  QToolButton* SpeedButton_Down = nullptr;
  QWidget* BottomPanel = nullptr;
  QPushButton* BitBtn_OK = nullptr;
  QMenu* PopupMenu_Bearbeiten = nullptr;
  QAction* AnlagePositionKopieren = nullptr;
  QAction* AnlagePositionEinfuegen = nullptr;
  QAction* AnlagePositionEinfuegenAlle = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  // Esc and Enter close through FormKeyDown; the dialog's own rejection
  // would hide the window without asking.
  void reject() override {}

 private:
  QLineEdit* edit(int field) const;
  TUpDown* upDown(int field) const;
  std::array<int, layoutfile::kEntries>& array(int field);
  void writeFields(int entry);
  void setCaptionFor(const QString& layoutPath);
  void newLayout();
  void defaultPositions();
  bool runFileCommand(const LayoutFileRequest& request, QString& path);
  QString ownFileName() const;
  void popUpBelow(QMenu* menu, QWidget* button, int dx, int dy);
  int focusedField() const;
  void applyPicture(const QImage& picture);
  bool chooseWithFileDialog(const LayoutFileRequest& request, QString& path);
};

extern TForm_AnsichtEinstellen* Form_AnsichtEinstellen;
