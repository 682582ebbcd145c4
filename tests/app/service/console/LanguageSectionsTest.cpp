// The language-file sections of the console and the print-head window, one
// test per section: every line's target holds its German default, and a file
// whose line k reads "<section>#k" shows each line in its target.
#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/TargetsConsole.h"
#include "app/language/UnitSprachen.h"

namespace {

class ConsoleSection : public apptest::AppFixture, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ConsoleSection, TargetsHoldTheGermanDefaultsAndShowEveryLine) {
  start();
  const consoletexts::Section& s = consoletexts::Sections()[GetParam()];
  const QString name = QString::fromLatin1(s.name);
  const language::Section* registered = Form_Sprachen->Sections().find(name);
  ASSERT_NE(registered, nullptr);
  ASSERT_EQ(registered->lines, int(s.lines.size()));
  for (std::size_t k = 0; k < s.lines.size(); ++k)
    EXPECT_EQ(s.lines[k].current(), QString::fromUtf8(s.lines[k].german)) << "line " << k + 1;

  auto marker = [&](std::size_t k) { return name.mid(1).chopped(1) + QLatin1Char('#') + QString::number(k + 1); };
  QStringList body{name};
  for (std::size_t k = 0; k < s.lines.size(); ++k) body << marker(k);
  const QString path = root.path() + QStringLiteral("/LANGUAGE/console.lng");
  ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
  ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
  for (std::size_t k = 0; k < s.lines.size(); ++k) EXPECT_EQ(s.lines[k].current(), marker(k)) << "line " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Sections, ConsoleSection, ::testing::Range(std::size_t(0), consoletexts::Sections().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           QString n = QString::fromLatin1(consoletexts::Sections()[info.param].name);
                           n.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
                           return n.toStdString();
                         });

}  // namespace
