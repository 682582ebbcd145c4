// Every fixed section of the language file, one check each, from one load of
// a file whose every line is unique: each line must reach a text the windows
// show or keep (a caption, hint, title, list item, or a text kept for a later
// message), and no text that a line replaced may stay in its German default
// anywhere else, as a control that one line names on several rows would. A
// few real lines of the language files pin the places of their lines.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/editors/UnitBearbeitenBarcode.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/editors/UnitBearbeitenText.h"
#include "app/editors/Unitbearbeiten.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/online/UnitBrowser.h"
#include "app/online/UnitUpdate.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/printers/UnitFormular.h"
#include "app/printers/UnitFrameDrucker.h"
#include "app/service/UnitFrameService.h"
#include "app/service/UnitServiceModus.h"
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "app/counters/UnitZaehler.h"
#include "files/TForm_FileDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Every text of the windows that a language line can reach, by its place:
// the visible texts of every widget and menu item, the text properties of
// every object, and the texts the windows keep for later messages. The same
// property of the children of one parent forms a group (the rows of a box,
// the lists of a row), and so does that of the controls of one window whose
// names differ only in a number at the end: a line that reaches one of a
// group must reach all of it that hold the same German text.
struct Text {
  QString text;
  QStringList groups;
};
using Texts = std::map<QString, Text>;

QString placeOf(const QObject* o) {
  if (!o) return QStringLiteral("-");
  QStringList path;
  for (const QObject* p = o; p; p = p->parent())
    path.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
  return path.join(QLatin1Char('/')) + QStringLiteral("@%1").arg(quintptr(o), 0, 16);
}

// The entries of a text table are texts of their own, each its own group.
void addList(Texts& t, const QString& place, const QStringList& list) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    const QString entry = place + QStringLiteral("[%1]").arg(i);
    t[entry] = {list.at(i), {entry}};
  }
}

void addObject(Texts& t, const QObject* o) {
  const QString place = placeOf(o);
  // Windows stand on their own.
  const QString beside = (o->parent() ? placeOf(o->parent()) : place) + QLatin1Char('.');
  QString stem = o->objectName();
  while (!stem.isEmpty() && stem.back().isDigit()) stem.chop(1);
  const QObject* window = o;
  while (window->parent() && !(window->isWidgetType() && static_cast<const QWidget*>(window)->isWindow()))
    window = window->parent();
  const QString named = stem.isEmpty() || window == o ? QString() : placeOf(window) + QLatin1Char('/') + stem + QLatin1Char('.');
  auto put = [&](const QString& kind, const QString& text) {
    QStringList groups{beside + kind};
    if (!named.isEmpty()) groups << named + kind;
    t[place + QLatin1Char('.') + kind] = {text, groups};
  };
  const QMetaObject* m = o->metaObject();
  for (int i = 0; i < m->propertyCount(); ++i) {
    const QVariant v = m->property(i).read(o);
    const QString name = QString::fromLatin1(m->property(i).name());
    if (v.typeId() == QMetaType::QString) put(name, v.toString());
    else if (v.typeId() == QMetaType::QStringList) addList(t, place + QLatin1Char('.') + name, v.toStringList());
  }
  for (const QByteArray& name : o->dynamicPropertyNames()) {
    const QVariant v = o->property(name);
    if (v.typeId() == QMetaType::QString) put(QString::fromLatin1(name), v.toString());
  }
  if (auto* c = qobject_cast<const QComboBox*>(o))
    for (int i = 0; i < c->count(); ++i) put(QStringLiteral("item%1").arg(i), c->itemText(i));
  if (auto* tabs = qobject_cast<const QTabWidget*>(o))
    for (int i = 0; i < tabs->count(); ++i) t[place + QStringLiteral(".tab%1").arg(i)] = {tabs->tabText(i), {place}};
}

void put(Texts& t, const QString& place, const QString& text) { t[place] = {text, {place}}; }

Texts windowTexts() {
  Texts t;
  for (QWidget* w : QApplication::allWidgets()) {
    addObject(t, w);
    for (QAction* a : w->actions()) addObject(t, a);
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    for (QObject* o : w->findChildren<QObject*>())
      if (!o->isWidgetType()) addObject(t, o);

  // Texts the windows keep for later: messages, titles put together when
  // shown, and the words of list entries.
  addList(t, QStringLiteral("main.UiTexts"), mainWindow().UiTexts());
  TFrame_Service* service = mainWindow().FrameService();
  addList(t, QStringLiteral("service.MessageTexts"), service->MessageTexts);
  TFrame_Zaehler* counters = mainWindow().FrameZaehler();
  for (std::size_t i = 0; i < counters->MainButtonCaptions.size(); ++i)
    put(t, QStringLiteral("counters.MainButtonCaptions[%1]").arg(i), counters->MainButtonCaptions[i]);
  put(t, QStringLiteral("counters.TextZaehler"), counters->TextZaehler);
  put(t, QStringLiteral("counters.TextNotReached"), counters->TextNotReached);
  put(t, QStringLiteral("counters.TextSwitchOffReset"), counters->TextSwitchOffReset);
  put(t, QStringLiteral("counters.TextStopCountersFirst"), counters->TextStopCountersFirst);
  put(t, QStringLiteral("counters.TextUsedByOtherPc"), counters->TextUsedByOtherPc);
  put(t, QStringLiteral("counters.TextForAllOfCounter"), counters->TextForAllOfCounter);
  TFrame_Drucker* printers = mainWindow().FrameDrucker();
  put(t, QStringLiteral("printers.PageTitle"), printers->PageTitle);
  put(t, QStringLiteral("printers.StartCaption"), printers->StartCaption);
  put(t, QStringLiteral("printers.BusyCaption"), printers->BusyCaption);
  addList(t, QStringLiteral("printers.StatusWordTexts"), printers->StatusWordTexts);
  const TForm_AnsichtEinstellen* layout = Form_AnsichtEinstellen;
  put(t, QStringLiteral("layout.TitleText"), layout->TitleText);
  put(t, QStringLiteral("layout.PictureText"), layout->PictureText);
  put(t, QStringLiteral("layout.Lan1Text"), layout->Lan1Text);
  put(t, QStringLiteral("layout.Lan2Text"), layout->Lan2Text);
  put(t, QStringLiteral("layout.ComText"), layout->ComText);
  put(t, QStringLiteral("layout.NotSavedText"), layout->NotSavedText);
  put(t, QStringLiteral("layout.LeaveText"), layout->LeaveText);
  addList(t, QStringLiteral("mode.ModeNames"), FormServiceModusRivezu50->ModeNames);
  put(t, QStringLiteral("mode.PasswordUnknownText"), FormServiceModusRivezu50->PasswordUnknownText);
  put(t, QStringLiteral("update.ReadyText"), Form_Update->ReadyText);
  put(t, QStringLiteral("update.QuestionText"), Form_Update->QuestionText);
  put(t, QStringLiteral("browser.NoInternetText"), Form_Browser->NoInternetText);
  put(t, QStringLiteral("browser.NoDataText"), Form_Browser->NoDataText);
  put(t, QStringLiteral("browser.LoadingText"), Form_Browser->LoadingText);
  put(t, QStringLiteral("font.WidthText"), Form_Font->WidthText);
  const TFrame_Bearbeiten* editor = mainWindow().FrameBearbeiten();
  put(t, QStringLiteral("editor.TitleText"), editor->TitleText);
  put(t, QStringLiteral("editor.InsertCaption"), editor->InsertCaption);
  put(t, QStringLiteral("editor.TotalLengthText"), editor->TotalLengthText);
  put(t, QStringLiteral("editor.NewTextDefault"), editor->DesignerLink.NewTextDefault);
  put(t, QStringLiteral("editor.DateLimitMessage"), editor->DesignerLink.DateLimitMessage);
  for (const auto* f : Form_Main->findChildren<TFrame_BearbeitenText*>())
    addList(t, placeOf(f) + QStringLiteral(".FontTexts"), f->FontTexts);
  for (const auto* f : Form_Main->findChildren<TFrame_BearbeitenDatum*>()) {
    const QString place = placeOf(f);
    addList(t, place + QStringLiteral(".FontTexts"), f->FontTexts);
    put(t, place + QStringLiteral(".DateObjectsTitle"), f->DateObjectsTitle);
    put(t, place + QStringLiteral(".ElementTitle"), f->ElementTitle);
    put(t, place + QStringLiteral(".FormatMissingText"), f->FormatMissingText);
    put(t, place + QStringLiteral(".DateTitle"), f->DateTitle);
  }
  for (const auto* f : Form_Main->findChildren<TFrame_BearbeitenBarcode*>()) {
    const QString place = placeOf(f);
    addList(t, place + QStringLiteral(".RangeTexts"),
            {f->RangeTextEan2, f->RangeTextEan5, f->RangeTextEan8, f->RangeTextEan8Check, f->RangeTextEan13,
             f->RangeTextEan13Check});
    put(t, place + QStringLiteral(".GroupText"), f->GroupText);
  }
  put(t, QStringLiteral("formular.TitleText"), Form_Formular->TitleText);
  const TForm_FileDialog& d = *Form_FileDialog;
  for (int c = 0; c < 5; ++c) put(t, QStringLiteral("filedialog.ColumnCaption%1").arg(c), d.ColumnCaption(c));
  addList(t, QStringLiteral("filedialog.Texts"),
          {d.TextNewFolderTitle, d.TextNewFolderPrompt, d.TextNewFolderName, d.TextRenameTitle, d.TextRenamePrompt,
           d.TextCancel, d.TextOpen, d.TextSave});
  return t;
}

// The unique text of a line.
QString marker(const QString& section, int line) {
  return QStringLiteral("zz%1_%2zz").arg(section.mid(1, section.size() - 2)).arg(line);
}

bool hasLetter(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

struct SectionSize {
  QString name;
  int lines;
};

void PrintTo(const SectionSize& s, std::ostream* out) { *out << s.name.toStdString() << ' ' << s.lines; }

// The fixed sections the loader knows (the text blocks of the printer-search
// wizard have tests of their own).
std::vector<SectionSize> fixedSections() {
  TForm_Sprachen loader;
  std::vector<SectionSize> out;
  for (const language::Section& s : loader.Sections().sections())
    if (!s.textBlock && s.name != QLatin1String("[Header]")) out.push_back({s.name, s.lines});
  return out;
}

// One started program for the whole suite: the texts before and after the
// load of the file with every fixed section.
class StartedProgram : public apptest::AppFixture {
 public:
  void TestBody() override {}
  void open() { start(); }
  void close() { TearDown(); }
  QString path(const QString& name) const { return root.path() + QStringLiteral("/LANGUAGE/") + name; }
};

class LanguageSection : public ::testing::TestWithParam<SectionSize> {
 public:
  static void SetUpTestSuite() {
    StartedProgram program;
    program.open();
    if (!::testing::Test::HasFatalFailure() && Form_Main) {
      QStringList body;
      for (const SectionSize& s : fixedSections()) {
        body << s.name;
        for (int k = 1; k <= s.lines; ++k) body << marker(s.name, k);
      }
      const QString file = program.path(QStringLiteral("all.lng"));
      EXPECT_TRUE(testsupport::writeFile(file, langtest::build(langtest::fileLines(body))));
      before_ = windowTexts();
      loadResult_ = Form_Sprachen->LoadLanguageFile(file, nullptr, &unknown_);
      after_ = windowTexts();
    }
    program.close();
  }
  static void TearDownTestSuite() {
    before_.clear();
    after_.clear();
  }

 protected:
  static inline Texts before_;
  static inline Texts after_;
  static inline int loadResult_ = 0;
  static inline int unknown_ = -1;
};

TEST_P(LanguageSection, EveryLineReachesATextAndNoReplacedDefaultStays) {
  const SectionSize& s = GetParam();
  ASSERT_EQ(loadResult_, 1);
  EXPECT_EQ(unknown_, 0);
  QStringList lost;
  // The German texts the lines replaced, each with the group it stood in.
  QSet<QString> replaced;
  auto keys = [](const Text& t) {
    QStringList k;
    for (const QString& g : t.groups) k << g + QLatin1Char('\n') + t.text;
    return k;
  };
  for (int k = 1; k <= s.lines; ++k) {
    const QString m = marker(s.name, k);
    bool reached = false;
    for (const auto& [place, now] : after_) {
      if (!now.text.contains(m)) continue;
      reached = true;
      const auto was = before_.find(place);
      if (was != before_.end() && hasLetter(was->second.text))
        for (const QString& k : keys(was->second)) replaced.insert(k);
    }
    if (!reached) lost << m;
  }
  EXPECT_TRUE(lost.isEmpty()) << "lines that reached no text:\n" << lost.join(QLatin1Char('\n')).toStdString();

  QStringList kept;
  for (const auto& [place, now] : after_) {
    const auto was = before_.find(place);
    if (was == before_.end() || was->second.text != now.text) continue;
    const QStringList k = keys(now);
    if (std::any_of(k.begin(), k.end(), [&](const QString& x) { return replaced.contains(x); }))
      kept << place + QStringLiteral(": ") + now.text;
  }
  EXPECT_TRUE(kept.isEmpty()) << "texts beside replaced ones that kept the same German default:\n"
                              << kept.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sections, LanguageSection, ::testing::ValuesIn(fixedSections()),
                         [](const ::testing::TestParamInfo<SectionSize>& info) {
                           QString n = info.param.name;
                           n.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
                           return n.toStdString();
                         });

class LanguageLines : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }

  // Loads a file of the given sections, each line its own marker unless
  // `lines` gives the line's text (section name -> line -> text).
  void load(const std::vector<std::pair<QString, std::map<int, QString>>>& sections) {
    const std::vector<SectionSize> all = fixedSections();
    QStringList body;
    for (const auto& section : sections) {
      // A named variable, not a structured binding: clang 14 cannot capture those.
      const QString& name = section.first;
      const std::map<int, QString>& texts = section.second;
      const auto s = std::find_if(all.begin(), all.end(), [&](const SectionSize& x) { return x.name == name; });
      ASSERT_NE(s, all.end()) << name.toStdString();
      body << name;
      for (int k = 1; k <= s->lines; ++k) body << (texts.count(k) ? texts.at(k) : marker(name, k));
    }
    const QString file = root.path() + QStringLiteral("/LANGUAGE/lines.lng");
    ASSERT_TRUE(testsupport::writeFile(file, langtest::build(langtest::fileLines(body))));
    ASSERT_EQ(Form_Sprachen->LoadLanguageFile(file), 1);
  }
};

// Lines as the existing language files have them: the German default the
// program shows, and the target that line of an English file reaches.
TEST_F(LanguageLines, RealLinesReachTheirPlaces) {
  auto* text = Form_Main->findChild<TFrame_BearbeitenText*>();
  ASSERT_NE(text, nullptr);
  TFrame_Drucker* printers = mainWindow().FrameDrucker();
  EXPECT_EQ(text->Label_Hoehe->text(), QStringLiteral("Höhe:"));
  EXPECT_EQ(Form_Font->CheckBox_Bolt->text(), QStringLiteral("Fett"));
  EXPECT_EQ(Form_FileDialog->Label_FileName->text(), QStringLiteral("Dateiname:"));
  EXPECT_EQ(Form_Paint->BitBtn_Cancel->text(), QStringLiteral("Abbrechen"));
  EXPECT_EQ(printers->StartCaption, QStringLiteral("Starten"));
  EXPECT_EQ(mainWindow().FrameZaehler()->TextZaehler, QStringLiteral("Zähler"));
  EXPECT_EQ(FormServiceAufstarten->windowTitle(), QStringLiteral("Aufstarten"));
  EXPECT_EQ(FormServiceAufstarten->UnsupportedText,
            QStringLiteral("Einstellung wird vom Drucker nicht unterstützt.\n\n"
                           "Falsche Wahl oder neue Firmware auf dem Drucker installieren."));
  EXPECT_EQ(FormServiceDruckkopf50->HeadTypeTexts.value(0), QStringLiteral("1 Farbe (Typ 21)"));

  load({{QStringLiteral("[Bearbeiten_Text]"), {{5, QStringLiteral("Height:")}}},
        {QStringLiteral("[Bearbeiten_Schriftauswahl]"), {{4, QStringLiteral("Bold")}}},
        {QStringLiteral("[FileDialog]"), {{20, QStringLiteral("File name:")}}},
        {QStringLiteral("[Paint]"), {{27, QStringLiteral("Cancel")}}},
        {QStringLiteral("[Printer]"), {{8, QStringLiteral("Start")}}},
        {QStringLiteral("[Zaehler]"), {{1, QStringLiteral("Counter")}}},
        {QStringLiteral("[Printer_Einstellen_Printer_Aufstarten]"),
         {{1, QStringLiteral("Start-up")},
          {3, QStringLiteral("Stop")},
          {4, QStringLiteral("Print")},
          {7, QStringLiteral("The printer does not support this setting.")},
          {8, QStringLiteral("Wrong choice, or install a new firmware on the printer.")}}},
        {QStringLiteral("[Printer_Einstellen_Druckkopf_Druckkopf_Info]"), {{8, QStringLiteral("1 colour (type 21)")}}}});

  EXPECT_EQ(text->Label_Hoehe->text(), QStringLiteral("Height:"));
  EXPECT_EQ(Form_Font->CheckBox_Bolt->text(), QStringLiteral("Bold"));
  EXPECT_EQ(Form_FileDialog->Label_FileName->text(), QStringLiteral("File name:"));
  EXPECT_EQ(Form_Paint->BitBtn_Cancel->text(), QStringLiteral("Cancel"));
  EXPECT_EQ(printers->StartCaption, QStringLiteral("Start"));
  EXPECT_EQ(printers->findChild<QAbstractButton*>(QStringLiteral("SpeedButton_Start"))->text(), QStringLiteral("Start"));
  EXPECT_EQ(mainWindow().FrameZaehler()->TextZaehler, QStringLiteral("Counter"));
  EXPECT_EQ(FormServiceAufstarten->windowTitle(), QStringLiteral("Start-up"));
  auto* mode = FormServiceAufstarten->findChild<QComboBox*>(QStringLiteral("ComboBox_Modus"));
  ASSERT_NE(mode, nullptr);
  ASSERT_EQ(mode->count(), 2);
  EXPECT_EQ(mode->itemText(0), QStringLiteral("Stop"));
  EXPECT_EQ(mode->itemText(1), QStringLiteral("Print"));
  // The two refusal lines make one text.
  EXPECT_EQ(FormServiceAufstarten->UnsupportedText,
            QStringLiteral("The printer does not support this setting.\n\n"
                           "Wrong choice, or install a new firmware on the printer."));
  EXPECT_EQ(FormServiceDruckkopf50->HeadTypeTexts.value(0), QStringLiteral("1 colour (type 21)"));
}

// What loaded lines change beyond their own texts.
TEST_F(LanguageLines, LoadedLinesActWhereTheWindowsUseThem) {
  const QString printer = QStringLiteral("[Printer]");
  const QString states = QStringLiteral("[Printer_Status_OeffnenSpeichern]");
  const QString modes = QStringLiteral("[PC_Rivezu50_Bedienungsmodus]");
  const QString language = QStringLiteral("[PC_Rivezu50_Sprache]");
  const QString insert = QStringLiteral("[Bearbeiten_Einfuegen]");
  const QString parameter = QStringLiteral("[Bearbeiten_Parameter]");
  load({{printer, {}}, {states, {}}, {modes, {}}, {language, {}}, {insert, {}}, {parameter, {}}});

  // The mark column of the printer page has no caption of its own.
  TFrame_Drucker* p = mainWindow().FrameDrucker();
  EXPECT_EQ(p->HeaderLabels[0]->text(), QString());
  // The page shows a state by its German word in the loaded language.
  EXPECT_EQ(p->StatusWords(QStringLiteral("FEHLER VERBINDEN")), marker(states, 9));
  EXPECT_EQ(p->StatusWords(QStringLiteral("OK")), marker(states, 18));
  // The current operating mode shows under its new name at once.
  EXPECT_EQ(mainWindow().FrameService()->Label_Bedienungsmodus->text(), marker(modes, 3));
  // Two lines each make one of the language button's messages.
  EXPECT_EQ(mainWindow().UiTexts().value(33), marker(language, 1));
  EXPECT_EQ(mainWindow().FrameService()->MessageTexts.value(6), marker(language, 2));
  for (int e = 0; e < 4; ++e)
    EXPECT_EQ(mainWindow().FrameService()->MessageTexts.value(7 + e),
              marker(language, 3 + 2 * e) + QStringLiteral("\n\n") + marker(language, 4 + 2 * e))
        << e;
  // The designer gives a new text element the replaced text.
  TFrame_Bearbeiten* ed = mainWindow().FrameBearbeiten();
  TFrame_Drucktext* d = ed->Frame_DrucktextBearbeiten;
  d->SetMode(20);
  d->SetInsertKind(10);
  d->Panel_HintergrundMouseDown(drucktext::mbLeft, 200, 60);
  ASSERT_NE(d->SelectedParameter, nullptr);
  EXPECT_EQ(*d->SelectedParameter, marker(insert, 5));
  // The total's word reaches the parameter captions.
  ed->TabSheet_ParameterShow();
  EXPECT_TRUE(ed->GroupBox_Parameter->title().contains(marker(parameter, 1))) << ed->GroupBox_Parameter->title().toStdString();
}

}  // namespace
