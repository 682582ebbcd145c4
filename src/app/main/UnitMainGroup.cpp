// Group commands of the main window: new, open, save, save as and close, the
// write protection of the open group and the list of recent groups; and the
// wiring of the group page and its type dialog to this window.
#include "app/group/UnitAuswahl.h"
#include "app/group/UnitGruppeKonvertieren.h"
#include "app/main/UnitMain.h"
#include "app/main/MainServices.h"
#include "platform/DataRoot.h"
#include "platform/FsNamespace.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/Settings.h"
#include "platform/TextList.h"
#include "platform/WindowHelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>

#include <array>
#include <cerrno>

#include <sys/stat.h>

#include "app/widgets/ClickLabel.h"

namespace fsn = platform::fsnamespace;

namespace {

constexpr quint32 kGroupButtonMask = kFileDialogAllButtons;
// The error a save as is told with when the group's own folder cannot be
// made (beside those of the save itself).
constexpr int kFolderNotMade = -21;

QString withoutTrailingSlash(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

// The typed text stays hidden: a password must not be read off the screen.
bool askPassword(const QString& title, const QString& prompt, QString& answer) {
  bool ok = false;
  const QString text = QInputDialog::getText(Form_Main, title, prompt, QLineEdit::Password, QString(), &ok);
  if (ok) answer = text;
  return ok;
}

// The paste entries of the tool menu each group type offers: per row its
// items and whether they show for the types 0, 10, ..., 50.
struct PasteRow {
  const char* items[3];
  bool visible[6];
};
const PasteRow kPasteRows[] = {
    {{"BearbeitenEinfuegenObjekte2", "BearbeitenEinfuegenObjekteK1", "BearbeitenEinfuegenObjekteK2"},
     {false, false, false, true, true, true}},
    {{"BearbeitenEinfuegenObjekteK3", "BearbeitenEinfuegenObjekteK4", nullptr},
     {false, false, false, false, true, false}},
    {{"BearbeitenEinfuegenParameter2", "BearbeitenEinfuegenParameterX", "BearbeitenEinfuegenParameterY"},
     {false, true, true, true, true, false}},
    {{"BearbeitenEinfuegenParameterXWarten", nullptr, nullptr}, {false, false, true, true, true, false}},
    {{"BearbeitenEinfuegenAlle2", "BearbeitenEinfuegenAlleParameterX", "BearbeitenEinfuegenAlleParameterY"},
     {false, true, true, true, true, false}},
    {{"BearbeitenEinfuegenAlleParameterXWarten", nullptr, nullptr}, {false, false, true, true, true, false}},
};

// The caption a control shows: a label's or button's text, a group box's
// title, or the title of the tab it is the page of.
QString captionOf(QObject* o, const QString& fallback) {
  if (!o) return fallback;
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
  if (auto* w = qobject_cast<QWidget*>(o)) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
        const int i = tabs->indexOf(w);
        if (i >= 0) return tabs->tabText(i);
      }
  }
  return fallback;
}

void setStatusFont(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Disabled, QPalette::WindowText, colour);
  w->setPalette(p);
}

}  // namespace

// ------------------------------------------------------------------ wiring

void TForm_Main::wireGroupPage() {
  TFrame_Auswahl* g = FrameAuswahl;
  auto statusFields = [this]() -> std::array<QLabel*, 5> {
    return {Panel_Unten1, Panel_Unten2, Panel_Unten3, Panel_Unten4, Panel_Unten5};
  };

  connect(g, &TFrame_Auswahl::groupPathChanged, this, [this](const QString& path) {
    Label_Gruppenname->setText(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    Label_Gruppenname->setToolTip(path);
  });
  connect(g, &TFrame_Auswahl::unsavedChanged, this,
          [this](bool unsaved) { SpeedButton_DrucktextgruppeSpeichern->setVisible(unsaved); });
  connect(g, &TFrame_Auswahl::statusTextChanged, this, [statusFields](int field, const QString& text) {
    if (field >= 1 && field <= 5) statusFields()[std::size_t(field - 1)]->setText(text);
  });
  connect(g, &TFrame_Auswahl::groupOpenChanged, this, [statusFields](bool open) {
    for (QLabel* p : statusFields()) {
      p->setEnabled(open);
      setStatusFont(p, open ? QColor(Qt::black) : platform::colourFromBgr(0x808080));
    }
  });
  // The printer and counter pages fold the status bar away; it belongs to
  // the group page and comes back at the height of the bottom row.
  connect(g, &TFrame_Auswahl::pageShowing, this, [this, statusFields] {
    const int rowHeight = Panel_LinksUnten ? Panel_LinksUnten->height() : 20;
    for (QLabel* p : statusFields()) {
      p->setMinimumHeight(0);
      p->setMaximumHeight(QWIDGETSIZE_MAX);
      p->resize(p->width(), rowHeight);
    }
    Panel_ObenTop->raise();
  });
  connect(g, &TFrame_Auswahl::protectionShown, this, [this](bool locked) {
    if (QAction* a = Item(QStringLiteral("Lock_On"))) a->setEnabled(!locked);
    if (QAction* a = Item(QStringLiteral("Lock_Off"))) a->setEnabled(locked);
    if (QAction* a = Item(QStringLiteral("Lock_Entfernen"))) a->setEnabled(false);
    Panel_Unten5->setText(locked ? QStringLiteral("R") : QStringLiteral("R/W"));
  });

  connect(g, &TFrame_Auswahl::busyShown, this, [this](const QString& text) {
    Label_DruckerSuchen->setText(text);
    ProgressBar_DruckerSuchen->setRange(0, 1);
    ProgressBar_DruckerSuchen->setValue(0);
    Panel_DruckerSuchen->show();
    Panel_DruckerSuchen->raise();
    repaint();
  });
  connect(g, &TFrame_Auswahl::busyStepsChanged, this,
          [this](int steps) { ProgressBar_DruckerSuchen->setMaximum(steps); });
  connect(g, &TFrame_Auswahl::busyProgress, this, [this](int done) { ProgressBar_DruckerSuchen->setValue(done); });
  connect(g, &TFrame_Auswahl::busyHidden, this, [this] {
    Panel_DruckerSuchen->lower();
    Panel_DruckerSuchen->hide();
  });

  connect(g, &TFrame_Auswahl::menuRequested, this, [this](TFrame_Auswahl::TopMenu which, const QPoint& at) {
    using Menu = TFrame_Auswahl::TopMenu;
    QMenu* menu = nullptr;
    switch (which) {
      case Menu::View: menu = PopupMenu_Vorschau; break;
      case Menu::Open: {
        menu = PopupMenu_AuswahlGruppeLaden;
        QString prefix = PathTable.value(platform::PathIndex::PathDataRoot);
        if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
        prefix += QStringLiteral("GROUPS/");
        CompactRecentGroups();
        // The printer page's group menu has recent-group items of the same
        // names: only this menu's own items will do.
        auto recentItem = [menu](int i) -> QAction* {
          const QString name = QStringLiteral("OeffnenLast%1").arg(i);
          if (menu)
            for (QAction* a : menu->actions())
              if (a->objectName() == name) return a;
          return nullptr;
        };
        for (int i = 0; i < 10; ++i)
          if (QAction* a = recentItem(i)) a->setVisible(false);
        for (int i = 0; i < 10; ++i) {
          const QString path = PathTable.value(platform::PathIndex::RecentFirst + i);
          QAction* a = recentItem(i);
          if (!a || path.isEmpty() || !QFileInfo(path).isFile()) continue;
          // A group inside the group folders shows as model folder and file
          // name; one elsewhere keeps its whole path rather than losing its
          // first letters.
          const QString shown = path.startsWith(prefix) ? path.mid(prefix.size()) : path;
          a->setText(QStringLiteral("- %1     ").arg(shown));
          a->setVisible(true);
        }
        if (QAction* clear = Item(QStringLiteral("OeffnenLoeschen"))) clear->setEnabled(CountRecentGroups() > 0);
        break;
      }
      case Menu::Save:
        menu = PopupMenu_AuswahlGruppeSpeichern;
        // Only a group that is on disk as it is shown can be exported.
        if (QAction* a = Item(QStringLiteral("DrucktextgruppeExportierenNach")))
          a->setEnabled(QFileInfo(FrameAuswahl->GetGroupPath()).isFile() &&
                        SpeedButton_DrucktextgruppeSpeichern->isHidden());
        break;
      case Menu::Close: menu = PopupMenu_AuswahlGruppeSchliessen; break;
      case Menu::Tools: {
        menu = PopupMenu_AuswahlBearbeiten;
        // Removing or cutting must leave at least one unit.
        const int u = TFrame_Auswahl::UnitSize(FrameAuswahl->GroupType);
        const bool more = u > 0 && FrameAuswahl->CountUsedSlots() > u;
        if (QAction* a = Item(QStringLiteral("BearbeitenEntfernen"))) a->setEnabled(more);
        if (QAction* a = Item(QStringLiteral("BearbeitenAusschneiden"))) a->setEnabled(more);
        break;
      }
      case Menu::Protection: menu = PopupMenu_Lock; break;
    }
    if (menu) menu->popup(at);
  });

  connect(g, &TFrame_Auswahl::editRequested, this, [this] { BearbeitenBearbeitenClick(this); });
  connect(g, &TFrame_Auswahl::groupTypeShown, this, [this](int type) {
    const int column = type / 10;
    if (type % 10 != 0 || column < 0 || column > 5) return;
    for (const PasteRow& r : kPasteRows)
      for (const char* name : r.items)
        if (name)
          if (QAction* a = Item(QString::fromLatin1(name))) a->setVisible(r.visible[column]);
  });
  g->EditorCaption = [this](const QString& name, const QString& fallback) {
    return FrameBearbeiten ? captionOf(FrameBearbeiten->findChild<QObject*>(name), fallback) : fallback;
  };
}

void TForm_Main::WireGroupTypeDialog(TFormGruppeKonvertieren& dialog) {
  dialog.Group = FrameAuswahl;
  dialog.StartNewGroup = [this] { NewGroup(); };
}

// ------------------------------------------------------------ group commands

bool TForm_Main::groupTypeFolder(int groupType, QString& caption, QString& path, int& homeIndex) const {
  struct Folder {
    int type;
    const char* caption;
    int entry;
  };
  static const Folder folders[] = {{0, "Rivezu50", platform::PathIndex::PathGroups},
                                   {10, "Rivezu50 VOR1-50 Daravevi", platform::PathIndex::PathGroupsVor1},
                                   {20, "Vizoza50 1S1K", platform::PathIndex::PathGroupsVizoza1S1K},
                                   {30, "Vizoza50 1S2K", platform::PathIndex::PathGroupsVizoza1S2K},
                                   {40, "Vizoza50 2S2K", platform::PathIndex::PathGroupsVizoza2S2K},
                                   {50, "Devovuza50 1S2K", platform::PathIndex::PathGroupsDevovuza}};
  for (int i = 0; i < int(std::size(folders)); ++i) {
    if (folders[i].type != groupType) continue;
    caption = QString::fromUtf8(folders[i].caption);
    path = PathTable.value(folders[i].entry);
    homeIndex = i;
    return true;
  }
  return false;
}

bool TForm_Main::ConfirmDropUnsaved() {
  if (SpeedButton_DrucktextgruppeSpeichern->isHidden()) return true;
  return platform::ShowMessage(platform::MessageKind::Question, UiTexts.value(22)) == platform::MessageAnswer::Yes;
}

// A closed or a new group has no file, no password and no protection.
void TForm_Main::resetGroupProtection() {
  FrameAuswahl->SetGroupPath(QString());
  FrameAuswahl->Locked = 0;
  FrameAuswahl->GroupPassword.clear();
  FrameAuswahl->SpeedButton_Schutz->setChecked(false);
  FrameAuswahl->SpeedButton_Schutz->repaint();
  Item(QStringLiteral("Lock_On"))->setEnabled(true);
  Item(QStringLiteral("Lock_Off"))->setEnabled(false);
  Item(QStringLiteral("Lock_Entfernen"))->setEnabled(false);
  Panel_Unten5->setText(QStringLiteral("R/W"));
}

void TForm_Main::CloseGroup() {
  resetGroupProtection();
  SpeedButton_DrucktextgruppeSpeichern->hide();
  Label_Gruppenname->setText(UiTexts.value(25));
  Label_Gruppenname->setToolTip(QString());
  FrameAuswahl->SetGroupClosed();
  FrameAuswahl->CloseGroup();
}

void TForm_Main::NewGroup() {
  resetGroupProtection();
  SpeedButton_DrucktextgruppeSpeichern->show();
  Label_Gruppenname->setText(UiTexts.value(26));
  Label_Gruppenname->setToolTip(QString());
  FrameAuswahl->SetGroupOpen();
  FrameAuswahl->CloseGroup();
  FrameAuswahl->AddPrintText();
  Item(QStringLiteral("BearbeitenHinzufgenDrucktext"))->setEnabled(FrameAuswahl->GetFreeCount() > 0);
}

int TForm_Main::OpenGroupFile(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass) {
  const int result = FrameAuswahl->LoadGroup(path, showProgress, hourglass);
  if (result != 0) {
    // What a failed load leaves behind is not the group on disk: no group
    // stays open, so no save can write those remains over its files.
    CloseGroup();
    if (showProgress == 1)
      platform::ShowMessage(platform::MessageKind::Error,
                            QStringLiteral("Die Daten können nicht geöffnet werden (Fehler %1):\n%2\n\n"
                                           "The data cannot be opened (error %1):\n%2\n\n")
                                .arg(result)
                                .arg(QDir::toNativeSeparators(path)));
  }
  Item(QStringLiteral("BearbeitenHinzufgenDrucktext"))->setEnabled(FrameAuswahl->GetFreeCount() > 0);
  return result;
}

int TForm_Main::SaveGroupFile(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass,
                              const QString& madeFolder) {
  const int result = FrameAuswahl->SaveGroup(path, showProgress, hourglass,
                                             madeFolder.isEmpty() ? QString() : QFileInfo(madeFolder).absolutePath());
  // Nothing of a failed save may stay, nor a folder made for it alone.
  if (result != 0 && !madeFolder.isEmpty()) QDir().rmdir(madeFolder);
  // A beep alone goes unheard on a loud shop floor, and a group believed
  // saved is lost at the next logout.
  const QString why = FrameAuswahl->SaveFailure();
  if (result != 0 && showProgress == 1 && !why.isEmpty()) platform::ShowSaveFailure(result, path, why);
  return result;
}

// The type dialog chooses the type, empties the group and starts the new one.
void TForm_Main::DrucktextgruppeLadenNeuClick(QObject*) {
  if (!FormGruppeKonvertieren || !ConfirmDropUnsaved()) return;
  FormGruppeKonvertieren->NewGroupMode = 1;
  FormGruppeKonvertieren->Execute();
}

void TForm_Main::DrucktextgruppeLadenLadenClick(QObject*) {
  if (!ConfirmDropUnsaved()) return;
  FileDialogRequest request;
  for (int type : {0, 10, 20, 30, 40, 50}) {
    QString caption, path;
    int index = 0;
    groupTypeFolder(type, caption, path, index);
    request.Places.push_back({caption, path});
  }
  const QString oldData = PathTable.value(platform::PathIndex::PathOldData);
  if (!oldData.isEmpty() && QFileInfo(oldData).isDir())
    request.Places.insert(request.Places.end(), {{QStringLiteral("-"), QString()}, {UiTexts.value(28), oldData}});
  request.FixedExtensions = {QStringLiteral("gw5")};
  QString caption, folder;
  int home = 0;
  if (!groupTypeFolder(FrameAuswahl->GetGroupType(), caption, folder, home)) home = 0;
  request.Title = UiTexts.value(27);
  request.DefaultExtension = QStringLiteral("gw5");
  request.Buttons = kGroupButtonMask;
  request.StartPlace = unsigned(home);
  request.ClipboardFolder = PathTable.value(platform::PathIndex::PathTmp) + QStringLiteral("GW5");
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  if (chosen.startFailed()) platform::ErrorBeep();
  if (!chosen.chosen()) return;
  try {
    const QString path = chosen.Path;
    // A failed load has said so and left no group open.
    if (OpenGroupFile(path, 1, 1) != 0) return;
    if (withoutTrailingSlash(chosen.Root) != withoutTrailingSlash(oldData)) {
      PushRecentGroup(path);
    } else {
      // Old data is never saved back in place: the group needs a new home.
      FrameAuswahl->SetGroupPath(QString());
      SpeedButton_DrucktextgruppeSpeichern->show();
    }
    FrameAuswahl->SetGroupOpen();
  } catch (...) {
    platform::ErrorBeep();
  }
}

void TForm_Main::DrucktextgruppeSpeichernSpeichernClick(QObject*) {
  const QString path = FrameAuswahl->GetGroupPath();
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    // A failed save keeps the unsaved mark, so the changes cannot be lost
    // by closing afterwards.
    if (SaveGroupFile(path, 1, 1) == 0) SpeedButton_DrucktextgruppeSpeichern->hide();
  } else {
    DrucktextgruppeSpeichernSpeichernUnterClick(this);
  }
}

void TForm_Main::SpeedButton_DrucktextgruppeSpeichernClick(QObject*) {
  SpeedButton_DrucktextgruppeSpeichern->repaint();
  DrucktextgruppeSpeichernSpeichernClick(this);
}

void TForm_Main::DrucktextgruppeSpeichernSpeichernUnterClick(QObject*) {
  const QString groupPath = FrameAuswahl->GetGroupPath();
  const QString defaultName = !groupPath.isEmpty() && QFileInfo(groupPath).isFile() ? FrameAuswahl->GetGroupFileName()
                                                                                   : Label_Gruppenname->text();
  QString caption, folder;
  int home = 0;
  if (!groupTypeFolder(FrameAuswahl->GetGroupType(), caption, folder, home)) return;
  FileDialogRequest request;
  request.Title = UiTexts.value(30);
  request.Places = {{caption, folder}};
  request.FixedExtensions = {QStringLiteral("gw5")};
  request.Mode = FileDialogMode::Save;
  request.DefaultExtension = QStringLiteral("gw5");
  request.DefaultFileName = defaultName;
  request.Buttons = kGroupButtonMask;
  request.ClipboardFolder = PathTable.value(platform::PathIndex::PathTmp) + QStringLiteral("GW5");
  // A "No" to replacing another group goes back to the dialog.
  for (;;) {
    const FileDialogResult result = mainwindow::showFileDialog(request);
    if (result.startFailed()) platform::ErrorBeep();
    if (!result.chosen()) return;
    try {
      // Refused before anything is asked or made; the dialog comes again.
      if (TFrame_Auswahl::RefuseGroupName(result.Path)) {
        request.DefaultFileName = QFileInfo(result.Path).fileName();
        continue;
      }
      QString madeFolder;
      int folderError = 0;
      const QString target = saveAsTarget(result.Path, madeFolder, folderError);
      if (target.isEmpty()) return;
      // No folder of its own, no save: beside it the group would take names
      // the user did not choose, and replace what holds them.
      if (folderError != 0) {
        platform::ErrorBeep();
        platform::ShowSaveFailure(kFolderNotMade, target,
                                  FrameAuswahl->FolderNotMade(target, QFileInfo(target).absolutePath(), folderError));
        return;
      }
      if (!replacingAllowed(target)) {
        if (!madeFolder.isEmpty()) QDir().rmdir(madeFolder);
        request.DefaultFileName = QFileInfo(result.Path).fileName();
        continue;
      }
      // The group takes the new name only with a save that succeeded: after
      // a failed one it still belongs to the file it came from.
      if (SaveGroupFile(target, 1, 1, madeFolder) == 0) {
        SpeedButton_DrucktextgruppeSpeichern->hide();
        PushRecentGroup(target);
      }
    } catch (...) {
      platform::ErrorBeep();
    }
    return;
  }
}

// Names are compared without regard to case: two groups whose names differ
// only in case would have print texts whose names differ only in case, which
// a case-blind lookup, a copy onto a case-blind disk or a printer mixes up.
// So a name that differs from an existing one only in case stands for that
// group, under the spelling it has on disk.
QString TForm_Main::saveAsTarget(const QString& chosen, QString& madeFolder, int& folderError) {
  madeFolder.clear();
  folderError = 0;
  const QFileInfo f(chosen);
  const QString dir = f.absolutePath();
  const QString onDisk = dir + QLatin1Char('/') + fsn::nameOnDisk(dir, f.fileName());
  if (QFileInfo::exists(onDisk)) return onDisk;
  const platform::MessageAnswer ownFolder = platform::ShowMessage(platform::MessageKind::Question, UiTexts.value(20));
  // The program's end answers the question No for nobody: neither place was
  // chosen, and an unsaved group stays unsaved at an end.
  if (platform::MessageBoxesEnded()) return QString();
  if (ownFolder != platform::MessageAnswer::Yes) return chosen;
  const QString own = dir + QLatin1Char('/') + fsn::nameOnDisk(dir, f.completeBaseName());
  const QString target = own + QLatin1Char('/') + fsn::nameOnDisk(own, f.fileName());
  // A folder of that name is taken as it is (a link to one too); anything
  // else in its place, or a disk that cannot take a folder, fails the save.
  if (QFileInfo(own).isDir()) return target;
  if (::mkdir(QFile::encodeName(own).constData(), 0777) != 0) {
    folderError = errno;
    if (folderError == EEXIST && QFileInfo(own).isDir()) {
      folderError = 0;
      return target;
    }
    if (folderError == 0) folderError = EIO;
    return target;
  }
  madeFolder = own;
  return target;
}

// Saving over the open group's own file is a plain save; over any other
// group it replaces that group's texts, so it is asked, with No as the
// default.
bool TForm_Main::replacingAllowed(const QString& target) {
  const QFileInfo t(target);
  if (!t.exists()) return true;
  const QString own = FrameAuswahl->GetGroupPath();
  if (!own.isEmpty() && QFileInfo(own).exists() && QFileInfo(own).canonicalFilePath() == t.canonicalFilePath())
    return true;
  const QString question = QLatin1Char('\'') + t.fileName() + QStringLiteral("' ") + UiTexts.value(44);
  return platform::ShowMessage(platform::MessageKind::QuestionDefaultNo, question) == platform::MessageAnswer::Yes;
}

void TForm_Main::DrucktextgruppeSchliessenJaClick(QObject*) { CloseGroup(); }

void TForm_Main::DrucktextgruppeSchliessenNeinClick(QObject*) {}

// ---------------------------------------------------------- write protection

// The master values unlock every group; they are kept only as hashes.
bool TForm_Main::secretMatches(const QString& entry) const {
  const platform::Settings& s = platform::Settings::instance();
  return s.checkSecret(platform::SettingKey::MasterPassword, entry) ||
         s.checkSecret(platform::SettingKey::MasterCode, entry) ||
         (!FrameAuswahl->GroupPassword.isEmpty() && entry == FrameAuswahl->GroupPassword);
}

bool TForm_Main::queryPassword(int titleEntry, QString& entry) {
  entry.clear();
  const QString title = UiTexts.value(titleEntry), prompt = UiTexts.value(40);
  return PasswordQuery ? PasswordQuery(title, prompt, entry) : askPassword(title, prompt, entry);
}

void TForm_Main::showProtectionState() {
  const bool on = FrameAuswahl->Locked == 1;
  FrameAuswahl->SpeedButton_Schutz->setChecked(on);
  FrameAuswahl->SpeedButton_Schutz->repaint();
  Item(QStringLiteral("Lock_On"))->setEnabled(!on);
  Item(QStringLiteral("Lock_Off"))->setEnabled(on);
  Item(QStringLiteral("Lock_Entfernen"))->setEnabled(!on && !FrameAuswahl->GroupPassword.isEmpty());
  Panel_Unten5->setText(on ? QStringLiteral("R") : QStringLiteral("R/W"));
}

void TForm_Main::ActivateWriteProtection() {
  TFrame_Auswahl* g = FrameAuswahl;
  if (g->Locked == 0 && g->GroupPassword.isEmpty()) {
    QString entry;
    if (queryPassword(41, entry)) {
      if (!entry.isEmpty()) {
        g->Locked = 1;
        g->GroupPassword = entry;
        SpeedButton_DrucktextgruppeSpeichern->show();
      } else {
        g->Locked = 0;
        g->GroupPassword.clear();
      }
    }
  } else {
    g->Locked = 1;
  }
  if (g->Locked == 1) showProtectionState();
}

void TForm_Main::Lock_OnClick(QObject*) {
  ActivateWriteProtection();
  if (FrameAuswahl->Locked == 0) platform::ErrorBeep();
}

void TForm_Main::DeactivateWriteProtection() {
  TFrame_Auswahl* g = FrameAuswahl;
  if (g->Locked == 1) {
    QString entry;
    if (queryPassword(42, entry) && secretMatches(entry)) g->Locked = 0;
  }
  if (g->Locked == 0) showProtectionState();
}

void TForm_Main::Lock_OffClick(QObject*) {
  DeactivateWriteProtection();
  if (FrameAuswahl->Locked == 1) platform::ErrorBeep();
}

void TForm_Main::Lock_EntfernenClick(QObject*) {
  TFrame_Auswahl* g = FrameAuswahl;
  if (!g->GroupPassword.isEmpty()) {
    QString entry;
    if (queryPassword(43, entry) && secretMatches(entry)) {
      g->Locked = 0;
      g->GroupPassword.clear();
    }
  } else {
    g->Locked = 0;
    g->GroupPassword.clear();
  }
  if (g->Locked == 1) {
    platform::ErrorBeep();
  } else if (g->GroupPassword.isEmpty()) {
    showProtectionState();
    SpeedButton_DrucktextgruppeSpeichern->show();
  } else {
    platform::ErrorBeep();
  }
}

// ------------------------------------------------------------- recent groups

void TForm_Main::ClearRecentGroups() {
  for (int i = platform::PathIndex::RecentFirst; i <= platform::PathIndex::RecentLast; ++i) PathTable[i].clear();
}

void TForm_Main::CompactRecentGroups() {
  QStringList kept;
  for (int i = platform::PathIndex::RecentFirst; i <= platform::PathIndex::RecentLast; ++i) {
    const QString p = PathTable.value(i);
    if (!p.isEmpty() && QFileInfo(p).isFile()) kept.append(p);
  }
  for (int i = platform::PathIndex::RecentFirst; i <= platform::PathIndex::RecentLast; ++i)
    PathTable[i] = kept.value(i);
}

void TForm_Main::LoadRecentGroups() {
  ClearRecentGroups();
  QStringList lines;
  if (RecentGroupsFile.Read(PathTable.value(platform::PathIndex::PathConfig) + QStringLiteral("Rivezu50_4.ini"),
                            lines)) {
    if (lines.size() == 10) {
      for (int i = 0; i < 10; ++i) PathTable[i] = lines[i];
    } else {
      RecentGroupsFile.DoesNotFit();
    }
  }
  CompactRecentGroups();
}

void TForm_Main::SaveRecentGroups() {
  CompactRecentGroups();
  RecentGroupsFile.Write(PathTable.mid(0, 10));
}

void TForm_Main::PushRecentGroup(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  RemoveRecentGroup(path);
  for (int i = platform::PathIndex::RecentLast; i > platform::PathIndex::RecentFirst; --i)
    PathTable[i] = PathTable[i - 1];
  PathTable[platform::PathIndex::RecentFirst] = path;
}

void TForm_Main::RemoveRecentGroup(const QString& path) {
  for (int i = platform::PathIndex::RecentFirst; i <= platform::PathIndex::RecentLast; ++i)
    if (PathTable[i] == path) PathTable[i].clear();
  CompactRecentGroups();
}

int TForm_Main::CountRecentGroups() {
  CompactRecentGroups();
  int n = 0;
  for (int i = platform::PathIndex::RecentFirst; i <= platform::PathIndex::RecentLast; ++i)
    if (!PathTable[i].isEmpty()) ++n;
  return n;
}

void TForm_Main::OeffnenLastClick(int n) {
  if (n < 0 || n > 9 || !ConfirmDropUnsaved()) return;
  const QString path = PathTable.value(n);
  if (OpenGroupFile(path, 1, 1) != 0) return;
  PushRecentGroup(PathTable.value(n));
  FrameAuswahl->SetGroupOpen();
}

void TForm_Main::OeffnenLoeschenClick(QObject* sender) {
  ClearRecentGroups();
  SaveRecentGroups();
  QAction* self = Item(QStringLiteral("OeffnenLoeschen"));
  if (sender && sender == self && FrameAuswahl->SpeedButton_Oeffnen) FrameAuswahl->SpeedButton_Oeffnen->click();
}
