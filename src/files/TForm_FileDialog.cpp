/*
 * Implements the file dialog: Run turns a request into filters, menus and button states, lists the
 * start folder and shows the window modally; done computes the result just before it closes. A
 * folder's entries pass the extension filter into Items, which one model serves to two views
 * sharing a selection. SelectItem selects quietly, and SelectionStep then brings name field,
 * buttons and preview into line. File operations lock the three panels, and done and closeEvent
 * refuse while one of them is disabled. Cut and copied items wait in ClipboardFolder, tracked by
 * two list files there.
 */
#include "files/TForm_FileDialog.h"

#include "platform/DataRoot.h"
#include "platform/FsNamespace.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/TextList.h"
#include "platform/WindowHelpers.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

namespace fsn = platform::fsnamespace;

namespace {

// Names the clipboard entries, newest first, one bare name per line. It lies among the entries
// themselves, which is why cutOrCopy refuses an item of this name.
const QString kIndexFile = QStringLiteral("~INDEX.LST");
// The names of the clipboard entries that were copied, not cut: only those
// may be deleted for good when they leave the clipboard.
const QString kCopiesFile = QStringLiteral("~COPIES.LST");
// Has to agree with the ten actions of the Insert menu: entries from index 10 on are released, and
// InsertClick takes no index above 9.
constexpr int kMaxIndexLines = 10;
// Colours are written blue, green, red, as colourFromBgr takes them: 0x00FFFF is blue 00, green
// FF, red FF, hence yellow.
const quint32 kCream = 0xF0FBFF;
const quint32 kYellow = 0x00FFFF;
const quint32 kSilver = 0xC0C0C0;
const quint32 kSkyBlue = 0xF0CAA6;

// Names taken from the clipboard index must stay inside the clipboard folder.
bool isBareName(const QString& name) {
  // An empty name is refused too: appended to the clipboard folder it would stand for the folder
  // itself, and releasing it would take the whole clipboard along.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool entryExists(const QString& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as something standing at
  // the path. With the error code passed, a failed query does not throw.
  return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), ec));
}

QString defaultClipboardFolder() { return platform::dataRoot() + QStringLiteral("/TMP/"); }

bool isPreviewable(const QString& ext) {
  static const QStringList kPreviewable = {
      QStringLiteral(".bmp"), QStringLiteral(".dib"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
      QStringLiteral(".jpe"), QStringLiteral(".jfif"), QStringLiteral(".ico"), QStringLiteral(".emf"),
      QStringLiteral(".emz"), QStringLiteral(".wmf"), QStringLiteral(".wmz")};
  // The comparison is exact, so the extension has to come with its dot and in lower case; ".JPG"
  // would not be found.
  return kPreviewable.contains(ext);
}

bool inList(const std::array<QString, 10>& list, const QString& ext) {
  // fillList turns "*" into ".*". In the first slot it matches every extension, even an empty one;
  // in a later slot it is compared as plain text.
  if (list[0] == QLatin1String(".*")) return true;
  for (const QString& e : list) {
    // Unused slots are empty strings. Skipping them keeps a file without an extension from
    // matching one.
    if (!e.isEmpty() && e == ext) return true;
  }
  return false;
}

QString folderJoin(const QString& folder, const QString& name) {
  // Keeps the root from doubling its slash: "/" and "a" give "/a", while "/x" and "a" give "/x/a".
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

// A folder chooser that cannot leave the folder it is rooted at.
QString pickFolderBelow(QWidget* parent, const QString& root) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("FolderPicker"));
  dialog.setWindowTitle(QString());
  auto* model = new QFileSystemModel(&dialog);
  model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
  // A virtual folder is no directory on disk, so the tree starts at "/" instead.
  const QString start = fsn::isVirtual(root) ? QStringLiteral("/") : root;
  model->setRootPath(start);
  auto* tree = new QTreeView(&dialog);
  tree->setModel(model);
  tree->setRootIndex(model->index(start));
  for (int c = 1; c < model->columnCount(); ++c) tree->hideColumn(c);
  tree->header()->hide();
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(tree);
  layout->addWidget(buttons);
  dialog.resize(360, 420);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return {};
  // OK can be pressed with no current row. The empty string then has the same effect as a cancel:
  // OpenBrowseEntry stays in its folder.
  const QModelIndex picked = tree->currentIndex();
  return picked.isValid() ? model->filePath(picked) : QString();
}

}  // namespace

// The rows of the list, produced on demand; details are fetched only for
// rows that are drawn.
class FileDialogModel : public QAbstractTableModel {
 public:
  explicit FileDialogModel(TForm_FileDialog* dialog) : QAbstractTableModel(dialog), d_(dialog) {}
  // Items is to be changed inside this bracket while the views are attached, since they hold
  // indexes into the rows. The reset also empties the shared selection without a selectionChanged
  // signal, so the caller has to select a row and run SelectionStep itself.
  void reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : d_->ItemCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || section < 0 || section >= 5) return {};
    if (role == Qt::DisplayRole) return captions[section];
    if (role == Qt::TextAlignmentRole)
      return int((section == 1 || section == 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // An invalid index has row -1, for which ItemAt gives null.
    PShellItem* item = d_->ItemAt(index.row());
    if (!item) return {};
    const int col = index.column();
    if (role == Qt::DisplayRole && col == 0) return item->DisplayName;
    if (role == Qt::TextAlignmentRole)
      return int((col == 1 || col == 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && col == 0)
      return (item->Attributes & 0x7) ? platform::colourFromBgr(kSilver) : QColor(Qt::black);
    if (role != Qt::DisplayRole && role != Qt::DecorationRole) return {};
    if (role == Qt::DecorationRole) {
      if (col != 0 || !d_->ItemIconsShown()) return {};
      fetchIcon(*item);
      return item->Icon;
    }
    // Just the text of columns 1 to 4 gets this far, so a view that shows names alone does not
    // make the model read file details.
    fetch(*item);
    switch (col) {
      case 1: return item->IsFolder ? QString() : QString::number(item->Size);
      case 2: return item->TypeName;
      case 3: return item->Modified;
      case 4: {
        // One letter per bit, put together in this order: 0x3 gives "RH".
        QString letters;
        if (item->Attributes & 0x1) letters += QLatin1Char('R');
        if (item->Attributes & 0x2) letters += QLatin1Char('H');
        if (item->Attributes & 0x4) letters += QLatin1Char('S');
        if (item->Attributes & 0x20) letters += QLatin1Char('A');
        return letters;
      }
    }
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  static void fetchIcon(PShellItem& item) {
    if (item.IconFetched) return;
    // Marked before the lookup, so the provider is asked once per item whatever it answers.
    item.IconFetched = true;
    static QFileIconProvider icons;
    if (fsn::isVirtual(item.Path))
      item.Icon = icons.icon(item.Path == platform::kNetworkFolder ? QAbstractFileIconProvider::Network
                                                                   : QAbstractFileIconProvider::Computer);
    else
      item.Icon = icons.icon(QFileInfo(item.Path));
  }

  static void fetch(PShellItem& item) {
    // Details are read once per item: Dirty is 0 from then on. A refresh builds new items, and
    // with them the details are read anew.
    if (!item.Dirty) return;
    if (fsn::isVirtual(item.Path)) {
      item.TypeName = fsn::typeName(item.Path);
    } else {
      const QFileInfo fi(item.Path);
      item.TypeName = fsn::typeName(item.Path);
      item.Size = fi.isDir() ? 0 : fi.size();
      item.Attributes = 0;
      // Read-only means that this process may not write the file. A dangling link, for which
      // exists gives false, does not get the bit.
      if (fi.exists() && !fi.isWritable()) item.Attributes |= 0x1;
      // The hidden bit is derived from a leading dot in the name.
      if (fi.fileName().startsWith(QLatin1Char('.'))) item.Attributes |= 0x2;
      const QDateTime t = fi.lastModified();
      // A time of exactly 0 ms since 1970 is taken as unknown and leaves the column empty.
      item.Modified = (t.isValid() && t.toMSecsSinceEpoch() != 0)
                          ? t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                          : QString();
    }
    item.Dirty = 0;
  }

  QStringList captions = {QStringLiteral("Name"), QStringLiteral("Grösse"), QStringLiteral("Typ"),
                          QStringLiteral("Geändert am"), QStringLiteral("Attribute")};

 private:
  TForm_FileDialog* d_;
};

namespace {

// Type-ahead of the list goes through the dialog's own search.
template <typename View>
class SearchingView : public View {
 public:
  SearchingView(TForm_FileDialog* dialog, QWidget* parent) : View(parent), dialog_(dialog) {}
  void keyboardSearch(const QString& text) override {
    if (text.isEmpty()) return;
    // Keys that follow within the system's input interval extend the search text; a later key
    // starts a new one.
    const bool continuing = timer_.isValid() && timer_.elapsed() < QApplication::keyboardInputInterval();
    timer_.restart();
    typed_ = continuing ? typed_ + text : text;
    const int current = dialog_->ItemIndex();
    // A new search starts below the selected row, so the same letter typed with pauses walks from
    // match to match. A continued one starts at the selected row, so that after "p" found "plan",
    // "pl" may stay there. With nothing selected, both start at row 0.
    int start = continuing ? std::max(current, 0) : current + 1;
    if (start >= dialog_->ItemCount()) start = 0;
    const int found = dialog_->FindItem(typed_, start, true);
    if (found >= 0) {
      // SelectItem alone would leave the name field, the buttons and the preview at the previous
      // row. Without a match the selection stays as it is.
      dialog_->SelectItem(found);
      dialog_->SelectionStep();
    }
  }

 private:
  TForm_FileDialog* dialog_;
  QString typed_;
  QElapsedTimer timer_;
};

}  // namespace

TForm_FileDialog* Form_FileDialog = nullptr;

// The busy look: yellow list and the hourglass while a navigation runs.
struct BusyLook {
  explicit BusyLook(TForm_FileDialog* d) : d_(d) { d_->busyOn(); }
  // As a destructor it also runs when a navigation throws FileDialogError, so the hourglass does
  // not stay behind.
  ~BusyLook() { d_->busyOff(); }
  TForm_FileDialog* d_;
};

// The frame of every file operation: no navigation, no closing, no list keys.
struct OperationFrame {
  explicit OperationFrame(TForm_FileDialog* d) : d_(d) { d_->beginOperation(); }
  // The operations return early in several places, for instance when the user declines; the
  // destructor unlocks the panels on each of those ways.
  ~OperationFrame() { d_->endOperation(); }
  TForm_FileDialog* d_;
};

TForm_FileDialog::TForm_FileDialog() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("Form_FileDialog"));
  setWindowTitle(QString());
  ClipboardFolder = defaultClipboardFolder();
  buildWindow();

  // Confirm, InputQuery and PickFolder are function members, so they can be replaced from outside.
  // Where they are called, an empty one counts as the user having declined.
  Confirm = [this](const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), question, QMessageBox::NoButton, this);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    // Leaving the box in another way than by its OK button counts as no.
    return box.clickedButton() == ok;
  };
  InputQuery = [this](const QString& title, const QString& prompt, QString& answer) {
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, answer, &ok);
    // answer goes in as the proposal and is overwritten on OK alone, so a cancel leaves the
    // caller's text as it was.
    if (ok) answer = text;
    return ok;
  };
  PickFolder = [this](const QString& root) { return pickFolderBelow(this, root); };

  // Start in "Computer" with the List view.
  ShowFolder(platform::kComputerFolder);
  SpeedButton_List->setChecked(true);
  setViewStyle(ViewList);
  // There are no places yet, so the menu items stay hidden until rebuildEntryMenu fills them from
  // a request.
  for (auto* items : {&Home, &Browse}) {
    for (QAction* a : *items) {
      a->setText(QString());
      a->setEnabled(false);
      a->setVisible(false);
    }
  }
}

TForm_FileDialog::~TForm_FileDialog() {
  // Other code reaches the dialog through this pointer; it must not go on pointing at a destroyed
  // window.
  if (Form_FileDialog == this) Form_FileDialog = nullptr;
  // The model still exists here, as child objects are destroyed later by the base class, so the
  // rows can go through its reset.
  ClearItems();
}

void TForm_FileDialog::buildWindow() {
  setFont(QFont(QStringLiteral("Verdana"), 8));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto makeButton = [this](QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // The icon is merely noted down; setIconsOnce loads it when the window is first shown.
    iconsToSet_.emplace_back(b, icon);
    b->setFixedSize(35, 35);
    b->setAutoRaise(true);
    return b;
  };

  Panel_Oben = new QWidget(this);
  Panel_Oben->setObjectName(QStringLiteral("Panel_Oben"));
  Panel_Oben->setFixedHeight(35);
  auto* top = new QHBoxLayout(Panel_Oben);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  SpeedButton_Back = makeButton(Panel_Oben, "SpeedButton_Back", QStringLiteral("Zurück"), QStyle::SP_FileDialogToParent);
  SpeedButton_Home = makeButton(Panel_Oben, "SpeedButton_Home", QStringLiteral("Home"), QStyle::SP_DirHomeIcon);
  SpeedButton_Browse = makeButton(Panel_Oben, "SpeedButton_Browse", QStringLiteral("Suchen"), QStyle::SP_DirOpenIcon);
  SpeedButton_Refresh = makeButton(Panel_Oben, "SpeedButton_Refresh", QStringLiteral("Aktualisieren"), QStyle::SP_BrowserReload);
  SpeedButton_Icons = makeButton(Panel_Oben, "SpeedButton_Icons", QStringLiteral("Symbole"), QStyle::SP_FileDialogContentsView);
  SpeedButton_List = makeButton(Panel_Oben, "SpeedButton_List", QStringLiteral("Liste"), QStyle::SP_FileDialogListView);
  SpeedButton_Report = makeButton(Panel_Oben, "SpeedButton_Report", QStringLiteral("Details"), QStyle::SP_FileDialogDetailedView);
  SpeedButton_Delete = makeButton(Panel_Oben, "SpeedButton_Delete", QStringLiteral("Löschen"), QStyle::SP_TrashIcon);
  SpeedButton_Cut = makeButton(Panel_Oben, "SpeedButton_Cut", QStringLiteral("Ausschneiden"), QStyle::SP_DialogDiscardButton);
  SpeedButton_Copy = makeButton(Panel_Oben, "SpeedButton_Copy", QStringLiteral("Kopieren"), QStyle::SP_FileIcon);
  SpeedButton_Insert = makeButton(Panel_Oben, "SpeedButton_Insert", QStringLiteral("Einfügen"), QStyle::SP_DialogSaveButton);
  SpeedButton_Rename = makeButton(Panel_Oben, "SpeedButton_Rename", QStringLiteral("Umbenennen"), QStyle::SP_FileLinkIcon);
  SpeedButton_MakeDir = makeButton(Panel_Oben, "SpeedButton_MakeDir", QStringLiteral("Neuer Ordner"), QStyle::SP_FileDialogNewFolder);
  for (QToolButton* b : {SpeedButton_Back, SpeedButton_Home, SpeedButton_Browse, SpeedButton_Refresh, SpeedButton_Icons,
                         SpeedButton_List, SpeedButton_Report})
    top->addWidget(b);
  top->addStretch(1);
  for (QToolButton* b : {SpeedButton_Delete, SpeedButton_Cut, SpeedButton_Copy, SpeedButton_Insert, SpeedButton_Rename,
                         SpeedButton_MakeDir})
    top->addWidget(b);
  auto* views = new QButtonGroup(this);
  // Exactly one view button is checked at a time. CloseLargePreview relies on this when it reads
  // from the buttons which view to return to.
  views->setExclusive(true);
  for (QToolButton* b : {SpeedButton_Icons, SpeedButton_List, SpeedButton_Report}) {
    b->setCheckable(true);
    views->addButton(b);
  }

  PopupMenu_Home = new QMenu(this);
  PopupMenu_Home->setObjectName(QStringLiteral("PopupMenu_Home"));
  PopupMenu_Browse = new QMenu(this);
  PopupMenu_Browse->setObjectName(QStringLiteral("PopupMenu_Browse"));
  PopupMenu_Insert = new QMenu(this);
  PopupMenu_Insert->setObjectName(QStringLiteral("PopupMenu_Insert"));
  // The actions are made once and refilled for each request. The index caught by the lambda is the
  // place's index in HomeEntries or BrowseEntries, so menu and arrays have to keep the same order
  // and length.
  for (int i = 0; i < 12; ++i) {
    Home[i] = PopupMenu_Home->addAction(QString());
    Home[i]->setObjectName(QStringLiteral("Home%1").arg(i));
    connect(Home[i], &QAction::triggered, this, [this, i] { HomeClick(i); });
    Browse[i] = PopupMenu_Browse->addAction(QString());
    Browse[i]->setObjectName(QStringLiteral("Browse%1").arg(i));
    connect(Browse[i], &QAction::triggered, this, [this, i] { BrowseClick(i); });
  }
  for (int i = 0; i < 10; ++i) {
    Insert[i] = PopupMenu_Insert->addAction(QString());
    Insert[i]->setObjectName(QStringLiteral("Insert%1").arg(i));
    Insert[i]->setVisible(false);
    connect(Insert[i], &QAction::triggered, this, [this, i] { InsertClick(i); });
  }
  PopupMenu_Insert->addSeparator()->setObjectName(QStringLiteral("N1"));
  InsertListeLoeschen = PopupMenu_Insert->addAction(QStringLiteral("Liste löschen"));
  InsertListeLoeschen->setObjectName(QStringLiteral("InsertListeLoeschen"));
  connect(InsertListeLoeschen, &QAction::triggered, this, [this] { InsertListeLoeschenClick(); });

  connect(SpeedButton_Back, &QToolButton::clicked, this, [this] { SpeedButton_BackClick(); });
  connect(SpeedButton_Home, &QToolButton::clicked, this, [this] { SpeedButton_HomeClick(); });
  connect(SpeedButton_Browse, &QToolButton::clicked, this, [this] { SpeedButton_BrowseClick(); });
  connect(SpeedButton_Refresh, &QToolButton::clicked, this, [this] { SpeedButton_RefreshClick(); });
  connect(SpeedButton_Icons, &QToolButton::clicked, this, [this] { SpeedButton_IconsClick(); });
  connect(SpeedButton_List, &QToolButton::clicked, this, [this] { SpeedButton_ListClick(); });
  connect(SpeedButton_Report, &QToolButton::clicked, this, [this] { SpeedButton_ReportClick(); });
  connect(SpeedButton_Delete, &QToolButton::clicked, this, [this] { SpeedButton_DeleteClick(); });
  connect(SpeedButton_Cut, &QToolButton::clicked, this, [this] { SpeedButton_CutClick(); });
  connect(SpeedButton_Copy, &QToolButton::clicked, this, [this] { SpeedButton_CopyClick(); });
  connect(SpeedButton_Insert, &QToolButton::clicked, this, [this] { SpeedButton_InsertClick(); });
  connect(SpeedButton_Rename, &QToolButton::clicked, this, [this] { SpeedButton_RenameClick(); });
  connect(SpeedButton_MakeDir, &QToolButton::clicked, this, [this] { SpeedButton_MakeDirClick(); });

  Panel_Mitte = new QWidget(this);
  Panel_Mitte->setObjectName(QStringLiteral("Panel_Mitte"));
  auto* middle = new QVBoxLayout(Panel_Mitte);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(2);
  Edit_Pfad = new QLineEdit(Panel_Mitte);
  Edit_Pfad->setObjectName(QStringLiteral("Edit_Pfad"));
  Edit_Pfad->setReadOnly(true);
  platform::setBackgroundColour(Edit_Pfad, platform::colourFromBgr(kCream));
  {
    QPalette p = Edit_Pfad->palette();
    p.setColor(QPalette::Base, platform::colourFromBgr(kCream));
    Edit_Pfad->setPalette(p);
  }
  middle->addWidget(Edit_Pfad);

  model_ = new FileDialogModel(this);
  lstvwVirtualList = new QStackedWidget(Panel_Mitte);
  lstvwVirtualList->setObjectName(QStringLiteral("lstvwVirtualList"));
  ListView = new SearchingView<QListView>(this, lstvwVirtualList);
  ListView->setObjectName(QStringLiteral("lstvwVirtualList_Items"));
  DetailsView = new SearchingView<QTreeView>(this, lstvwVirtualList);
  DetailsView->setObjectName(QStringLiteral("lstvwVirtualList_Details"));
  ListView->setModel(model_);
  DetailsView->setModel(model_);
  // With one selection model for both views, ItemIndex can ask the ListView whichever view is
  // showing, a change of view keeps the selected row, and the single connection below hears both.
  DetailsView->setSelectionModel(ListView->selectionModel());
  DetailsView->setRootIsDecorated(false);
  DetailsView->setUniformRowHeights(true);
  DetailsView->setAllColumnsShowFocus(true);
  const int widths[5] = {318, 100, 210, 140, 70};
  DetailsView->header()->setMinimumSectionSize(50);
  for (int c = 0; c < 5; ++c) DetailsView->header()->resizeSection(c, widths[c]);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ListView), static_cast<QAbstractItemView*>(DetailsView)}) {
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keys arrive at the view and wheel events at its viewport, so eventFilter has to watch both.
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    v->viewport()->setCursor(Qt::PointingHandCursor);
    connect(v, &QAbstractItemView::doubleClicked, this, [this] { lstvwVirtualListDblClick(); });
  }
  lstvwVirtualList->addWidget(ListView);
  lstvwVirtualList->addWidget(DetailsView);
  lstvwVirtualList->installEventFilter(this);
  // SelectItem sets quiet_ while it changes the selection, so this reacts to what the user selects
  // and not to the dialog's own selecting.
  connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!quiet_) SelectionStep();
  });
  middle->addWidget(lstvwVirtualList, 1);
  // Called without a matching busyOn: the count stays at 0, no cursor is restored, and the views
  // simply get their cream colour.
  busyOff();

  auto* nameRow = new QHBoxLayout();
  nameRow->setSpacing(0);
  Label_FileName = new QLabel(QStringLiteral("Dateiname:"), Panel_Mitte);
  Label_FileName->setObjectName(QStringLiteral("Label_FileName"));
  Edit_FileName = new QLineEdit(Panel_Mitte);
  Edit_FileName->setObjectName(QStringLiteral("Edit_FileName"));
  nameRow->addWidget(Label_FileName);
  nameRow->addSpacing(3);
  nameRow->addWidget(Edit_FileName, 1);
  middle->addLayout(nameRow);
  Edit_FileName->installEventFilter(this);
  // Typing matters in save mode alone; in the other modes the field is read-only and is filled by
  // the dialog.
  connect(Edit_FileName, &QLineEdit::textChanged, this, [this] {
    if (Mode != 1) return;
    const QString t = Edit_FileName->text();
    qsizetype lead = 0;
    while (lead < t.size() && t[lead] == QLatin1Char(' ')) ++lead;
    // setText emits textChanged again. The nested call sees the text without leading spaces and
    // does the steps below, so this one ends here.
    if (lead > 0) {
      Edit_FileName->setText(t.mid(lead));
      return;
    }
    SpeedButton_OK->setVisible(true);
    SpeedButton_OK->setEnabled(!t.isEmpty());
    UpdatePreview();
  });

  // The clipboard index in memory, kept as text in a field that stays hidden. clipboardLines reads
  // it and saveClipboardIndex writes it to disk, so a change to one has to be carried to the other
  // by the caller.
  Memo_Insert = new QPlainTextEdit(Panel_Mitte);
  Memo_Insert->setObjectName(QStringLiteral("Memo_Insert"));
  Memo_Insert->hide();

  Panel_Vorschau = new QWidget(Panel_Mitte);
  Panel_Vorschau->setObjectName(QStringLiteral("Panel_Vorschau"));
  Panel_Vorschau->setAutoFillBackground(true);
  auto* pv = new QVBoxLayout(Panel_Vorschau);
  CheckBox_Size = new QCheckBox(QStringLiteral("100x120"), Panel_Vorschau);
  CheckBox_Size->setObjectName(QStringLiteral("CheckBox_Size"));
  // clicked, unlike toggled, is not emitted by setChecked. SpeedButton_VorschauClick can therefore
  // check the box first and call the handler itself once the panel is showing.
  connect(CheckBox_Size, &QCheckBox::clicked, this, [this] { CheckBox_SizeClick(); });
  Image_VorschauGross = new QLabel(Panel_Vorschau);
  Image_VorschauGross->setObjectName(QStringLiteral("Image_VorschauGross"));
  Image_VorschauGross->setAlignment(Qt::AlignCenter);
  Image_VorschauGross->setCursor(Qt::PointingHandCursor);
  Image_VorschauGross->installEventFilter(this);
  pv->addWidget(CheckBox_Size);
  pv->addWidget(Image_VorschauGross, 1);
  Panel_Vorschau->hide();

  Panel_Unten = new QWidget(this);
  Panel_Unten->setObjectName(QStringLiteral("Panel_Unten"));
  Panel_Unten->setFixedHeight(33);
  Panel_Unten->installEventFilter(this);
  auto* bottom = new QHBoxLayout(Panel_Unten);
  bottom->setContentsMargins(0, 2, 2, 2);
  bottom->setSpacing(0);
  SpeedButton_OK = new QToolButton(Panel_Unten);
  SpeedButton_OK->setObjectName(QStringLiteral("SpeedButton_OK"));
  SpeedButton_OK->setText(QStringLiteral("OK"));
  SpeedButton_OK->setFixedSize(105, 25);
  SpeedButton_Abbrechen = new QToolButton(Panel_Unten);
  SpeedButton_Abbrechen->setObjectName(QStringLiteral("SpeedButton_Abbrechen"));
  SpeedButton_Abbrechen->setText(QStringLiteral("Abbrechen"));
  SpeedButton_Abbrechen->setFixedSize(105, 25);
  SpeedButton_Vorschau = new QToolButton(Panel_Unten);
  SpeedButton_Vorschau->setObjectName(QStringLiteral("SpeedButton_Vorschau"));
  SpeedButton_Vorschau->setFixedSize(105, 25);
  Image_Vorschau = new QLabel(SpeedButton_Vorschau);
  Image_Vorschau->setObjectName(QStringLiteral("Image_Vorschau"));
  Image_Vorschau->setGeometry(1, 2, 102, 21);
  Image_Vorschau->setAlignment(Qt::AlignCenter);
  // The small picture lies on top of the button; letting the mouse through makes a click on the
  // picture press the button.
  Image_Vorschau->setAttribute(Qt::WA_TransparentForMouseEvents);
  Image_Vorschau->setEnabled(false);
  Image_ChangeSize = new QLabel(Panel_Unten);
  Image_ChangeSize->setObjectName(QStringLiteral("Image_ChangeSize"));
  Image_ChangeSize->setCursor(Qt::SizeFDiagCursor);
  // A press on the grip has to reach Panel_Unten, whose events eventFilter turns into resizing.
  Image_ChangeSize->setAttribute(Qt::WA_TransparentForMouseEvents);
  okIndent_ = new QSpacerItem(Label_FileName->sizeHint().width() + 3, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  bottom->addSpacerItem(okIndent_);
  bottom->addWidget(SpeedButton_OK);
  bottom->addSpacing(7);
  bottom->addWidget(SpeedButton_Abbrechen);
  bottom->addSpacing(7);
  bottom->addWidget(SpeedButton_Vorschau);
  bottom->addStretch(1);
  bottomRow_ = bottom;
  bottom->addWidget(Image_ChangeSize);
  SpeedButton_Vorschau->hide();
  Image_Vorschau->hide();
  connect(SpeedButton_OK, &QToolButton::clicked, this, [this] { SpeedButton_OKClick(); });
  connect(SpeedButton_Abbrechen, &QToolButton::clicked, this, [this] { SpeedButton_AbbrechenClick(); });
  connect(SpeedButton_Vorschau, &QToolButton::clicked, this, [this] { SpeedButton_VorschauClick(); });

  outer->addWidget(Panel_Oben);
  outer->addWidget(Panel_Mitte, 1);
  outer->addWidget(Panel_Unten);
  setMinimumSize(632, 453);
  resize(632, 453);
}

// ---------------------------------------------------------------- set-up

void TForm_FileDialog::setEntry(FolderEntry& entry, const FileDialogPlace& place) {
  QString caption = place.Caption;
  // Brings a path into the one spelling the dialog compares and joins: slashes for backslashes and
  // no slash at the end, so that "/data/" ends up as "/data" while "/" stays. The Back button
  // compares CurrentFolder with RootFolder as strings and would miss the root if one of them kept
  // a trailing slash.
  auto resolve = [&caption](const QString& p, bool setCaption) {
    QString out;
    if (p == QLatin1String("Desktop") || p == QLatin1String("Eigene Dateien")) {
      out = p == QLatin1String("Desktop") ? fsn::desktopFolder() : fsn::documentsFolder();
      if (setCaption) caption = fsn::displayName(out, 2);
    } else {
      out = fsn::parsingForm(p);
    }
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (out.size() > 1 && out.endsWith(QLatin1Char('/'))) out.chop(1);
    return out;
  };
  FolderEntry e;
  e.Path = resolve(place.Path, true);
  // The root is resolved without touching the caption, which belongs to the path the entry opens.
  e.Root = resolve(place.Root, false);
  e.Caption = caption;
  entry = e;
}

std::vector<FileDialogPlace> StandardPlaces() {
  // The order is relied on: the group exchange starts at index 2, the computer. The two-argument
  // form makes each of these places its own root, so Back does not lead above it.
  return {{QStringLiteral("Eigene Dateien"), QStringLiteral("Eigene Dateien")},
          {QStringLiteral("Desktop"), QStringLiteral("Desktop")},
          {QStringLiteral("Arbeitsplatz"), QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}")},
          {QStringLiteral("Netzwerkumgebung"), QStringLiteral("::{208D2C60-3AEA-1069-A2D7-08002B30309D}")}};
}

std::vector<FileDialogPlace> WithStandardPlaces(std::vector<FileDialogPlace> own) {
  // The standard places go behind the caller's own, whose indexes, and with them StartPlace, stay
  // valid. The temporary list lives until the loop ends, so its elements can be moved out.
  for (FileDialogPlace& p : StandardPlaces()) own.push_back(std::move(p));
  return own;
}

void TForm_FileDialog::SetColumnCaption(int column, const QString& caption) {
  if (!model_ || column < 0 || column >= model_->captions.size()) return;
  model_->captions[column] = caption;
  // The header is not part of the rows, so it has to be told separately that its text has changed.
  emit model_->headerDataChanged(Qt::Horizontal, column, column);
}

QString TForm_FileDialog::ColumnCaption(int column) const {
  return model_ ? model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

namespace {

// ".ext" in lower case per entry; entries past the tenth are not taken.
void fillList(std::array<QString, 10>& list, const QStringList& extensions) {
  // Emptied first, or a list shorter than the last one would leave extensions of an earlier
  // request behind it.
  list.fill(QString());
  for (qsizetype i = 0; i < extensions.size() && i < qsizetype(list.size()); ++i)
    list[size_t(i)] = QLatin1Char('.') + extensions[i].toLower();
}

}  // namespace

// Resets the twelve actions, then fills them up to the first entry without a caption. Entries are
// taken by reference because computer and network get their current display name written back, and
// that caption later goes into the window title.
void TForm_FileDialog::rebuildEntryMenu(std::array<FolderEntry, 12>& entries, std::array<QAction*, 12>& items) {
  for (QAction* a : items) {
    // The action may have been a separator for an earlier request.
    a->setSeparator(false);
    a->setText(QString());
    a->setEnabled(false);
    a->setVisible(false);
  }
  for (int i = 0; i < 12 && !entries[i].Caption.isEmpty(); ++i) {
    FolderEntry& e = entries[i];
    QAction* a = items[i];
    a->setVisible(true);
    if (e.Caption == QLatin1String("-") && e.Path.isEmpty()) {
      a->setSeparator(true);
      continue;
    }
    if (e.Path == platform::kComputerFolder || e.Path == platform::kNetworkFolder) {
      e.Caption = fsn::displayName(e.Path, 0);
      a->setEnabled(true);
    } else {
      // Checked once, while the request is set up. A folder that disappears afterwards is caught
      // by NavigateTo when the entry is clicked.
      a->setEnabled(QFileInfo(e.Path).isDir());
    }
    a->setText(e.Caption);
  }
}

// Replaces the filters, places and result of an earlier request before setUp opens the start
// folder, which already needs the filters for its listing. An exception from there goes on to the
// caller; Run turns it into a result.
void TForm_FileDialog::Prepare(const FileDialogRequest& request) {
  fillList(ExtensionList1, request.Extensions);
  fillList(ExtensionList2, request.FixedExtensions);
  fillList(FilterList, request.HiddenExtensions);
  const std::vector<FileDialogPlace>& browse = request.BrowsePlaces.empty() ? request.Places : request.BrowsePlaces;
  for (auto [entries, places] : {std::pair{&HomeEntries, &request.Places}, std::pair{&BrowseEntries, &browse}}) {
    // Both arrays are emptied first: the menus end at the first entry without a caption, so an old
    // one left behind would show up again.
    entries->fill(FolderEntry());
    for (size_t i = 0; i < places->size() && i < entries->size(); ++i) setEntry((*entries)[i], (*places)[i]);
  }
  centreOver_ = request.CentreOver;
  ResultPath.clear();
  setUp(request);
  useClipboardFolder(request.ClipboardFolder);
}

FileDialogResult TForm_FileDialog::Run(const FileDialogRequest& request, const Chooser& choose) {
  try {
    Prepare(request);
  } catch (const FileDialogError&) {
    // A start place that cannot be opened is reported as a code, and the window is not shown at
    // all.
    return {FileDialogResult::kStartFailed, QString(), QString()};
  }
  // A given choose function takes the place of the modal window: the dialog is prepared as usual,
  // but the answer comes from the function.
  if (choose) return choose(request);
  return Result(exec());
}

FileDialogResult TForm_FileDialog::Result(int code) const { return {code, ResultPath, RootFolder}; }

// The order matters. ButtonMask has to be set before ShowFolder reads it, Mode before the name
// field is filled, because the field's handler asks for it, and the menus before the start place
// opens, because they may change its caption. Opening the folder comes last, as it can throw.
void TForm_FileDialog::setUp(const FileDialogRequest& request) {
  DialogTitle = request.Title;
  setWindowTitle(DialogTitle);
  ButtonMask = request.Buttons;
  // An empty extension gives ".", which listed takes as none, and "*" gives ".*", which lists
  // every file.
  DefaultExtension = QLatin1Char('.') + request.DefaultExtension.toLower();

  const int viewStyle = request.ViewStyle;
  // Styles 1 and 2 both mean the list. A value outside 0 to 3, such as -1, leaves view and checked
  // button as the user last had them.
  if (viewStyle == 0 || viewStyle == 1 || viewStyle == 2 || viewStyle == 3) {
    const int style = viewStyle == 0 ? ViewIcons : (viewStyle == 3 ? ViewReport : ViewList);
    (style == ViewIcons ? SpeedButton_Icons : style == ViewReport ? SpeedButton_Report : SpeedButton_List)
        ->setChecked(true);
    setViewStyle(style);
  }

  const QToolButton* nav[7] = {SpeedButton_Back, SpeedButton_Home,  SpeedButton_Browse, SpeedButton_Refresh,
                               SpeedButton_Icons, SpeedButton_List, SpeedButton_Report};
  // The array order is the bit order: bit 0 is Back and bit 6 the details view, so 0x7F allows all
  // seven. ShowFolder may still switch Back off for the folder shown.
  for (int bit = 0; bit < 7; ++bit) const_cast<QToolButton*>(nav[bit])->setEnabled(ButtonMask & (1u << bit));
  setItemButtons(false, false, false, false);
  // Stays off until FormShow has loaded the clipboard list and knows that there is something to
  // insert.
  SpeedButton_Insert->setEnabled(false);
  SpeedButton_MakeDir->setEnabled(ButtonMask & 0x8000);
  // With none of the operation bits set, the whole group is hidden rather than greyed: 0x7F &
  // 0x3FF00 is 0.
  const bool operations = (ButtonMask & 0x3FF00) != 0;
  for (QToolButton* b : {SpeedButton_Delete, SpeedButton_Cut, SpeedButton_Copy, SpeedButton_Insert, SpeedButton_Rename,
                         SpeedButton_MakeDir})
    b->setVisible(operations);

  Mode = static_cast<unsigned char>(request.Mode);
  QPalette p = Edit_FileName->palette();
  p.setColor(QPalette::Base, platform::colourFromBgr(Mode == 1 ? kSkyBlue : kSilver));
  Edit_FileName->setPalette(p);
  Edit_FileName->setReadOnly(Mode != 1);
  SpeedButton_Abbrechen->setText(TextCancel);
  SpeedButton_Abbrechen->setVisible(true);
  if (Mode == 0 || Mode == 1) {
    SpeedButton_OK->setText(Mode == 0 ? TextOpen : TextSave);
    SpeedButton_OK->setVisible(true);
  } else {
    SpeedButton_OK->setVisible(false);
  }

  // The bottom row starts where the file-name field starts, which follows
  // the label's (translated) width.
  okIndent_->changeSize(Label_FileName->sizeHint().width() + 3, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  bottomRow_->invalidate();

  QString name = request.DefaultFileName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // Keeps the last part of a path. Without a slash lastIndexOf gives -1, and mid(0) takes the
  // whole name.
  FileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  BaseName = fsn::withoutExtension(FileName);
  FileExtension = FileName.mid(BaseName.size());
  if (FileName.isEmpty()) {
    BaseName.clear();
    FileExtension.clear();
  } else if (FileExtension.isEmpty()) {
    // With the default extension ".gw5", a proposed "plan" becomes "plan.gw5", while "plan.txt"
    // keeps its own extension.
    FileName = BaseName + DefaultExtension;
    FileExtension = DefaultExtension;
  }
  Edit_FileName->setText(FileName);

  rebuildEntryMenu(HomeEntries, Home);
  rebuildEntryMenu(BrowseEntries, Browse);
  lstvwVirtualList->setFocus();

  // An index of 12 or more falls back to the first place, and so does a place without a path, such
  // as a separator or a slot the request did not fill.
  unsigned index = request.StartPlace > 11 ? 0 : request.StartPlace;
  if (HomeEntries[index].Path.isEmpty()) index = 0;
  // Has to be set before the navigation, since ShowFolder compares the new folder with it to
  // decide about the Back button.
  RootFolder = HomeEntries[index].Root;
  OpenHomeEntry(HomeEntries[index].Path, HomeEntries[index].Caption);
}

// A folder that cannot be made leaves the default one, never an earlier
// request's.
void TForm_FileDialog::useClipboardFolder(QString path) {
  // ClipboardFolder ends in a slash, here as below, because names are appended to it without
  // another.
  ClipboardFolder = defaultClipboardFolder();
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  // A path made up of slashes alone is empty by now and leaves the default. mkpath also succeeds
  // when the folder is already there.
  if (path.isEmpty() || !QDir().mkpath(path) || !QFileInfo(path).isDir()) return;
  // Hidden is a name prefix on this system; the folder keeps its name.
  ClipboardFolder = path + QLatin1Char('/');
}

QString TForm_FileDialog::GetFileName() const { return ResultPath; }
QString TForm_FileDialog::GetRootFolder() const { return RootFolder; }

// ---------------------------------------------------------------- showing and closing

void TForm_FileDialog::showEvent(QShowEvent* event) {
  setIconsOnce();
  QDialog::showEvent(event);
  FormShow();
}

// The style's icons and the list's item pictures are read from image files
// one by one; the program creates this window at start, so they wait for its
// first showing.
void TForm_FileDialog::setIconsOnce() {
  if (iconsShown_) return;
  iconsShown_ = true;
  for (const auto& [button, icon] : iconsToSet_) button->setIcon(style()->standardIcon(icon));
  iconsToSet_.clear();
  Image_ChangeSize->setPixmap(style()->standardIcon(QStyle::SP_TitleBarNormalButton).pixmap(16, 16));
  // Rows laid out so far had no pictures; measure them again with them.
  ListView->doItemsLayout();
  DetailsView->doItemsLayout();
}

// Runs at each showing, after the request has set mode, name and folder. It loads the clipboard
// list, selects the proposed file and gives the focus to the name field for a save.
void TForm_FileDialog::FormShow() {
  if (FirstShow) {
    FirstShow = false;
    if (centreOver_ && centreOver_ != this) {
      const QRect m = centreOver_->frameGeometry();
      const QRect own = frameGeometry();
      // Puts the centres on each other: over a window at x 100 that is 1000 wide, a dialog 632
      // wide moves to 100 + 500 - 316 = 284. Later showings stay where the user left the window.
      move(m.x() + m.width() / 2 - own.width() / 2, m.y() + m.height() / 2 - own.height() / 2);
    }
  }
  // expandedTo keeps the maximum from falling below the minimum size on a small screen.
  if (QScreen* s = screen()) setMaximumSize(s->availableGeometry().size().expandedTo(minimumSize()));
  if (LoadClipboardIndex() == 1 && (ButtonMask & 0x4000)) SpeedButton_Insert->setEnabled(true);
  CloseLargePreview();
  if (!FileName.isEmpty()) {
    int found = FindItem(FileName, 0, false);
    // FindItem matches beginnings, so the base name "plan" can also find "plan2.gw5"; for a save,
    // OfferOwnName takes such a find back.
    if (found < 0) found = FindItem(BaseName, 0, false);
    if (found >= 0) {
      SelectItem(found);
      SelectionStep();
    }
  }
  // In the list view this also lists the folder anew, so changes on disk since the request was
  // prepared are picked up; the selected item is found again by its name.
  if (SpeedButton_List->isChecked()) SpeedButton_ListClick();
  if (Mode != 0 && BaseName.isEmpty()) {
    // Without a proposed name, a save or manage dialog starts empty. SelectItem is quiet, so the
    // deselecting does not write into the field.
    Edit_FileName->clear();
    SelectItem(-1);
  } else if (Mode == 1) {
    OfferOwnName();
  }
  // A save asks for a name: what the user types replaces the one offered
  // instead of searching the list.
  if (Mode == 1) {
    Edit_FileName->setFocus();
    Edit_FileName->selectAll();
  }
}

// Saving offers the name it was given. A listing selects its first item and
// the search above matches beginnings, so the selection may be another file,
// whose name the selection step has put in the field: a save would replace
// that file. Only the file of that very name stays selected.
void TForm_FileDialog::OfferOwnName() {
  const int i = ItemIndex();
  if (i >= 0 && !Items[i].IsFolder && Items[i].DisplayName.compare(FileName, Qt::CaseInsensitive) == 0) return;
  SelectItem(-1);
  Edit_FileName->setText(FileName);
  // With nothing selected, the step switches off the item buttons and, in save mode, leaves the
  // text in the field, so the offered name survives it.
  SelectionStep();
}

bool TForm_FileDialog::panelsEnabled() const {
  // The dialog's lock. File operations disable the three panels, the large preview just the upper
  // one; closing and the list keys ask here first.
  return Panel_Oben->isEnabled() && Panel_Mitte->isEnabled() && Panel_Unten->isEnabled();
}

void TForm_FileDialog::SpeedButton_OKClick() {
  // The open preview keeps Panel_Oben disabled, and done refuses while a panel is disabled, so it
  // has to be closed first for the click to have an effect.
  CloseLargePreview();
  done(kResultOk);
}

void TForm_FileDialog::SpeedButton_AbbrechenClick() {
  CloseLargePreview();
  done(kResultCancel);
}

// QDialog's own reject would end with 0, which FileDialogResult reads as kNoDialog instead of a
// cancel.
void TForm_FileDialog::reject() { done(kResultCancel); }

// Save mode: the name field names a file in the folder shown. A full path
// typed there is taken when its folder exists and lies where this dialog may
// save; anything else is said, and the dialog stays open for a correction
// (rather than closing with a path nothing can be written to).
bool TForm_FileDialog::acceptTypedName() {
  auto withSlash = [](const QString& f) { return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'); };
  const QString typed = Edit_FileName->text().trimmed();
  // The false it returns travels through acceptTypedName to done, which then leaves the window
  // open with the focus in the field.
  auto refuse = [this](const QString& why) {
    platform::ShowMessage(platform::MessageKind::Error, why);
    Edit_FileName->setFocus();
    return false;
  };
  if (typed.startsWith(QLatin1Char('/'))) {
    // cleanPath resolves ".." before the folder is compared: under the root "/data/gw5", a typed
    // "/data/gw5/../x" becomes "/data/x" and is seen to lie outside.
    const QFileInfo target(QDir::cleanPath(typed));
    const QString dir = target.absolutePath();
    const QString root = RootFolder.endsWith(QLatin1Char('/')) ? RootFolder : RootFolder + QLatin1Char('/');
    // The equality covers the root itself, the prefix the folders below it. The slash at the end
    // of root keeps "/data/gw5b" from passing as part of "/data/gw5". An empty or virtual root
    // sets no limit.
    const bool inside = RootFolder.isEmpty() || fsn::isVirtual(RootFolder) || withSlash(dir) == root ||
                        dir.startsWith(root);
    if (!isBareName(target.fileName()) || !inside || !fsn::isFolder(dir))
      return refuse(QStringLiteral("In den Ordner '%1' kann hier nicht gespeichert werden.\n\n"
                                   "This dialog cannot save into the folder '%1'.")
                        .arg(dir));
    try {
      ShowFolder(dir);
    } catch (const FileDialogError& e) {
      return refuse(QString::fromUtf8(e.what()));
    }
    // computeResult joins the field's text to CurrentFolder, which ShowFolder has just moved to
    // the typed folder, so the bare name has to be left in the field.
    Edit_FileName->setText(target.fileName());
    return true;
  }
  if (!isBareName(typed))
    return refuse(QStringLiteral("Der Dateiname '%1' ist nicht gültig.\n\nThe file name '%1' is not valid.").arg(typed));
  if (fsn::isVirtual(CurrentFolder))
    return refuse(QStringLiteral("Bitte zuerst einen Ordner öffnen, in den gespeichert werden soll.\n\n"
                                 "Please open the folder to save into first."));
  return true;
}

// OK, cancel, reject and the window's closing all come through here. Refusing is done by returning
// before QDialog::done, which would end exec.
void TForm_FileDialog::done(int result) {
  if (!panelsEnabled()) return;
  if (result == kResultOk && Mode == 1 && !acceptTypedName()) return;
  CloseLargePreview();
  // Has to run before QDialog::done, because Run reads ResultPath as soon as exec returns.
  computeResult(result);
  QDialog::done(result);
}

void TForm_FileDialog::closeEvent(QCloseEvent* event) {
  if (!panelsEnabled()) {
    event->ignore();
    return;
  }
  // QDialog's handler calls reject, so closing the window takes the same way as the cancel button.
  QDialog::closeEvent(event);
}

// The code is not looked at: a cancelled open or save gets a ResultPath as well, so a caller has
// to go by the code and not by whether the path is empty.
void TForm_FileDialog::computeResult(int) {
  auto derive = [this] {
    BaseName = fsn::withoutExtension(FileName);
    FileExtension = FileName.mid(BaseName.size());
  };
  if (Mode == 0) {
    FileName = Edit_FileName->text();
    derive();
    // The list shows extensions in lower case; the file may differ in case.
    ResultPath = folderJoin(CurrentFolder, fsn::nameOnDisk(CurrentFolder, FileName));
  } else if (Mode == 1) {
    // Whatever extension was typed gives way to the default one: with ".gw5", both "plan" and
    // "plan.txt" are saved as "plan.gw5".
    FileName = fsn::withoutExtension(Edit_FileName->text()) + DefaultExtension;
    derive();
    ResultPath = folderJoin(CurrentFolder, FileName);
  } else {
    FileName.clear();
    BaseName.clear();
    FileExtension.clear();
    ResultPath.clear();
  }
}

// ---------------------------------------------------------------- listing

bool TForm_FileDialog::listed(const QString& ext, bool folder) const {
  // The first rule that fits decides. Folders pass, a hidden extension keeps a file out even when
  // another list names it, and the default extension comes after the two lists.
  if (folder) return true;
  if (inList(FilterList, ext)) return false;
  if (inList(ExtensionList2, ext) || inList(ExtensionList1, ext)) return true;
  // "." stands for a request without a default extension and must not match a file name that ends
  // in a dot.
  if (DefaultExtension != QLatin1String(".") && DefaultExtension.toLower() == ext) return true;
  return DefaultExtension == QLatin1String(".*");
}

void TForm_FileDialog::ListFolder(const QString& folder) {
  QList<platform::FsEntry> entries;
  // Read before the model is reset, so the views are not in the middle of a reset while the disk
  // is busy. A failed read leaves an empty list and raises no error.
  const bool ok = fsn::list(folder, EnumFlags, entries);
  model_->reset([&] {
    ListedFolder = folder;
    Items.clear();
    if (!ok) return;
    for (const platform::FsEntry& e : entries) {
      const QString ext = fsn::isVirtual(folder) ? QString() : fsn::extensionOf(e.name);
      if (!listed(ext, e.isFolder)) continue;
      PShellItem item;
      item.Path = e.path;
      item.Name = e.name;
      item.IsFolder = e.isFolder;
      // Name keeps the spelling on disk for file operations, DisplayName is what the user sees and
      // what FindItem searches: "Plan.GW5" is shown as "Plan.gw5".
      item.DisplayName = ext.isEmpty() ? e.name : fsn::withoutExtension(e.name) + ext;
      Items.append(item);
    }
    // Names that compare equal keep the order in which the folder was read.
    std::stable_sort(Items.begin(), Items.end(), [](const PShellItem& a, const PShellItem& b) {
      return fsn::compareNames(a.DisplayName, b.DisplayName) < 0;
    });
  });
}

void TForm_FileDialog::ClearItems() {
  if (model_) model_->reset([this] { Items.clear(); });
  else Items.clear();
}

PShellItem* TForm_FileDialog::ItemAt(int index) {
  // The pointer holds until Items next changes. Code that lists the folder again while it still
  // needs the item has to take a copy, as the file operations do.
  return index >= 0 && index < Items.size() ? &Items[index] : nullptr;
}

int TForm_FileDialog::ItemCount() const { return int(Items.size()); }

// Gives the first row whose shown name begins with the text, whatever the case, or -1. With five
// rows, start 3 and wrap, it looks at 3, 4, 0, 1, 2; without wrap it stops after 4. An empty text
// matches the row it starts at.
int TForm_FileDialog::FindItem(const QString& text, int start, bool wrap) const {
  const int count = ItemCount();
  if (count == 0) return -1;
  if (start < 0 || start >= count) start = 0;
  const QString wanted = text.toLower();
  // From row 0 the walk to the end has already seen every row, so there is nothing to wrap round
  // to.
  const bool wraps = wrap && start > 0;
  int i = start;
  for (int looked = 0; looked < count; ++looked) {
    if (Items[i].DisplayName.toLower().startsWith(wanted)) return i;
    if (++i >= count) {
      if (!wraps) break;
      i = 0;
    }
  }
  return -1;
}

int TForm_FileDialog::ItemIndex() const {
  const QModelIndexList rows = ListView->selectionModel()->selectedRows(0);
  return rows.isEmpty() ? -1 : rows.first().row();
}

// Changes the selection without the follow-up work. A caller that wants field, buttons and preview
// to match calls SelectionStep afterwards. An index outside the rows clears the selection.
void TForm_FileDialog::SelectItem(int index) {
  quiet_ = true;
  QItemSelectionModel* sel = ListView->selectionModel();
  if (index < 0 || index >= ItemCount()) {
    sel->clear();
  } else {
    const QModelIndex mi = model_->index(index, 0);
    sel->setCurrentIndex(mi, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Both views are scrolled, so the row is also in sight after a change of view.
    ListView->scrollTo(mi);
    DetailsView->scrollTo(mi);
  }
  quiet_ = false;
}

void TForm_FileDialog::SelectionStep() {
  const int i = ItemIndex();
  if (i >= 0 && Items[i].IsFolder) {
    UpdateOkButton(true);
    EnableForFolder();
  } else if (i >= 0) {
    // The name goes into the field first, because UpdateOkButton and EnableForFile both read it
    // from there.
    Edit_FileName->setText(Items[i].DisplayName);
    UpdateOkButton(false);
    EnableForFile();
  } else {
    UpdateOkButton(true);
    SelectItem(-1);
    DisableItemButtons();
  }
  UpdatePreview();
}

// ---------------------------------------------------------------- navigation

void TForm_FileDialog::busyOn() {
  // Busy looks can nest. The counter pushes the cursor when it leaves 0 and busyOff pops it when
  // it returns to 0, so one push meets one pop.
  if (busy_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ListView), static_cast<QAbstractItemView*>(DetailsView)}) {
    QPalette p = v->palette();
    p.setColor(QPalette::Base, platform::colourFromBgr(kYellow));
    v->setPalette(p);
  }
}

void TForm_FileDialog::busyOff() {
  if (busy_ > 0 && --busy_ == 0) QApplication::restoreOverrideCursor();
  // An outer busy look is still open, so the views stay yellow.
  if (busy_ > 0) return;
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ListView), static_cast<QAbstractItemView*>(DetailsView)}) {
    QPalette p = v->palette();
    p.setColor(QPalette::Base, platform::colourFromBgr(kCream));
    v->setPalette(p);
  }
  update();
}

// Navigations report failure by throwing. They are started from signal handlers, and an exception
// must not pass through Qt's event loop, so it ends here as a message.
void TForm_FileDialog::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FileDialogError& e) {
    platform::ShowMessage(platform::MessageKind::Error, QString::fromUtf8(e.what()));
  }
}

void TForm_FileDialog::ShowFolder(const QString& folder) {
  // Thrown before a member is touched, so after a failure the former folder is still shown and
  // listed.
  if (!fsn::isFolder(folder)) throw FileDialogError(QStringLiteral("'%1' ist kein Ordner.").arg(folder).toStdString());
  ShownFolder = folder;
  ListFolder(folder);
  CurrentFolder = folder;
  // The reset has dropped the old selection. The first row is selected quietly, so the name field
  // keeps its text until the caller runs SelectionStep.
  if (ItemCount() > 0) SelectItem(0);
  else SelectItem(-1);
  Edit_Pfad->setText(fsn::isVirtual(CurrentFolder) ? fsn::displayName(CurrentFolder, 0) : CurrentFolder);
  // Back is off at the root of the chosen place, and also where the folder has no level above it.
  // A request that does not allow Back keeps it off throughout.
  if (ButtonMask & 0x1)
    SpeedButton_Back->setEnabled(CurrentFolder != RootFolder && fsn::depth(ShownFolder) > 1);
}

// The way in for paths that do not come from a listing, such as a menu place or a picked folder.
// They are parsed first, and one that does not parse or is no folder throws before the display
// changes.
void TForm_FileDialog::NavigateTo(const QString& path) {
  const auto parsed = fsn::parse(path);
  if (!parsed || !fsn::isFolder(*parsed))
    throw FileDialogError(QStringLiteral("Der Ordner '%1' kann nicht geöffnet werden.").arg(path).toStdString());
  ShowFolder(*parsed);
}

// Lets the exception out: from setUp it reaches Run and becomes kStartFailed, from HomeClick it
// ends as a message. The title is set after the navigation, so a failure leaves the old one.
void TForm_FileDialog::OpenHomeEntry(const QString& path, const QString& caption) {
  BusyLook busy(this);
  CloseLargePreview();
  NavigateTo(path);
  setWindowTitle(caption.isEmpty() ? DialogTitle : DialogTitle + QStringLiteral(" - ") + caption);
  SelectionStep();
}

void TForm_FileDialog::OpenBrowseEntry(const QString& path, const QString& caption) {
  BusyLook busy(this);
  CloseLargePreview();
  const QString picked = PickFolder ? PickFolder(path) : QString();
  // An empty answer means that nothing was picked; folder and title then stay.
  if (!picked.isEmpty()) {
    NavigateTo(picked);
    setWindowTitle(caption.isEmpty() ? DialogTitle : DialogTitle + QStringLiteral(" - ") + caption);
  }
  SelectionStep();
}

void TForm_FileDialog::HomeClick(int n) {
  if (n < 0 || n > 11) return;
  RootFolder = HomeEntries[n].Root;
  guarded([&] { OpenHomeEntry(HomeEntries[n].Path, HomeEntries[n].Caption); });
}

void TForm_FileDialog::BrowseClick(int n) {
  if (n < 0 || n > 11) return;
  RootFolder = BrowseEntries[n].Root;
  guarded([&] { OpenBrowseEntry(BrowseEntries[n].Path, BrowseEntries[n].Caption); });
}

void TForm_FileDialog::popupAtButton(QMenu* menu, QToolButton* button) {
  button->repaint();
  // The menu opens right under the button, overlapping its lowest row of pixels. popup returns at
  // once; the choice arrives later through the action's signal.
  menu->popup(button->mapToGlobal(QPoint(-1, button->height() - 1)));
}

void TForm_FileDialog::SpeedButton_HomeClick() {
  // With just one place there is nothing to choose from, so it opens without a menu.
  if (HomeEntries[1].Caption.isEmpty()) HomeClick(0);
  else popupAtButton(PopupMenu_Home, SpeedButton_Home);
}

void TForm_FileDialog::SpeedButton_BrowseClick() {
  if (BrowseEntries[1].Caption.isEmpty()) BrowseClick(0);
  else popupAtButton(PopupMenu_Browse, SpeedButton_Browse);
}

void TForm_FileDialog::SpeedButton_BackClick() {
  if ((ButtonMask & 0x1) && CurrentFolder == RootFolder) {
    SpeedButton_Back->setEnabled(false);
    return;
  }
  guarded([this] {
    BusyLook busy(this);
    CloseLargePreview();
    // Taken before the folder changes, so that the folder just left can be selected in its parent.
    const QString name = fsn::isVirtual(CurrentFolder) ? QString() : fsn::displayName(CurrentFolder, 2);
    ShowFolder(fsn::parentOf(ShownFolder));
    if (!name.isEmpty()) {
      const int found = FindItem(name, 0, false);
      if (found >= 0) SelectItem(found);
    }
    SelectionStep();
  });
}

void TForm_FileDialog::SpeedButton_RefreshClick() {
  guarded([this] {
    BusyLook busy(this);
    CloseLargePreview();
    const int selected = ItemIndex();
    // After listing anew, the row number may belong to another item, so the selection is carried
    // over by name.
    const QString caption = selected >= 0 ? Items[selected].DisplayName : QString();
    ShowFolder(ShownFolder);
    if (!caption.isEmpty()) {
      const int found = FindItem(caption, 0, false);
      if (found >= 0) SelectItem(found);
    }
    SelectionStep();
  });
}

// Leaves the toolbar buttons alone. The large preview uses this to put the details view up for a
// while, and the checked button still tells which view to go back to.
void TForm_FileDialog::setViewStyle(int style) {
  viewStyle_ = style;
  // The list's keys reach the view shown, not the stack that holds it.
  if (style == ViewReport) {
    lstvwVirtualList->setCurrentWidget(DetailsView);
    lstvwVirtualList->setFocusProxy(DetailsView);
    return;
  }
  lstvwVirtualList->setCurrentWidget(ListView);
  lstvwVirtualList->setFocusProxy(ListView);
  if (style == ViewIcons) {
    ListView->setViewMode(QListView::IconMode);
    ListView->setIconSize(QSize(32, 32));
    ListView->setGridSize(QSize(96, 64));
    ListView->setWordWrap(true);
  } else {
    ListView->setViewMode(QListView::ListMode);
    ListView->setIconSize(QSize(16, 16));
    // An invalid size switches off the grid that the icon view has set.
    ListView->setGridSize(QSize());
    // With wrapping, the items run down one column and go on in the next to its right.
    ListView->setFlow(QListView::TopToBottom);
    ListView->setWrapping(true);
    ListView->setResizeMode(QListView::Adjust);
  }
  // In icon mode Qt lets the user drag items about unless the movement is set to Static.
  ListView->setMovement(QListView::Static);
}

void TForm_FileDialog::SpeedButton_IconsClick() {
  SpeedButton_Icons->setChecked(true);
  setViewStyle(ViewIcons);
}

void TForm_FileDialog::SpeedButton_ListClick() {
  SpeedButton_List->setChecked(true);
  setViewStyle(ViewList);
  SpeedButton_RefreshClick();
}

void TForm_FileDialog::SpeedButton_ReportClick() {
  SpeedButton_Report->setChecked(true);
  setViewStyle(ViewReport);
}

void TForm_FileDialog::lstvwVirtualListDblClick() {
  BusyLook busy(this);
  const int i = ItemIndex();
  if (i < 0) {
    SelectionStep();
    return;
  }
  if (Items[i].IsFolder) {
    // Copied, because ShowFolder replaces Items, and the element with it, while the path is still
    // in use.
    const QString target = Items[i].Path;
    guarded([&] { ShowFolder(target); });
    SelectionStep();
    return;
  }
  // In manage mode a double click on a file has no effect.
  if (Mode == 0 || Mode == 1) {
    Edit_FileName->setText(Items[i].DisplayName);
    UpdateOkButton(false);
    EnableForFile();
    done(kResultOk);
    UpdatePreview();
  }
}

// Gives true when the key is taken, and eventFilter then keeps it from the view. The operations
// ask their toolbar button whether it is enabled, so ButtonMask and the fixed extensions hold for
// the keys as well.
bool TForm_FileDialog::lstvwVirtualListKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = platform::modifiersAre(modifiers, Qt::ControlModifier);
  const bool plain = platform::modifiersAre(modifiers, Qt::NoModifier);
  // The plain keys count without modifiers. Enter is taken whatever its modifiers, since Qt
  // reports the keypad as a modifier too.
  const bool ours = ((key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter ||
                      key == Qt::Key_Escape || key == Qt::Key_Delete) &&
                     (plain || key == Qt::Key_Enter)) ||
                    (ctrl && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V || key == Qt::Key_P));
  if (!ours) return false;
  // Taken without effect while the dialog is locked; given back, the key would go on to the view.
  if (!panelsEnabled()) return true;
  switch (key) {
    case Qt::Key_Backspace:
      if (SpeedButton_Back->isEnabled()) SpeedButton_BackClick();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // With no file chosen in the list, a save takes the name in the field.
      if (Mode == 1 && ItemIndex() < 0 && SpeedButton_OK->isEnabled()) SpeedButton_OKClick();
      else lstvwVirtualListDblClick();
      break;
    case Qt::Key_Escape: SpeedButton_AbbrechenClick(); break;
    case Qt::Key_Delete:
      if (SpeedButton_Delete->isEnabled()) SpeedButton_DeleteClick();
      break;
    case Qt::Key_C:
      if (SpeedButton_Copy->isEnabled()) SpeedButton_CopyClick();
      break;
    case Qt::Key_X:
      if (SpeedButton_Cut->isEnabled()) SpeedButton_CutClick();
      break;
    case Qt::Key_V:
      if (SpeedButton_Insert->isEnabled()) InsertClick(0);
      break;
    case Qt::Key_P:
      emit printRequested();
      break;
  }
  return true;
}

// Return in the name field is the OK button: a save takes the name the
// field holds, an open the file chosen. Without an OK to give, the key is
// still taken, so that it does not reach the list or the window behind.
bool TForm_FileDialog::fileNameKeyDown(const QKeyEvent& key) {
  const bool enter = key.key() == Qt::Key_Enter ||
                     (key.key() == Qt::Key_Return && platform::modifiersAre(key.modifiers(), Qt::NoModifier));
  if (!enter) return false;
  if (panelsEnabled() && SpeedButton_OK->isVisible() && SpeedButton_OK->isEnabled()) SpeedButton_OKClick();
  return true;
}

// ---------------------------------------------------------------- toolbar

void TForm_FileDialog::UpdateOkButton(bool folderOrNothing) {
  // folderOrNothing means that no file is selected. An open dialog then empties the field and
  // switches OK off, since folders are entered by double click; a save keeps the name and lets OK
  // depend on it; manage mode has no OK.
  QString text = Edit_FileName->text();
  qsizetype lead = 0;
  while (lead < text.size() && text[lead] == QLatin1Char(' ')) ++lead;
  text = text.mid(lead);
  if (Mode == 0) {
    if (folderOrNothing) text.clear();
    Edit_FileName->setText(text);
    SpeedButton_OK->setVisible(true);
    SpeedButton_OK->setEnabled(!folderOrNothing && !text.isEmpty());
  } else if (Mode == 1) {
    Edit_FileName->setText(text);
    SpeedButton_OK->setVisible(true);
    SpeedButton_OK->setEnabled(!text.isEmpty());
  } else {
    if (folderOrNothing || Mode != 2) Edit_FileName->clear();
    SpeedButton_OK->setVisible(false);
    SpeedButton_OK->setEnabled(false);
  }
  SpeedButton_Abbrechen->setVisible(true);
  SpeedButton_Abbrechen->setEnabled(true);
}

void TForm_FileDialog::setItemButtons(bool del, bool cut, bool copy, bool rename) {
  SpeedButton_Delete->setEnabled(del);
  SpeedButton_Cut->setEnabled(cut);
  SpeedButton_Copy->setEnabled(copy);
  SpeedButton_Rename->setEnabled(rename);
}

void TForm_FileDialog::EnableForFolder() {
  // Each operation has one bit for files and the next higher one for folders, such as 0x100 and
  // 0x200 for deleting.
  setItemButtons(ButtonMask & 0x200, ButtonMask & 0x800, ButtonMask & 0x2000, ButtonMask & 0x20000);
}

void TForm_FileDialog::EnableForFile() {
  // Goes by the text in the name field, so the name has to be there already. Files with an
  // extension in ExtensionList2 may be deleted, but not cut, copied or renamed.
  const bool listTwo = inList(ExtensionList2, fsn::extensionOf(Edit_FileName->text()));
  setItemButtons(ButtonMask & 0x100, (ButtonMask & 0x400) && !listTwo, (ButtonMask & 0x1000) && !listTwo,
                 (ButtonMask & 0x10000) && !listTwo);
}

void TForm_FileDialog::DisableItemButtons() { setItemButtons(false, false, false, false); }

// ---------------------------------------------------------------- file operations

void TForm_FileDialog::beginOperation() {
  busyOn();
  // Has to come before the panels are disabled: closing the preview enables Panel_Oben again,
  // which would open the lock.
  CloseLargePreview();
  Panel_Oben->setEnabled(false);
  Panel_Mitte->setEnabled(false);
  Panel_Unten->setEnabled(false);
}

void TForm_FileDialog::endOperation() {
  Panel_Oben->setEnabled(true);
  Panel_Mitte->setEnabled(true);
  Panel_Unten->setEnabled(true);
  // A disabled widget does not take the focus, so this has to follow the enabling.
  lstvwVirtualList->setFocus();
  busyOff();
}

void TForm_FileDialog::relist(const QString& name) {
  // The folder itself may have gone meanwhile. The message is then shown here, and the old listing
  // stays.
  guarded([this] { NavigateTo(CurrentFolder); });
  const int found = FindItem(name, 0, false);
  if (found < 0) {
    UpdateOkButton(true);
    // ShowFolder has selected the first row. That is taken back when nothing matches, so the next
    // click on a button does not act on an item the user did not choose.
    SelectItem(-1);
    DisableItemButtons();
    UpdatePreview();
    return;
  }
  SelectItem(found);
  SelectionStep();
}

// function is 1 to move, 2 to copy, 3 to delete, 4 to rename. 1 means done and -1 failed. -2
// depends on the function: after a move the copy is whole but the source is still there in part,
// and after a rename the new name is already taken.
int TForm_FileDialog::ShellOperation(int function, const QString& source, const QString& target, quint32 flags) {
  if (source.size() > platform::kMaxShellPath || target.size() > platform::kMaxShellPath) return -1;
  switch (function) {
    case 1:
    case 2: {
      if (!entryExists(source)) return -1;
      const bool folderOntoFolder = QFileInfo(source).isDir() && QFileInfo(target).isDir();
      // A move tries a rename first and becomes a copy plus a deletion when that fails. Two
      // folders skip the rename, so that their contents are merged.
      if (function == 1 && !folderOntoFolder && platform::ShellRenamePath(source, target) == 1) return 1;
      // An existing folder of the same name takes the content (every
      // question answered with yes); otherwise the copy gets the target name.
      const int r = folderOntoFolder ? platform::ShellCopyPath(source + QStringLiteral("/*.*"), target, 0)
                                     : platform::ShellCopyPath(source, target, 0);
      if (r != 1) return -1;
      // The copy is whole but the source could not go (entirely): the caller
      // has to keep the copy.
      if (function == 1 && platform::ShellDeletePath(source, 0) != 1) return -2;
      return 1;
    }
    case 3:
      // This bit alone decides between trash and deletion: the callers pass 0x254 for the trash
      // and 0x214 for deleting, which differ by just 0x40.
      if (flags & 0x40) return platform::MoveToTrash(source) ? 1 : -1;
      return platform::ShellDeletePath(source, 0) == 1 ? 1 : -1;
    case 4: {
      // A name the user typed never replaces another item.
      const int r = platform::ShellRenamePathNoReplace(source, target);
      return r == 1 ? 1 : r == -2 ? -2 : -1;
    }
  }
  return -1;
}

QStringList TForm_FileDialog::clipboardLines() const {
  const QString text = Memo_Insert->toPlainText();
  // Splitting an empty text would give a list with one empty name, hence the case of its own.
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TForm_FileDialog::rebuildInsertMenu() {
  const QStringList lines = clipboardLines();
  for (int i = 0; i < 10; ++i) {
    if (i < lines.size()) {
      const bool folder = QFileInfo(ClipboardFolder + lines[i]).isDir();
      // The brackets mark a folder in the menu text alone; InsertClick takes the name from the
      // line with the same index. Lines past the tenth get no menu item.
      Insert[i]->setText(folder ? QLatin1Char('[') + lines[i] + QLatin1Char(']') : lines[i]);
      Insert[i]->setVisible(true);
    } else {
      Insert[i]->setText(QString());
      Insert[i]->setVisible(false);
    }
  }
}

bool TForm_FileDialog::saveClipboardIndex() {
  return platform::saveTextList(ClipboardFolder + kIndexFile, clipboardLines());
}

QStringList TForm_FileDialog::copiedNames() const {
  QStringList lines, names;
  platform::loadTextList(ClipboardFolder + kCopiesFile, lines);
  // A name that is missing here counts as cut, so if nothing could be loaded, releasing an entry
  // uses the trash instead of deleting.
  for (const QString& line : lines)
    if (isBareName(line)) names.append(line);
  return names;
}

// Names whose entry has gone are dropped on the way.
bool TForm_FileDialog::recordCopies(const QStringList& names) {
  QStringList kept;
  for (const QString& n : names)
    if (entryExists(ClipboardFolder + n) && !kept.contains(n)) kept.append(n);
  return platform::saveTextList(ClipboardFolder + kCopiesFile, kept);
}

bool TForm_FileDialog::forgetCopy(const QString& name) {
  // True when no record of the name is left. False means that the list could not be written, and
  // cutOrCopy then does not cut: the item would pass for a mere copy and could be deleted for
  // good.
  QStringList names = copiedNames();
  if (!names.contains(name)) return true;
  names.removeAll(name);
  return recordCopies(names);
}

// Recorded once the copy is whole: a copy a stop cut short counts as cut.
void TForm_FileDialog::rememberCopy(const QString& name) {
  QStringList names = copiedNames();
  // Has to follow the copying, because recordCopies keeps just those names whose entry stands in
  // the folder.
  names.append(name);
  recordCopies(names);
}

// An entry leaves the clipboard. One that is not known as a copy may be the
// only copy of a cut item (also one whose record a stop cut short): it goes
// to the desktop's trash, and where the trash cannot take it, it stays in
// the clipboard and the result is false. A copy is deleted.
bool TForm_FileDialog::releaseClipboardEntry(const QString& name) {
  // Nothing inside the clipboard folder belongs to such a name, so there is nothing to release.
  if (!isBareName(name)) return true;
  const QString path = ClipboardFolder + name;
  QStringList copies = copiedNames();
  const bool copy = copies.contains(name);
  if (entryExists(path)) {
    if (copy)
      ShellOperation(3, path, QString(), 0x214);
    else if (!moveToTrash(path))
      return false;
  }
  // The record goes with the entry. Left behind, it would let a later cut item of the same name be
  // deleted instead of going to the trash.
  if (copy) {
    copies.removeAll(name);
    recordCopies(copies);
  }
  return true;
}

// True when nothing stands at the path any more.
bool TForm_FileDialog::moveToTrash(const QString& path) {
  // The second test accepts an entry that had already gone: the place is free, which is what the
  // callers need to know.
  return ShellOperation(3, path, QString(), 0x254) == 1 || !entryExists(path);
}

void TForm_FileDialog::sayNotMovedToTrash(const QStringList& names) {
  if (names.isEmpty()) return;
  QStringList lines;
  for (const QString& n : names) lines << QStringLiteral("'%1' kann nicht in den Papierkorb verschoben werden.").arg(n);
  platform::ShowMessage(platform::MessageKind::Error, lines.join(QLatin1Char('\n')));
}

void TForm_FileDialog::sayFailed(const QString& text) {
  platform::ShowMessage(platform::MessageKind::Error, text);
}

int TForm_FileDialog::LoadClipboardIndex() {
  QStringList lines;
  platform::loadTextList(ClipboardFolder + kIndexFile, lines);
  QStringList kept;
  for (const QString& line : lines) {
    // A line that is not a bare name could reach outside the folder.
    if (isBareName(line)) kept.append(line);
  }
  Memo_Insert->setPlainText(kept.join(QLatin1Char('\n')));
  rebuildInsertMenu();
  // 1 says that there is something to insert; FormShow switches the Insert button on by it.
  return kept.isEmpty() ? 0 : 1;
}

// Entries past the tenth leave the clipboard; one that the trash cannot take
// keeps its line.
bool TForm_FileDialog::AddToClipboardIndex(const QString& name) {
  QStringList lines = clipboardLines();
  lines.prepend(name);
  QStringList kept;
  // Walks backwards, so removeAt does not shift the lines still to be looked at. With ten lines
  // and a new one in front, index 10, the oldest, is released.
  for (qsizetype i = lines.size() - 1; i >= kMaxIndexLines; --i) {
    if (releaseClipboardEntry(lines[i])) lines.removeAt(i);
    else kept.prepend(lines[i]);
  }
  Memo_Insert->setPlainText(lines.join(QLatin1Char('\n')));
  const bool saved = saveClipboardIndex();
  rebuildInsertMenu();
  // The message comes last, when index and menu already match, since it may keep the user waiting.
  sayNotMovedToTrash(kept);
  return saved;
}

bool TForm_FileDialog::RemoveFromClipboardIndex(const QString& name) {
  QStringList lines = clipboardLines();
  if (!lines.contains(name)) return true;
  // The entry is released before its line is dropped. If the trash refuses it, the line stays, and
  // the item can still be inserted.
  if (!releaseClipboardEntry(name)) {
    sayNotMovedToTrash({name});
    return false;
  }
  lines.removeAll(name);
  Memo_Insert->setPlainText(lines.join(QLatin1Char('\n')));
  saveClipboardIndex();
  rebuildInsertMenu();
  return true;
}

void TForm_FileDialog::ClearClipboard() {
  const QStringList lines = clipboardLines();
  QStringList kept;
  // Walking from the end and putting refused names in front keeps their order: of a, b, c with a
  // and c refused, the list becomes a, c.
  for (qsizetype i = lines.size() - 1; i >= 0; --i)
    if (!releaseClipboardEntry(lines[i])) kept.prepend(lines[i]);
  Memo_Insert->setPlainText(kept.join(QLatin1Char('\n')));
  saveClipboardIndex();
  rebuildInsertMenu();
  sayNotMovedToTrash(kept);
}

void TForm_FileDialog::SpeedButton_DeleteClick() {
  const int i = ItemIndex();
  if (i < 0) {
    SelectionStep();
    return;
  }
  // A copy, because relist replaces Items while the name is still needed.
  const PShellItem item = Items[i];
  OperationFrame frame(this);
  if (!Confirm || !Confirm(SpeedButton_Delete->toolTip() + QStringLiteral(" '") + item.DisplayName + QStringLiteral("' ?")))
    return;
  if (!moveToTrash(item.Path)) sayNotMovedToTrash({item.DisplayName});
  relist(item.DisplayName);
}

// Cut and copy share one way: free the item's name in the clipboard, move or copy the item there,
// then list it. room stays true as long as the preparation succeeds; when it turns false, the item
// is left where it is, and the folder is merely listed again.
void TForm_FileDialog::cutOrCopy(bool cut) {
  TForm_FileDialog* d = this;
  const int i = d->ItemIndex();
  if (i < 0) {
    d->SelectionStep();
    return;
  }
  const PShellItem item = d->Items[i];
  // The clipboard's own lists share its folder with the entries.
  if (item.Name == kIndexFile || item.Name == kCopiesFile) {
    platform::ErrorBeep();
    return;
  }
  OperationFrame frame(d);
  d->SpeedButton_Insert->setEnabled(false);
  const QString target = d->ClipboardFolder + item.Name;
  // Nothing is written over an entry of that name, with or without a line:
  // it leaves the clipboard first, or the item stays where it is.
  bool room = d->RemoveFromClipboardIndex(item.Name);
  if (room && entryExists(target) && !d->releaseClipboardEntry(item.Name)) {
    d->sayNotMovedToTrash({item.Name});
    room = false;
  }
  // A cut item must not inherit the record of a copy of the same name.
  if (room && cut && !d->forgetCopy(item.Name)) {
    platform::ErrorBeep();
    room = false;
  }
  const QString failed = cut ? QStringLiteral("'%1' kann nicht ausgeschnitten werden.").arg(item.DisplayName)
                             : QStringLiteral("'%1' kann nicht in die Zwischenablage kopiert werden.").arg(item.DisplayName);
  const QString noList = QStringLiteral("\nDie Liste der Zwischenablage kann nicht geschrieben werden.");
  // A cut item's line is on the disk before the item moves: it is never in
  // the clipboard without being listed.
  if (room && cut && !platform::saveTextList(d->ClipboardFolder + kIndexFile, QStringList{item.Name} + d->clipboardLines())) {
    d->sayFailed(failed + noList);
    room = false;
  }
  const int r = room ? d->ShellOperation(cut ? 1 : 2, item.Path, target, 0x214) : -1;
  // -2 from a move means that a whole copy has arrived, so it is listed like a success. For a cut,
  // a failed write of the index afterwards is not reported, since its line is on disk from the
  // step above.
  if (r == 1 || (cut && r == -2)) {
    if (!cut) d->rememberCopy(item.Name);
    // A copy whose line cannot be kept is listed until the dialog ends.
    if (!d->AddToClipboardIndex(item.Name) && !cut)
      d->sayFailed(QStringLiteral("'%1' ist in der Zwischenablage, aber nur bis das Fenster geschlossen wird.")
                       .arg(item.DisplayName) +
                   noList);
    if (d->ButtonMask & 0x4000) d->SpeedButton_Insert->setEnabled(true);
    // The source could not go entirely: the whole copy stays in the
    // clipboard as the cut item, and the rest at its place.
    if (r == -2)
      d->sayFailed(QStringLiteral("'%1' ist in der Zwischenablage, kann aber an seinem Ort nicht ganz gelöscht werden.")
                       .arg(item.DisplayName));
  } else if (room) {
    // Nothing of the source has gone: what the failed copy left is dropped.
    if (entryExists(item.Path) && entryExists(target)) platform::ShellDeletePath(target, 0);
    // The line for a cut was written to disk ahead of the move, but not to the index in memory.
    // Saving the latter takes it off the disk again.
    d->saveClipboardIndex();
    d->sayFailed(failed);
  }
  d->relist(item.DisplayName);
}

void TForm_FileDialog::SpeedButton_CutClick() { cutOrCopy(true); }
void TForm_FileDialog::SpeedButton_CopyClick() { cutOrCopy(false); }

void TForm_FileDialog::SpeedButton_InsertClick() { popupAtButton(PopupMenu_Insert, SpeedButton_Insert); }

void TForm_FileDialog::InsertClick(int n) {
  const QStringList lines = clipboardLines();
  if (n >= 0 && n < lines.size() && n < kMaxIndexLines) InsertFromClipboard(lines[n]);
}

void TForm_FileDialog::InsertFromClipboard(const QString& name) {
  // A virtual folder has no directory to copy into.
  if (!isBareName(name) || fsn::isVirtual(CurrentFolder)) return;
  OperationFrame frame(this);
  const QString base = fsn::withoutExtension(name);
  const QString ext = name.mid(base.size());
  QString finalName = name;
  // Counts up until the name is free: with "plan.gw5" and "plan(1).gw5" present, the entry is
  // inserted as "plan(2).gw5".
  for (unsigned n = 1; entryExists(folderJoin(CurrentFolder, finalName)); ++n)
    finalName = QStringLiteral("%1(%2)").arg(base).arg(n) + ext;
  const QString target = folderJoin(CurrentFolder, finalName);
  // A copy, not a move: the entry stays in the clipboard and can be inserted again, even when it
  // was cut.
  if (ShellOperation(2, ClipboardFolder + name, target, 0x214) != 1) {
    // The target name was free when it was chosen, so what stands there now is taken to be the
    // rest of the failed copy.
    if (entryExists(target)) ShellOperation(3, target, QString(), 0x214);
    sayFailed(QStringLiteral("'%1' kann nicht eingefügt werden.").arg(name));
  }
  // Put together as ListFolder builds its names, so that relist finds the new item.
  const QString shownExt = fsn::extensionOf(finalName);
  relist(fsn::withoutExtension(finalName) + shownExt);
}

void TForm_FileDialog::InsertListeLoeschenClick() {
  // The same lock as for the other operations, but without moving the focus to the list.
  busyOn();
  Panel_Oben->setEnabled(false);
  Panel_Mitte->setEnabled(false);
  Panel_Unten->setEnabled(false);
  ClearClipboard();
  // Entries the trash could not take are still there to insert.
  SpeedButton_Insert->setEnabled(!clipboardLines().isEmpty() && (ButtonMask & 0x4000));
  Panel_Oben->setEnabled(true);
  Panel_Mitte->setEnabled(true);
  Panel_Unten->setEnabled(true);
  busyOff();
}

void TForm_FileDialog::SpeedButton_RenameClick() {
  const int i = ItemIndex();
  if (i < 0) {
    SelectionStep();
    return;
  }
  const PShellItem item = Items[i];
  OperationFrame frame(this);
  const QString base = fsn::withoutExtension(item.DisplayName);
  // The user edits just the base name, and the extension keeps its spelling on disk: "Plan.GW5"
  // offers "Plan", and the answer "Neu" gives "Neu.GW5".
  const QString diskExt = item.Name.mid(fsn::withoutExtension(item.Name).size());
  QString answer = base;
  if (!InputQuery || !InputQuery(TextRenameTitle, TextRenamePrompt, answer)) return;
  // An extension typed along is dropped, so renaming does not change the file's type: "Neu.txt"
  // counts as "Neu".
  answer = fsn::withoutExtension(answer);
  // A name with a folder separator would move the item elsewhere.
  if (answer == base || answer.isEmpty() || answer.contains(QLatin1Char('/'))) return;
  const QString newName = answer + diskExt;
  // The list finds names whatever their case: another item whose name
  // differs only in case is as much in the way as one of the same name.
  QString inTheWay;
  const QDir here(CurrentFolder);
  for (const QString& n : here.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    // The item's own entry does not count, so a change of case alone, "plan" to "Plan", is not
    // taken for a clash.
    if (n != item.Name && n.compare(newName, Qt::CaseInsensitive) == 0) inTheWay = n;
  }
  // A clash found above uses the code the rename itself gives for a taken name, so both end in the
  // same message.
  const int r = inTheWay.isEmpty() ? ShellOperation(4, item.Path, folderJoin(CurrentFolder, newName), 0x214) : -2;
  if (r == -2)
    sayFailed(QStringLiteral("'%1' kann nicht umbenannt werden: '%2' ist bereits vorhanden.")
                  .arg(item.DisplayName, inTheWay.isEmpty() ? newName : inTheWay));
  else if (r != 1)
    sayFailed(QStringLiteral("'%1' kann nicht umbenannt werden.").arg(item.DisplayName));
  // After a failure the item is selected under its old name.
  relist(r == 1 ? answer : item.DisplayName);
}

void TForm_FileDialog::SpeedButton_MakeDirClick() {
  OperationFrame frame(this);
  QString answer = TextNewFolderName;
  if (!InputQuery || !InputQuery(TextNewFolderTitle, TextNewFolderPrompt, answer)) return;
  if (fsn::isVirtual(CurrentFolder) || answer.isEmpty()) return;
  // A separator in the answer makes nested folders: "a\b" creates "a" with "b" in it.
  answer.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // mkpath also succeeds for a folder that already exists, which relist then simply selects.
  if (!QDir().mkpath(folderJoin(CurrentFolder, answer)) || !QFileInfo(folderJoin(CurrentFolder, answer)).isDir())
    sayFailed(QStringLiteral("Der Ordner '%1' kann nicht angelegt werden.").arg(answer));
  relist(answer);
}

// ---------------------------------------------------------------- preview and window

void TForm_FileDialog::UpdatePreview() {
  auto hideSmall = [this] {
    Image_Vorschau->hide();
    SpeedButton_Vorschau->hide();
  };
  // Goes by the name field and not by the selection, so in save mode a typed name that matches a
  // picture in the folder shows its preview too.
  const QString name = Edit_FileName->text();
  if (!isPreviewable(fsn::extensionOf(name)) || fsn::isVirtual(CurrentFolder)) {
    hideSmall();
    return;
  }
  // A regular file only, opened without waiting: a FIFO named like a
  // picture would hold the GUI thread for a writer.
  QFile file;
  if (platform::openRegularFile(folderJoin(CurrentFolder, fsn::nameOnDisk(CurrentFolder, name)), qint64(1) << 30,
                                file) != platform::ReadResult::Ok) {
    hideSmall();
    return;
  }
  QImageReader reader(&file);
  // The content decides about the format, so a JPEG file named ".bmp" is still shown. Whatever the
  // reader cannot decode ends in the null picture below.
  reader.setDecideFormatFromContent(true);
  QImage picture = reader.read();
  if (picture.isNull()) {
    hideSmall();
    return;
  }
  // Kept in full size, because the large preview scales from it and not from the small picture.
  LargePicture = picture;
  Image_Vorschau->setPixmap(QPixmap::fromImage(
      picture.scaled(Image_Vorschau->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  CheckBox_Size->setText(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()));
  // While the large preview is open, the small one stays hidden; CloseLargePreview brings it back.
  if (!largePreviewShown_ && Image_Vorschau->isHidden()) {
    SpeedButton_Vorschau->show();
    Image_Vorschau->show();
    update();
  }
}

void TForm_FileDialog::showLargePicture() {
  if (LargePicture.isNull()) {
    Image_VorschauGross->clear();
    return;
  }
  // At least 1x1, since scaling to an empty area would give an empty picture.
  const QSize area = Image_VorschauGross->size().expandedTo(QSize(1, 1));
  QImage shown = LargePicture;
  // Checked means the original size, as long as it fits. Otherwise the picture is scaled to the
  // area, which can also enlarge it: in 400x300, a picture of 100x120 stays as it is when checked
  // and becomes 250x300 when not.
  if (!CheckBox_Size->isChecked() || shown.width() > area.width() || shown.height() > area.height())
    shown = shown.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  Image_VorschauGross->setPixmap(QPixmap::fromImage(shown));
}

void TForm_FileDialog::SpeedButton_VorschauClick() {
  SpeedButton_Vorschau->repaint();
  // This also locks the dialog: panelsEnabled is false from here on, so OK, cancel and file
  // operations close the preview before they go on.
  Panel_Oben->setEnabled(false);
  Image_Vorschau->hide();
  SpeedButton_Vorschau->hide();
  CheckBox_Size->setChecked(true);
  // The panel is not part of the layout but laid over the list, so it needs the list's place each
  // time it opens.
  Panel_Vorschau->setGeometry(lstvwVirtualList->geometry());
  QPalette p = Panel_Vorschau->palette();
  p.setColor(QPalette::Window, platform::colourFromBgr(Mode == 1 ? kSkyBlue : kSilver));
  Panel_Vorschau->setPalette(p);
  Panel_Vorschau->show();
  Panel_Vorschau->raise();
  largePreviewShown_ = true;
  // setChecked above has not called the handler, so the picture is put up here, after the panel
  // has its size.
  CheckBox_SizeClick();
  setViewStyle(ViewReport);
  lstvwVirtualList->setFocus();
  update();
}

void TForm_FileDialog::CheckBox_SizeClick() {
  showLargePicture();
  lstvwVirtualList->setFocus();
}

void TForm_FileDialog::CloseLargePreview() {
  // Without an open preview just the focus goes to the list, so navigation and closing can call
  // this without asking first.
  if (largePreviewShown_) {
    // The preview had switched to the details view behind the button's back; the checked button
    // tells which one the user had.
    setViewStyle(SpeedButton_Icons->isChecked() ? ViewIcons
                 : SpeedButton_Report->isChecked() ? ViewReport
                                                   : ViewList);
    Panel_Vorschau->hide();
    largePreviewShown_ = false;
    SpeedButton_Vorschau->show();
    Image_Vorschau->show();
    Panel_Oben->setEnabled(true);
  }
  lstvwVirtualList->setFocus();
  update();
}

void TForm_FileDialog::FormMouseWheelUp() {
  if (!lstvwVirtualList->isEnabled() || !Panel_Mitte->isEnabled() || ItemCount() == 0) return;
  const int i = ItemIndex();
  if (i < 0) return;
  // The wheel moves the selection by one row instead of scrolling, and stops at the first row.
  SelectItem(std::max(0, i - 1));
  SelectionStep();
}

void TForm_FileDialog::FormMouseWheelDown() {
  if (!lstvwVirtualList->isEnabled() || !Panel_Mitte->isEnabled() || ItemCount() == 0) return;
  const int i = ItemIndex();
  if (i < 0) return;
  SelectItem(std::min(ItemCount() - 1, i + 1));
  SelectionStep();
}

void TForm_FileDialog::Panel_UntenDblClick() {
  QScreen* s = screen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  // A window that exactly fills the screen's free area counts as enlarged. SavedBounds is written
  // in the other case alone, so the full size does not overwrite the size to return to.
  if (geometry() == area) {
    setGeometry(SavedBounds);
  } else {
    SavedBounds = geometry();
    setGeometry(area);
  }
}

void TForm_FileDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The test covers a resize that arrives before buildWindow has made the panel.
  if (Panel_Vorschau) Panel_Vorschau->setGeometry(lstvwVirtualList->geometry());
}

void TForm_FileDialog::wheelEvent(QWheelEvent* event) {
  if (event->angleDelta().y() > 0) FormMouseWheelUp();
  else if (event->angleDelta().y() < 0) FormMouseWheelDown();
  event->accept();
}

// Sees the events of the watched widgets before they do. Returning true ends an event here;
// whatever is not handled goes on to QDialog.
bool TForm_FileDialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (watched == Edit_FileName && t == QEvent::KeyPress) return fileNameKeyDown(*static_cast<QKeyEvent*>(event));
  if ((watched == ListView || watched == DetailsView) && t == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    return lstvwVirtualListKeyDown(k->key(), k->modifiers());
  }
  // Taken at the viewport and ended there, or the view would scroll by itself in addition to
  // moving the selection.
  if ((watched == ListView->viewport() || watched == DetailsView->viewport()) && t == QEvent::Wheel) {
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  if (watched == lstvwVirtualList && (t == QEvent::Resize || t == QEvent::Move)) {
    // No layout moves the preview panel, so it follows the list here.
    Panel_Vorschau->setGeometry(lstvwVirtualList->geometry());
  }
  if (watched == Image_VorschauGross && t == QEvent::MouseButtonPress) {
    CloseLargePreview();
    return true;
  }
  // The picture was scaled for the former area and has to be made anew from LargePicture.
  if (watched == Image_VorschauGross && t == QEvent::Resize && largePreviewShown_) showLargePicture();
  // Only mouse events are mouse events: the panel also gets paint, resize
  // and others.
  const bool mouseEvent = t == QEvent::MouseButtonPress || t == QEvent::MouseMove ||
                          t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick;
  if (watched == Panel_Unten && mouseEvent) {
    auto* m = static_cast<QMouseEvent*>(event);
    switch (t) {
      case QEvent::MouseButtonPress:
        if (m->button() == Qt::LeftButton) {
          dragStart_ = m->globalPosition().toPoint();
          sizeAtDragStart_ = size();
          dragging_ = true;
          Panel_Unten->setCursor(Qt::SizeFDiagCursor);
        }
        return true;
      case QEvent::MouseMove:
        if (dragging_) {
          const QPoint now = m->globalPosition().toPoint();
          // Counted in screen coordinates, because the panel itself moves as the window grows.
          // Pressed at x 500 with a width of 632 and now at 540, the new width is 540 + 632 - 500
          // = 672.
          resize(now.x() + sizeAtDragStart_.width() - dragStart_.x(),
                 now.y() + sizeAtDragStart_.height() - dragStart_.y());
        }
        return true;
      case QEvent::MouseButtonRelease:
        dragging_ = false;
        Panel_Unten->unsetCursor();
        return true;
      case QEvent::MouseButtonDblClick: Panel_UntenDblClick(); return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
