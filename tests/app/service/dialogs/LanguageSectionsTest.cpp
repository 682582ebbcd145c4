// The language-file sections of the service dialogs, one test per section:
// every target exists, holds its German default, and a file whose line k
// reads "<section>#k" shows each line in its target.
#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/TargetsServiceDialogs.h"
#include "app/language/UnitSprachen.h"

#include <QComboBox>

namespace {

using servicetexts::Kind;
using servicetexts::Section;

// The parameter is an index into servicetexts::Sections(), so a section added to that table gets
// its own test without a change here.
class ServiceDialogSection : public apptest::AppFixture, public ::testing::WithParamInterface<std::size_t> {
 protected:
  const Section& section() const { return servicetexts::Sections()[GetParam()]; }
  static QString marker(const Section& s, int line) {
    return QString::fromLatin1(s.name).mid(1).chopped(1) + QLatin1Char('#') + QString::number(line);
  }
  // What line k shows once the marker file is loaded.
  static QString expectedMarker(const Section& s, int line) {
    const Kind kind = s.lines[std::size_t(line - 1)].kind;
    if (kind == Kind::UnsupportedFirst) return marker(s, line) + QStringLiteral("\n\n") + marker(s, line + 1);
    if (kind == Kind::UnsupportedSecond) return marker(s, line - 1) + QStringLiteral("\n\n") + marker(s, line);
    return marker(s, line);
  }
  // Joins the pair in the same way as expectedMarker(), but from the table's German texts.
  static QString german(const Section& s, int line) {
    const auto& l = s.lines;
    const Kind kind = l[std::size_t(line - 1)].kind;
    auto text = [&](int k) { return QString::fromUtf8(l[std::size_t(k - 1)].german); };
    if (kind == Kind::UnsupportedFirst) return text(line) + QStringLiteral("\n\n") + text(line + 1);
    if (kind == Kind::UnsupportedSecond) return text(line - 1) + QStringLiteral("\n\n") + text(line);
    return text(line);
  }
};

TEST_P(ServiceDialogSection, TargetsExistHoldTheGermanDefaultsAndShowEveryLine) {
  start();
  const Section& s = section();
  SCOPED_TRACE(s.name);
  const language::Section* registered = Form_Sprachen->Sections().find(QString::fromLatin1(s.name));
  ASSERT_NE(registered, nullptr);
  // A differing line count would shift or cut off the lines compared below, so the test stops
  // here.
  ASSERT_EQ(registered->lines, int(s.lines.size()));

  for (int k = 1; k <= int(s.lines.size()); ++k) {
    SCOPED_TRACE(k);
    const servicetexts::Line& l = s.lines[std::size_t(k - 1)];
    const QList<QObject*> targets = servicetexts::Targets(s, l);
    switch (l.kind) {
      case Kind::WindowCaption:
      case Kind::Caption:
      case Kind::ItemsFirst:
      case Kind::ItemsNext:
        // A control name ending in '*' stands for nine numbered controls, any other name for
        // exactly one.
        EXPECT_EQ(targets.size(), QString::fromLatin1(l.control).endsWith(QLatin1Char('*')) ? 9 : 1);
        break;
      default:
        EXPECT_TRUE(targets.isEmpty());
    }
    // Has to run before the file is loaded, while the defaults are still in place.
    EXPECT_EQ(servicetexts::CurrentText(s, k), german(s, k));
  }

  // The section header comes first, then one marker per table line in order, so line k of the
  // section carries marker k.
  QStringList body{QString::fromLatin1(s.name)};
  for (int k = 1; k <= int(s.lines.size()); ++k) body << marker(s, k);
  const QString path = root.path() + QStringLiteral("/LANGUAGE/dialogs.lng");
  ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
  for (int k = 1; k <= int(s.lines.size()); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(servicetexts::CurrentText(s, k), expectedMarker(s, k));
    const servicetexts::Line& l = s.lines[std::size_t(k - 1)];
    if (l.kind == Kind::ItemsFirst || l.kind == Kind::ItemsNext) {
      // Every list of the line holds the same items afterwards.
      for (QObject* o : servicetexts::Targets(s, l)) {
        auto* list = qobject_cast<QComboBox*>(o);
        ASSERT_NE(list, nullptr);
        // CurrentText() gives one text per line, so the lists behind a '*' name are checked one by
        // one. Only the item's presence is tested, not its position.
        EXPECT_TRUE(list->findText(marker(s, k)) >= 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sections, ServiceDialogSection,
                         ::testing::Range(std::size_t(0), servicetexts::Sections().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a test
                           // name, so the brackets have to go.
                           QString n = QString::fromLatin1(servicetexts::Sections()[info.param].name);
                           n.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
                           return n.toStdString();
                         });

}  // namespace
