#pragma once
// The program's one file dialog: an explorer-like window over the folders of
// the file system (and the virtual "Computer" folder) with Home and Browse
// menus, a list with three views, file operations through a private
// clipboard folder, and a picture preview. One instance lives for the whole
// program; each showing is prepared from one request (FileDialogRequest.h).
//
// Paths use "/": GetFileName() returns the current folder, "/" and the file
// name.
#include "files/FileDialogRequest.h"

#include <QDialog>
#include <QPointer>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStyle>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class QAbstractItemView;
class QAction;
class QHBoxLayout;
class QKeyEvent;
class QSpacerItem;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QWidget;
class FileDialogModel;

// A folder that cannot be opened; thrown out of navigation and Prepare.
class FileDialogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FolderEntry {
  QString Caption;
  QString Path;
  QString Root;
};

// One listed item. Details are fetched only when a row is about to be shown.
struct PShellItem {
  QString Path;         // parsing form of the item
  QString Name;         // name on disk (the display name may differ in case)
  bool IsFolder = false;
  unsigned char Dirty = 1;
  QString DisplayName;
  QString TypeName;
  QString Modified;
  QIcon Icon;
  bool IconFetched = false;
  qint64 Size = 0;
  quint32 Attributes = 0;  // read-only 0x1, hidden 0x2, system 0x4, archive 0x20
};

class TForm_FileDialog : public QDialog {
  Q_OBJECT
 public:
  enum ViewStyle { ViewIcons = 0, ViewList = 1, ViewReport = 3 };
  static constexpr int kResultOk = FileDialogResult::kOk;
  static constexpr int kResultCancel = FileDialogResult::kCancel;

  TForm_FileDialog();
  ~TForm_FileDialog() override;

  // Makes the dialog ready for the request: its title, menus, lists,
  // buttons, mode and clipboard folder, all of them from the request; opens
  // the start place. Throws FileDialogError when the start place cannot be
  // opened.
  void Prepare(const FileDialogRequest& request);
  // Prepares the dialog and shows it modally; when `choose` is given, it
  // answers in the user's place once the dialog is prepared (tests).
  using Chooser = std::function<FileDialogResult(const FileDialogRequest&)>;
  FileDialogResult Run(const FileDialogRequest& request, const Chooser& choose = {});
  // The choice of the last showing, with its closing code.
  FileDialogResult Result(int code) const;
  QString GetFileName() const;
  QString GetRootFolder() const;

  // Listing (the rows of the list).
  void ListFolder(const QString& folder);
  void ClearItems();
  PShellItem* ItemAt(int index);
  int ItemCount() const;
  // First item whose display name begins with text (lower case), from start,
  // wrapping to 0 when asked and start > 0; -1 when none.
  int FindItem(const QString& text, int start, bool wrap) const;
  int ItemIndex() const;
  void SelectItem(int index);  // -1: no selection
  void SelectionStep();

  // Navigation.
  void ShowFolder(const QString& folder);
  // Save mode: checks the name field before OK closes the dialog.
  bool acceptTypedName();
  void NavigateTo(const QString& path);
  void OpenHomeEntry(const QString& path, const QString& caption);
  void OpenBrowseEntry(const QString& path, const QString& caption);
  void HomeClick(int n);
  void BrowseClick(int n);
  void SpeedButton_BackClick();
  void SpeedButton_HomeClick();
  void SpeedButton_BrowseClick();
  void SpeedButton_RefreshClick();
  void SpeedButton_IconsClick();
  void SpeedButton_ListClick();
  void SpeedButton_ReportClick();
  void lstvwVirtualListDblClick();
  bool lstvwVirtualListKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Keys in the name field; true when the key was the dialog's.
  bool fileNameKeyDown(const QKeyEvent& key);
  // A caption of the detail list's columns 0 to 4 (name, size, type,
  // changed, attributes), as a language file gives it.
  void SetColumnCaption(int column, const QString& caption);
  QString ColumnCaption(int column) const;

  // File operations and the clipboard folder. A move (1) whose copy is whole
  // but whose source could not be deleted entirely gives -2, as does a
  // rename (4) onto a name that is there (nothing is replaced).
  int ShellOperation(int function, const QString& source, const QString& target, quint32 flags);
  int LoadClipboardIndex();
  // False when the index could not be written.
  bool AddToClipboardIndex(const QString& name);
  // False when an entry of that name stays (the trash could not take it).
  bool RemoveFromClipboardIndex(const QString& name);
  void ClearClipboard();
  void InsertFromClipboard(const QString& name);
  void SpeedButton_DeleteClick();
  void SpeedButton_CutClick();
  void SpeedButton_CopyClick();
  void SpeedButton_InsertClick();
  void InsertClick(int n);
  void InsertListeLoeschenClick();
  void SpeedButton_RenameClick();
  void SpeedButton_MakeDirClick();

  // Toolbar.
  void UpdateOkButton(bool folderOrNothing);
  void EnableForFolder();
  void EnableForFile();
  void DisableItemButtons();

  // Preview and window handling.
  void UpdatePreview();
  void CloseLargePreview();
  void SpeedButton_VorschauClick();
  void CheckBox_SizeClick();
  void FormMouseWheelUp();
  void FormMouseWheelDown();
  void Panel_UntenDblClick();

  // Accept (1) or cancel (2); refused while a panel is disabled.
  void SpeedButton_OKClick();
  void SpeedButton_AbbrechenClick();
  void done(int result) override;
  void reject() override;

  // Questions to the user; tests put scripted answers in place.
  std::function<bool(const QString& question)> Confirm;
  std::function<bool(const QString& title, const QString& prompt, QString& answer)> InputQuery;
  // Folder picker rooted at a folder; empty when cancelled.
  std::function<QString(const QString& root)> PickFolder;

  // State, as the last request prepared it (the lists hold ".ext").
  std::array<FolderEntry, 12> HomeEntries;
  std::array<FolderEntry, 12> BrowseEntries;
  std::array<QString, 10> ExtensionList1;
  std::array<QString, 10> ExtensionList2;
  std::array<QString, 10> FilterList;
  QString DialogTitle;
  QString DefaultExtension = QStringLiteral(".*");
  quint32 EnumFlags = 96;
  quint32 ButtonMask = 0xFFFFFFFFu;
  unsigned char Mode = 0;
  QString RootFolder;
  QString CurrentFolder;
  QString ShownFolder;
  QString ListedFolder;
  QString FileName;
  QString BaseName;
  QString FileExtension;
  QString ResultPath;
  QString ClipboardFolder;
  QString TextOpen = QStringLiteral("Öffnen");
  QString TextSave = QStringLiteral("Speichern");
  QString TextCancel = QStringLiteral("Abbrechen");
  QString TextNewFolderTitle = QStringLiteral("Neuer Ordner");
  QString TextNewFolderPrompt = QStringLiteral("Ordnername:");
  QString TextNewFolderName = QStringLiteral("Neuer Ordner");
  QString TextRenameTitle = QStringLiteral("Umbenennen");
  QString TextRenamePrompt = QStringLiteral("Neuer Name:");
  QList<PShellItem> Items;
  static inline bool FirstShow = true;
  static inline QRect SavedBounds;

  // Components.
  QWidget* Panel_Oben = nullptr;
  QWidget* Panel_Mitte = nullptr;
  QWidget* Panel_Unten = nullptr;
  QToolButton* SpeedButton_Back = nullptr;
  QToolButton* SpeedButton_Home = nullptr;
  QToolButton* SpeedButton_Browse = nullptr;
  QToolButton* SpeedButton_Refresh = nullptr;
  QToolButton* SpeedButton_Icons = nullptr;
  QToolButton* SpeedButton_List = nullptr;
  QToolButton* SpeedButton_Report = nullptr;
  QToolButton* SpeedButton_Delete = nullptr;
  QToolButton* SpeedButton_Cut = nullptr;
  QToolButton* SpeedButton_Copy = nullptr;
  QToolButton* SpeedButton_Insert = nullptr;
  QToolButton* SpeedButton_Rename = nullptr;
  QToolButton* SpeedButton_MakeDir = nullptr;
  QToolButton* SpeedButton_OK = nullptr;
  QToolButton* SpeedButton_Abbrechen = nullptr;
  QToolButton* SpeedButton_Vorschau = nullptr;
  QMenu* PopupMenu_Home = nullptr;
  QMenu* PopupMenu_Browse = nullptr;
  QMenu* PopupMenu_Insert = nullptr;
  std::array<QAction*, 12> Home{};
  std::array<QAction*, 12> Browse{};
  std::array<QAction*, 10> Insert{};
  QAction* InsertListeLoeschen = nullptr;
  QLineEdit* Edit_Pfad = nullptr;
  QLineEdit* Edit_FileName = nullptr;
  QLabel* Label_FileName = nullptr;
  QStackedWidget* lstvwVirtualList = nullptr;
  QListView* ListView = nullptr;
  QTreeView* DetailsView = nullptr;
  QPlainTextEdit* Memo_Insert = nullptr;
  QLabel* Image_Vorschau = nullptr;
  QWidget* Panel_Vorschau = nullptr;
  QLabel* Image_VorschauGross = nullptr;
  QCheckBox* CheckBox_Size = nullptr;
  QLabel* Image_ChangeSize = nullptr;
  QImage LargePicture;

  int ViewStyleShown() const { return viewStyle_; }
  bool IsBusy() const { return busy_ > 0; }
  // The list's item pictures are read from the first showing on.
  bool ItemIconsShown() const { return iconsShown_; }

 signals:
  // Ctrl+P in the list: a picture of the dialog is to be printed.
  void printRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  friend struct BusyLook;
  friend struct OperationFrame;
  void cutOrCopy(bool cut);
  void buildWindow();
  void setIconsOnce();
  void FormShow();
  void OfferOwnName();
  bool panelsEnabled() const;
  void computeResult(int result);
  void setViewStyle(int style);
  void busyOn();
  void busyOff();
  void beginOperation();
  void endOperation();
  void relist(const QString& name);
  void fetchDetails(PShellItem& item);
  bool listed(const QString& ext, bool folder) const;
  void rebuildInsertMenu();
  bool saveClipboardIndex();
  QStringList copiedNames() const;
  bool recordCopies(const QStringList& names);
  bool forgetCopy(const QString& name);
  void rememberCopy(const QString& name);
  bool releaseClipboardEntry(const QString& name);
  bool moveToTrash(const QString& path);
  void sayNotMovedToTrash(const QStringList& names);
  void sayFailed(const QString& text);
  void popupAtButton(QMenu* menu, QToolButton* button);
  void rebuildEntryMenu(std::array<FolderEntry, 12>& entries, std::array<QAction*, 12>& items);
  void setEntry(FolderEntry& entry, const FileDialogPlace& place);
  void setUp(const FileDialogRequest& request);
  void useClipboardFolder(QString path);
  void setItemButtons(bool del, bool cut, bool copy, bool rename);
  void showLargePicture();
  QString itemPath(const QString& displayName) const;
  QStringList clipboardLines() const;
  void guarded(const std::function<void()>& fn);

  FileDialogModel* model_ = nullptr;
  QSpacerItem* okIndent_ = nullptr;
  std::vector<std::pair<QToolButton*, QStyle::StandardPixmap>> iconsToSet_;
  bool iconsShown_ = false;
  QHBoxLayout* bottomRow_ = nullptr;
  int viewStyle_ = ViewList;
  int busy_ = 0;
  bool quiet_ = false;
  bool dragging_ = false;
  QPoint dragStart_;
  QSize sizeAtDragStart_;
  bool largePreviewShown_ = false;
  QPointer<QWidget> centreOver_;
};

extern TForm_FileDialog* Form_FileDialog;
