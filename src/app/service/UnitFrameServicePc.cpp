// The PC part's software and tools pages, and the program settings file.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/PageWidgets.h"
#include "app/service/Unitservicevivezuru50.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/AccessLevel.h"
#include "app/service/UnitServiceModus.h"
#include "app/widgets/ClickLabel.h"
#include "app/language/UnitSprachen.h"
#include "app/online/UnitUpdate.h"
#include "printers/Unitservicecomport.h"
#include "app/main/MainServices.h"
#include "printers/Unitdrucker.h"
#include "app/main/UnitMessage.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/service/UnitFrameService.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/TextList.h"

namespace {

using pagewidgets::button;
using pagewidgets::label;
using pagewidgets::named;

// The caption is set bold on a copy of the label's own font, so its size and family stay.
QLabel* titleLabel(QWidget* parent, const QString& name, const QString& caption) {
  QLabel* l = label(parent, name, caption);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// The white background needs the auto fill, or the label would show its parent's colour.
// setLineColour later changes the same palette role to mark a run on the backup pages.
QLabel* valueLabel(QWidget* parent, const QString& name, const QString& caption = QString()) {
  QLabel* l = label(parent, name, caption);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, Qt::white);
  l->setPalette(p);
  return l;
}

// A window text of the main window by its German default.
QString mainText(const QString& german) {
  // Without the main services the German text itself is used, so callers get a usable caption in
  // either case.
  return mainServices() ? mainServices()->UiTextOf(german) : german;
}

}  // namespace

// ------------------------------------------------------------------ layout

void TFrame_Service::buildPcPages() {
  // Software page
  auto* pc = named<QWidget>(PageControl_Service, QStringLiteral("TabSheet_PC"));
  auto* grid = new QGridLayout(pc);
  struct Line {
    const char* title;
    const char* caption;
    const char* value;
    const char* button;
  };
  // One entry per line of the page. The names are the object names by which the widgets are found
  // again below, so a change here has to be made there as well.
  const Line lines[] = {
      {"Label_VersionRivezu50Titel", "Version:", "Label_VersionRivezu50", "SpeedButton_Rivezu50"},
      {"Label_BedienungsmodusTitel", "Bedienungsmodus:", "Label_Bedienungsmodus", "SpeedButton_Bedienungsmodus"},
      {"Label_SpracheTitel", "Sprache:", "Label_Sprache", "SpeedButton_Sprache"},
      {"Label_KommunikationTitel", "Kommunikation:", "Label_Kommunikation", "SpeedButton_Kommunikation"}};
  int row = 0;
  for (const Line& l : lines) {
    // Each entry takes two grid rows: the title across both columns, then the value with its
    // button. Four entries fill rows 0 to 7, and the hidden field below gets row 8.
    grid->addWidget(titleLabel(pc, QString::fromLatin1(l.title), QString::fromLatin1(l.caption)), row++, 0, 1, 2);
    QLabel* value = nullptr;
    // The version line alone is a ClickLabel, because a press on it can start the update. It
    // bypasses valueLabel and so needs its own auto fill, without which SetVersionColour would
    // have no visible effect.
    if (QLatin1String(l.value) == QLatin1String("Label_VersionRivezu50")) {
      auto* click = new ClickLabel(l.value, pc);
      connect(click, &ClickLabel::pressed, this, [this](Qt::MouseButton) { Label_VersionRivezu50Click(this); });
      click->setAutoFillBackground(true);
      value = click;
    } else {
      value = valueLabel(pc, QString::fromLatin1(l.value));
    }
    grid->addWidget(value, row, 0);
    grid->addWidget(button(pc, QString::fromLatin1(l.button), QStringLiteral("...")), row++, 1);
  }
  // The members are filled from the names in the table. The next line uses the pointer at once, so
  // a missing name would fail right here.
  Label_VersionRivezu50 = pc->findChild<QLabel*>(QStringLiteral("Label_VersionRivezu50"));
  Label_VersionRivezu50->setText(QStringLiteral("Rivezu50 V02.00-96"));
  Label_Bedienungsmodus = pc->findChild<QLabel*>(QStringLiteral("Label_Bedienungsmodus"));
  Label_Sprache = pc->findChild<QLabel*>(QStringLiteral("Label_Sprache"));
  Label_Kommunikation = pc->findChild<QLabel*>(QStringLiteral("Label_Kommunikation"));
  // A placeholder until LoadSettingsFile or the connection dialog puts a summary here.
  Label_Kommunikation->setText(QStringLiteral("-"));
  SpeedButton_Kommunikation = pc->findChild<QToolButton*>(QStringLiteral("SpeedButton_Kommunikation"));
  Edit_SpracheCRC = named<QLineEdit>(pc, QStringLiteral("Edit_SpracheCRC"));
  // Read-only and hidden, the field serves as a holder for a value and not for input.
  Edit_SpracheCRC->setReadOnly(true);
  Edit_SpracheCRC->hide();
  grid->addWidget(Edit_SpracheCRC, row++, 0);
  // The empty row after the last one takes up the spare height, which keeps the lines together at
  // the top.
  grid->setRowStretch(row, 1);
  connect(pc->findChild<QToolButton*>(QStringLiteral("SpeedButton_Rivezu50")), &QToolButton::clicked, this,
          [this] { SpeedButton_Rivezu50Click(this); });
  connect(pc->findChild<QToolButton*>(QStringLiteral("SpeedButton_Bedienungsmodus")), &QToolButton::clicked, this,
          [this] { SpeedButton_BedienungsmodusClick(this); });
  connect(pc->findChild<QToolButton*>(QStringLiteral("SpeedButton_Sprache")), &QToolButton::clicked, this,
          [this] { SpeedButton_SpracheClick(this); });
  connect(SpeedButton_Kommunikation, &QToolButton::clicked, this, [this] { SpeedButton_KommunikationClick(this); });
  PageControl_Service->addWidget(pc);

  // Tools page
  auto* tools = named<QWidget>(PageControl_Service, QStringLiteral("TabSheet_Tools"));
  auto* tgrid = new QGridLayout(tools);
  tgrid->addWidget(titleLabel(tools, QStringLiteral("Label_UpdateTitel"), QStringLiteral("Update:")), 0, 0);
  SpeedButton_Update = button(tools, QStringLiteral("SpeedButton_Update"), QStringLiteral("Ausführen..."));
  // Off until EnableUpdateButton turns it on. A press on the version line obeys the same state.
  SpeedButton_Update->setEnabled(false);
  tgrid->addWidget(SpeedButton_Update, 1, 0);
  tgrid->addWidget(titleLabel(tools, QStringLiteral("Label_VerwaltenTitel"), QStringLiteral("Verwalten:")), 2, 0);
  auto* data = button(tools, QStringLiteral("SpeedButton_VerwaltenDaten"), QStringLiteral("Daten..."));
  auto* graphics = button(tools, QStringLiteral("SpeedButton_VerwaltenGrafiken"), QStringLiteral("Grafiken..."));
  tgrid->addWidget(data, 3, 0);
  tgrid->addWidget(graphics, 4, 0);
  // Rows 0 to 4 are in use; row 5 takes the spare height.
  tgrid->setRowStretch(5, 1);
  connect(SpeedButton_Update, &QToolButton::clicked, this, [this] { SpeedButton_UpdateClick(this); });
  connect(data, &QToolButton::clicked, this, [this] { SpeedButton_VerwaltenDatenClick(this); });
  connect(graphics, &QToolButton::clicked, this, [this] { SpeedButton_VerwaltenGrafikenClick(this); });
  PageControl_Service->addWidget(tools);

  // Backup and restore pages.
  for (int restore = 0; restore < 2; ++restore) {
    // This word goes into most object names of the page, for example Label_Sichern,
    // PopupMenu_Sichern and SichernLast0. setLineColour and openRecentMenu build the same names
    // from the same word, so the pattern must stay alike in all these places.
    const QString word = restore ? QStringLiteral("Herstellen") : QStringLiteral("Sichern");
    auto* page = named<QWidget>(PageControl_Service,
                                restore ? QStringLiteral("TabSheet_Herstellen") : QStringLiteral("TabSheet_Sichern"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(titleLabel(
        page, restore ? QStringLiteral("Label_HerstellenQuelleTitel") : QStringLiteral("Label_SichernZielTitel"),
        restore ? QStringLiteral("Quelle:") : QStringLiteral("Ziel:")));
    auto* lineRow = new QHBoxLayout;
    // Holds the chosen path as text and as tooltip, and becomes Label_Sichern or Label_Herstellen
    // at the end of the loop.
    QLabel* line = valueLabel(page, QStringLiteral("Label_") + word);
    auto* flat = button(
        page, restore ? QStringLiteral("SpeedButton_HerstellenQuelle2") : QStringLiteral("SpeedButton_SichernZiel2"),
        QString());
    flat->setAutoRaise(true);
    auto* small = button(
        page, restore ? QStringLiteral("SpeedButton_HerstellenQuelle1") : QStringLiteral("SpeedButton_SichernZiel1"),
        QStringLiteral("..."));
    lineRow->addWidget(line, 1);
    lineRow->addWidget(flat);
    lineRow->addWidget(small);
    v->addLayout(lineRow);
    // Only the backup page tells when the last backup was made. The text here is the one for
    // "none", until showBackupInfo sets the real state.
    if (!restore) {
      Label_SichernInfo = label(page, QStringLiteral("Label_SichernInfo"), MessageTexts.value(17));
      Label_SichernInfo->setAlignment(Qt::AlignCenter);
      v->addWidget(Label_SichernInfo);
    }
    // The arrow is a label with a character in it, despite its name. The run and heartbeat methods
    // look it up as a QLabel.
    v->addWidget(label(page, QStringLiteral("Image_") + word + QStringLiteral("Pfeil"), QStringLiteral("⇩")));
    // The roles are swapped between the pages: this PC is the source of a backup but the
    // destination of a restore.
    v->addWidget(titleLabel(
        page, QStringLiteral("Label_") + word + (restore ? QStringLiteral("ZielTitel") : QStringLiteral("QuelleTitel")),
        restore ? QStringLiteral("Ziel (dieser PC):") : QStringLiteral("Quelle (dieser PC):")));
    // The order counts: the index is handed to ShowDataFolders and also decides which box becomes
    // which member below.
    const char* items[] = {"Daten", "Grafiken", "Layout", "Einstellungen"};
    std::array<QCheckBox*, 4> boxes{};
    for (int i = 0; i < 4; ++i) {
      const QString item = QString::fromLatin1(items[i]);
      auto* r = new QHBoxLayout;
      auto* box = named<QCheckBox>(page, QStringLiteral("CheckBox_") + word + item);
      boxes[i] = box;
      r->addWidget(box);
      r->addWidget(valueLabel(page, QStringLiteral("Label_") + word + item));
      QLabel* text =
          label(page, QStringLiteral("Label_") + word + item + QStringLiteral("Text"), QLatin1Char(' ') + item);
      r->addWidget(text, 1);
      if (restore) {
        auto* toggle = button(page, QStringLiteral("SpeedButton_Herstellen") + item, QString());
        toggle->setAutoRaise(true);
        r->addWidget(toggle);
        // A press on the flat button beside the text switches the box, so the user has a larger
        // area to hit. The box is also the connection's context, so the connection ends with it.
        connect(toggle, &QToolButton::clicked, box, [box] { box->toggle(); });
        // Each change of a restore box lets the page decide again about its restore button.
        connect(box, &QCheckBox::toggled, this, [this] { UpdateRestoreButton(); });
      } else {
        // A backup has no selection: Thread_Sichern passes none on, so the boxes are ticked and
        // locked and serve as information.
        box->setChecked(true);
        box->setEnabled(false);
      }
      auto* view =
          button(page, QStringLiteral("SpeedButton_") + word + item + QStringLiteral("Text"), QStringLiteral("..."));
      view->setToolTip(MessageTexts.value(30));
      r->addWidget(view);
      // The row index is captured by value; a reference would point to a loop variable that is
      // gone by the time of the click.
      connect(view, &QToolButton::clicked, this, [this, i] { ShowDataFolders(i); });
      v->addLayout(r);
    }
    v->addStretch();

    auto* menu = named<QMenu>(page, QStringLiteral("PopupMenu_") + word);
    // Makes a named action as a child of the menu, which is what lets openRecentMenu find it by
    // name. The lambda captures by reference and is used only within this pass of the loop.
    auto addAction = [&](const QString& name, const QString& caption) {
      auto* a = new QAction(caption, menu);
      a->setObjectName(name);
      menu->addAction(a);
      return a;
    };
    // The page kind is captured as a value, so one piece of code serves both menus and calls the
    // matching method.
    connect(addAction(word + QStringLiteral("Auswaehlen"), QStringLiteral("Auswählen...")), &QAction::triggered, this,
            [this, restore] { restore ? HerstellenAuswaehlenClick(this) : SichernAuswaehlenClick(this); });
    for (int k = 0; k < 10; ++k) {
      QAction* a = addAction(word + QStringLiteral("Last") + QString::number(k), QString::number(k));
      connect(a, &QAction::triggered, this, [this, restore, k] {
        // The path is read from the list at the moment of the press, by its place. A choice
        // changes just the path line and leaves the order of the list alone.
        restore ? SetRestoreSource(RecentBackupFiles[k]) : SetBackupTarget(RecentBackupFiles[k]);
      });
    }
    menu->addSeparator();
    connect(addAction(word + QStringLiteral("Loeschen"), QStringLiteral("Liste löschen")), &QAction::triggered, this,
            [this, restore] {
              // Clears the list for both pages. Saving writes the ten empty places and empties
              // both path lines, and the menu is then opened again so that the user sees the
              // result.
              ClearRecentBackupFiles();
              SaveRecentBackupFiles();
              restore ? SpeedButton_HerstellenQuelle1Click(this) : SpeedButton_SichernZiel1Click(this);
            });
    menu->addSeparator();
    // Has no handler: choosing it closes the menu and does nothing else.
    addAction(word + QStringLiteral("Exit"), QString());
    // Both buttons next to the path line open the same menu.
    for (QToolButton* b : {flat, small})
      connect(b, &QToolButton::clicked, this, [this, restore] {
        restore ? SpeedButton_HerstellenQuelle1Click(this) : SpeedButton_SichernZiel1Click(this);
      });
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer_Herzschlag") + word);
    timer->setInterval(100);
    // The timer is not started here. The start of a run does that, and its end stops it.
    connect(timer, &QTimer::timeout, this, [this, restore] { HeartbeatTick(restore); });

    // Hands the widgets of this pass to the members. The other methods use these pointers without
    // a test, so the page has to be built before they are called.
    if (restore) {
      Label_Herstellen = line;
      PopupMenu_Herstellen = menu;
      Timer_HerzschlagHerstellen = timer;
      CheckBox_HerstellenDaten = boxes[0];
      CheckBox_HerstellenGrafiken = boxes[1];
      CheckBox_HerstellenLayout = boxes[2];
      CheckBox_HerstellenEinstellungen = boxes[3];
    } else {
      Label_Sichern = line;
      PopupMenu_Sichern = menu;
      Timer_HerzschlagSichern = timer;
    }
    PageControl_Service->addWidget(page);
  }
}

// --------------------------------------------------------- software page

void TFrame_Service::SpeedButton_SpracheClick(QObject*) {
  if (!Form_Sprachen) return;
  FileDialogRequest request;
  request.Title = mainText(QStringLiteral("Sprache"));
  request.Places = {{QString(), mainwindow::path(platform::PathIndex::PathLanguage)}};
  request.DefaultExtension = QStringLiteral("lng");
  request.DefaultFileName = Form_Sprachen->PfadFileName;
  request.Buttons = kFileDialogNavigation;
  request.ClipboardFolder = mainwindow::path(platform::PathIndex::PathTmp) + QStringLiteral("LNG");
  const FileDialogResult chosen = mainwindow::showFileDialog(request);
  if (!chosen.chosen()) return;
  // Starts as a failure and is set to the same value after an exception, so a load that breaks off
  // is reported with the general error text.
  int result = -4;
  int entries = 0, unknown = 0;
  QString path;
  try {
    path = chosen.Path;
    // Asked before loading: the path is to be saved, and a language that could not be found again
    // at the next start should not be put in use.
    if (RefuseUnstorablePath(path)) return;
    // The loader hands its counts as entries, unknown, comments, empty.
    result = Form_Sprachen->LoadLanguageFile(path, &entries, &unknown);
  } catch (...) {
    result = -4;
  }
  ReportLanguageResult(result, entries, unknown, path);
}

// Encodes the path for the settings file, decodes it again and compares. A name with "ä" comes
// back unchanged and passes; one with Greek letters does not and is refused. True means that the
// user has been told and the caller drops its choice.
bool TFrame_Service::RefuseUnstorablePath(const QString& path) {
  // The settings files keep the Windows code page; a path it cannot hold
  // would come back as another path (with "?" in it) at the next start.
  if (platform::decodeWindows1252(platform::encodeWindows1252(path)) == path) return false;
  platform::ShowMessage(platform::MessageKind::Error,
                        QStringLiteral("The path holds characters that the settings file cannot keep; "
                                       "please choose another place.\n"
                                       "Der Pfad enthält Zeichen, die die Einstellungsdatei nicht aufnehmen kann; "
                                       "bitte einen anderen Ort wählen.\n\n") +
                            path,
                        platform::kAppCaption);
  return true;
}

// Tells the outcome of a language load. On success it also saves the settings and refreshes what
// depends on the language, before any message appears.
void TFrame_Service::ReportLanguageResult(int result, int entries, int unknown, const QString& path) {
  const QString caption = platform::kAppCaption;
  if (result == 1) {
    // Saved first, because the result decides between the plain confirmation and the warning
    // below. The saved path is the one the language form holds, not the argument.
    const bool kept = SaveSettingsFile() == 0;
    Label_Sprache->setToolTip(path);
    emit groupViewReset();
    // The last-backup line in the new language.
    showBackupInfo();
    const QString withCounts =
        unknown == 0 ? caption
                     : caption + QStringLiteral(" [%1-%2=%3]").arg(entries).arg(unknown).arg(entries - unknown);
    if (kept) {
      platform::ShowMessage(platform::MessageKind::Information, MessageTexts.value(6), withCounts);
      return;
    }
    // In use now, but the next start would take the former language.
    platform::ShowMessage(platform::MessageKind::Warning,
                          MessageTexts.value(6) +
                              QStringLiteral("\n\nDie Wahl konnte aber nicht gespeichert werden, beim nächsten Start "
                                             "gilt wieder die bisherige Sprache.\n\n") +
                              SettingsFailureText(),
                          withCounts);
    return;
  }
  // Entry 0 means no message. The codes -1, -2 and -3 have their own texts 7, 8 and 9, and -4 or
  // lower shares text 10; a result of 0 stays silent.
  int entry = 0;
  if (result == -1)
    entry = 7;
  else if (result == -2)
    entry = 8;
  else if (result == -3)
    entry = 9;
  else if (result <= -4)
    entry = 10;
  if (entry) platform::ShowMessage(platform::MessageKind::Error, MessageTexts.value(entry), caption);
}

void TFrame_Service::SpeedButton_BedienungsmodusClick(QObject*) {
  if (mainServices() && FormServiceModusRivezu50) mainServices()->ShowModal(FormServiceModusRivezu50);
}

// Changes the connection through the modal dialog, which edits its own settings in place. It does
// nothing while the printers' heartbeat runs, so the connection is not changed under a running
// exchange.
void TFrame_Service::SpeedButton_KommunikationClick(QObject*) {
  if (!FormServiceComPort || !mainServices()) return;
  if (PrinterTable() && PrinterTable()->HeartbeatRunning()) return;
  // Copies just the settings part of the dialog before it opens. It serves as the fallback should
  // the save fail and the file not give the values either.
  const ConnectionSettings before = *FormServiceComPort;
  // Any answer but 1 leaves the file and the page's summary line untouched.
  if (mainServices()->ShowModal(FormServiceComPort) != 1) return;
  // A connection that could not be kept is not shown as if it were: the
  // page and the dialog go back to what the file holds, which the next
  // start takes too.
  const bool kept = SaveSettingsFile() == 0;
  // The cast limits the assignment to the settings base of the dialog; its widgets and the rest of
  // the form are not part of it.
  if (!kept) static_cast<ConnectionSettings&>(*FormServiceComPort) = StoredConnection(before);
  Label_Kommunikation->setText(ConnectionSummaryText(*FormServiceComPort));
  // Told last, when the page and the dialog already show the values that apply.
  if (!kept) TellSettingsFailure();
}

void TFrame_Service::SpeedButton_Rivezu50Click(QObject*) { emit infoWanted(); }

void TFrame_Service::Label_VersionRivezu50Click(QObject*) {
  // The version line is a shortcut for the update button and does nothing while that button is
  // off.
  if (SpeedButton_Update->isEnabled()) SpeedButton_UpdateClick(this);
}

// Asks for consent unless it was given before, then tests again, since the question may have
// changed it. With consent the program is asked to close; without it everything stays as it is.
void TFrame_Service::SpeedButton_UpdateClick(QObject*) {
  if (!Form_Update) return;
  if (!Form_Update->InstallAgreed) Form_Update->AskInstall();
  if (Form_Update->InstallAgreed) emit closeWanted();
}

// Gives an empty text when the page has not been built yet, so it can be called early.
QString TFrame_Service::LanguageLabel() const { return Label_Sprache ? Label_Sprache->text() : QString(); }

void TFrame_Service::SetVersionColour(const QColor& colour) {
  if (Label_VersionRivezu50) platform::setBackgroundColour(Label_VersionRivezu50, colour);
}

void TFrame_Service::EnableUpdateButton(bool on) {
  // Also decides whether a press on the version line has an effect.
  if (SpeedButton_Update) SpeedButton_Update->setEnabled(on);
}

// ------------------------------------------------------------- tools page

void TFrame_Service::SpeedButton_VerwaltenDatenClick(QObject* sender) { manageFolders(false, sender); }
void TFrame_Service::SpeedButton_VerwaltenGrafikenClick(QObject* sender) { manageFolders(true, sender); }

// One method for both buttons, as they differ only in folders, file endings, title and clipboard
// folder. It needs access level 10 or higher, like a restore, because the dialog it opens can
// manage the files.
void TFrame_Service::manageFolders(bool graphics, QObject*) {
  if (accesslevel::Current < 10) {
    ShowAdministratorOnlyMessage();
    return;
  }
  using namespace platform::PathIndex;
  FileDialogRequest request;
  if (graphics) {
    // The program's own folder comes first, followed by the folders of other programs and then the
    // standard places. Entries named "-" carry no path.
    request.Places = WithStandardPlaces({{QStringLiteral("Rivezu50"), mainwindow::path(PathBmp)},
                                         {QStringLiteral("-"), QString()},
                                         {QStringLiteral("Zedire"), mainwindow::path(PathOldBmp2)},
                                         {QStringLiteral("Reziza20"), mainwindow::path(PathOldBmp1)},
                                         {QStringLiteral("-"), QString()}});
    request.Extensions = {QStringLiteral("bmp")};
  } else {
    request.Places = WithStandardPlaces({{QStringLiteral("Rivezu50"), mainwindow::path(PathGroups)},
                                         {QStringLiteral("Rivezu50 VOR1-50 Daravevi"), mainwindow::path(PathGroupsVor1)},
                                         {QStringLiteral("Vizoza50 1S1K"), mainwindow::path(PathGroupsVizoza1S1K)},
                                         {QStringLiteral("Vizoza50 1S2K"), mainwindow::path(PathGroupsVizoza1S2K)},
                                         {QStringLiteral("Vizoza50 2S2K"), mainwindow::path(PathGroupsVizoza2S2K)},
                                         {QStringLiteral("Devovuza50 1S2K"), mainwindow::path(PathGroupsDevovuza)},
                                         {QStringLiteral("-"), QString()}});
    // Groups are listed with any ending, unlike graphics, which are limited to bmp; the two lines
    // below refine this for the group files.
    request.Extensions = {QStringLiteral("*")};
    request.FixedExtensions = {QStringLiteral("gw5")};
    request.HiddenExtensions = {QStringLiteral("w56"), QStringLiteral("w57")};
  }
  request.Title = mainText(graphics ? QStringLiteral("Grafiken verwalten") : QStringLiteral("Daten verwalten"));
  request.Mode = FileDialogMode::Manage;
  request.ClipboardFolder =
      mainwindow::path(PathTmp) + (graphics ? QStringLiteral("VERWALTENGRAFIKEN") : QStringLiteral("VERWALTENGRUPPEN"));
  mainwindow::showFileDialog(request);
}

// -------------------------------------------------------- settings file

QString TFrame_Service::configPath(const QString& name) const { return mainwindow::path(platform::PathIndex::PathConfig) + name; }

// Finds the input field for a comment by way of the table of window and control names. The result
// is null for an index out of range, a window that does not exist or a control that is not found,
// so callers must test it.
QLineEdit* TFrame_Service::commentEdit(int index) const {
  if (index < 0 || index >= servicepage::kCommentCount) return nullptr;
  const servicepage::CommentKey& k = servicepage::CommentKeys()[index];
  QWidget* window = nullptr;
  // A window name other than this one leads to FormServiceRedeRada50. A key for a third window
  // would need its own branch.
  if (QLatin1String(k.window) == QLatin1String("FormServiceViveZuru50"))
    window = FormServiceViveZuru50;
  else
    window = FormServiceRedeRada50;
  return window ? window->findChild<QLineEdit*>(QString::fromLatin1(k.control)) : nullptr;
}

// The field on screen has priority, so text typed but not yet stored is included when the settings
// are saved. Without a field, the last value set by SetUnitComment is used; a wrong index gives an
// empty text.
QString TFrame_Service::UnitComment(int index) const {
  if (QLineEdit* e = commentEdit(index)) return e->text();
  return index >= 0 && index < servicepage::kCommentCount ? comments_[index] : QString();
}

void TFrame_Service::SetUnitComment(int index, const QString& text) {
  if (index < 0 || index >= servicepage::kCommentCount) return;
  // Kept here as well as in the field, so that the comment is not lost while its window does not
  // exist.
  comments_[index] = text;
  if (QLineEdit* e = commentEdit(index)) e->setText(text);
}

// Collects the settings from the forms and writes the file. It returns 0 or -1 and shows nothing
// itself; the cause stays in the settingsFailure members until the next call, for
// SettingsFailureText and TellSettingsFailure.
int TFrame_Service::SaveSettingsFile() {
  // Cleared at the start, because an empty cause is what the two telling methods take as "no
  // failure".
  settingsFailure_.clear();
  settingsFailureCode_ = 0;
  servicepage::ProgramSettings s;
  if (Form_Sprachen) s.LanguagePath = Form_Sprachen->PfadFileName;
  // Goes through UnitComment, so comments of windows that do not exist are written from the kept
  // values instead of being lost.
  for (int i = 0; i < servicepage::kCommentCount; ++i) s.Comments[i] = UnitComment(i);
  if (FormServiceComPort) s.Connection = *FormServiceComPort;
  const QString folder = mainwindow::path(platform::PathIndex::PathConfig);
  // A settings file that is there but cannot be read (too large, not
  // readable) may still hold the user's settings, which the start could not
  // take: it is not replaced by what was shown in their place. Written
  // beside and renamed over the old file: a failed write keeps it too.
  const QString path = folder + servicepage::ProgramSettingsFileName();
  settingsFailurePath_ = path;
  // Records the cause and gives back -1, so that each failing step can leave the method in one
  // statement.
  auto fail = [this](int code, const QString& cause) {
    settingsFailureCode_ = code;
    settingsFailure_ = cause;
    return -1;
  };
  // With an empty folder the bare file name would be left, and the file would land in the current
  // directory.
  if (folder.isEmpty()) return fail(-1, QStringLiteral("Der Ordner der Einstellungen ist nicht bekannt."));
  QByteArray held;
  // The content is not used; the read only finds out whether the old file is readable. A file that
  // is simply missing is no obstacle to the save.
  const platform::ReadResult old = platform::readWholeFile(path, platform::kTextListMaxBytes, held);
  if (old == platform::ReadResult::TooLarge || old == platform::ReadResult::Unreadable)
    return fail(-1, QStringLiteral("\"%1\" ist vorhanden, kann aber nicht gelesen werden, und wird darum nicht "
                                   "ersetzt.")
                        .arg(QDir::toNativeSeparators(path)));
  // Done after the read test, so a refused save creates no folder.
  if (!QDir().mkpath(folder))
    return fail(-1, QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                        .arg(QDir::toNativeSeparators(QDir::cleanPath(folder))));
  const QStringList lines = servicepage::ProgramSettingsLines(s);
  // The error number is filled by the failed write and turned into both the code and the text. The
  // size of the data goes along for the wording of the cause.
  if (int error = 0; !platform::saveTextList(path, lines, platform::FileAccess::Usual, &error))
    return fail(platform::SaveFailureCode(error),
                platform::WriteFailureCause(error, path, {platform::textListBytes(lines).size()}));
  return 0;
}

QString TFrame_Service::SettingsFailureText() const {
  // Empty after a successful save, so the text can be added to a message without a test.
  return settingsFailure_.isEmpty()
             ? QString()
             : platform::SaveFailureText(settingsFailureCode_, settingsFailurePath_, settingsFailure_);
}

void TFrame_Service::TellSettingsFailure() {
  // Does nothing after a successful save.
  if (!settingsFailure_.isEmpty())
    platform::ShowSaveFailure(settingsFailureCode_, settingsFailurePath_, settingsFailure_);
}

// Reads the connection back from the file without touching the page or the dialog. The fallback
// goes in first, so it is returned when the file cannot be read, and it remains for values that
// the parser does not set.
ConnectionSettings TFrame_Service::StoredConnection(const ConnectionSettings& fallback) const {
  servicepage::ProgramSettings s;
  s.Connection = fallback;
  QStringList lines;
  const QString folder = mainwindow::path(platform::PathIndex::PathConfig);
  if (!folder.isEmpty() && platform::loadTextList(folder + servicepage::ProgramSettingsFileName(), lines))
    servicepage::ParseProgramSettings(lines, s);
  return s.Connection;
}

// Takes the settings file over into the forms and the page. Without a readable file it returns -1
// before anything has been changed.
int TFrame_Service::LoadSettingsFile() {
  const QString folder = mainwindow::path(platform::PathIndex::PathConfig);
  QStringList lines;
  if (folder.isEmpty() || !platform::loadTextList(folder + servicepage::ProgramSettingsFileName(), lines)) return -1;
  servicepage::ProgramSettings s;
  // Filled with the current values before parsing, so that a setting missing from the file keeps
  // its value and is not emptied by the steps below.
  for (int i = 0; i < servicepage::kCommentCount; ++i) s.Comments[i] = UnitComment(i);
  if (FormServiceComPort) s.Connection = *FormServiceComPort;
  const servicepage::ProgramSettingsRead read = servicepage::ParseProgramSettings(lines, s);
  // A language path is used only if the file named one and it is not empty. A language that fails
  // to load does not stop the rest, and the tooltip then keeps its former path.
  if (read.languageSeen && Form_Sprachen && !s.LanguagePath.isEmpty()) {
    if (Form_Sprachen->LoadLanguageFile(s.LanguagePath) == 1) Label_Sprache->setToolTip(s.LanguagePath);
  }
  for (int i = 0; i < servicepage::kCommentCount; ++i) SetUnitComment(i, s.Comments[i]);
  // Assigns only the settings part of the dialog. The summary below is built from the values read,
  // so it also appears when there is no dialog.
  if (FormServiceComPort) static_cast<ConnectionSettings&>(*FormServiceComPort) = s.Connection;
  Label_Kommunikation->setText(ConnectionSummaryText(s.Connection));
  return 0;
}
