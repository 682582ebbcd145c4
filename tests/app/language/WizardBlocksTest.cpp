// The text blocks of the printer-search wizard in the language file: each
// block fills its page by the section's name, and a block ends at a blank
// line or after eight lines without throwing the walk off.
#include <gtest/gtest.h>

#include <array>

#include "app/AppFixture.h"
#include "app/language/LanguageFileWriter.h"
#include "app/language/UnitSprachen.h"
#include "app/printers/UnitAssistentDruckersuchen.h"

namespace {

class WizardBlocks : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }

  void load(const QStringList& body) {
    const QString path = root.path() + "/LANGUAGE/t.lng";
    ASSERT_TRUE(testsupport::writeFile(path, langtest::build(langtest::fileLines(body))));
    ASSERT_EQ(Form_Sprachen->LoadLanguageFile(path), 1);
  }
};

TEST_F(WizardBlocks, EveryWizardBlockIsFilledByItsSectionInAnyOrder) {
  const QStringList& sections = TForm_AssistentDruckersuchen::PageSections();
  ASSERT_EQ(sections.size(), TForm_AssistentDruckersuchen::kPageCount);
  // Written backwards: the blocks go by section name, not by position.
  QStringList body;
  for (qsizetype b = sections.size() - 1; b >= 0; --b)
    body << sections.at(b) << QStringLiteral("B%1#0").arg(b) << QStringLiteral("B%1#1").arg(b) << QString();
  load(body);
  for (int b = 0; b < sections.size(); ++b) {
    const auto& fields = Form_AssistentDruckersuchen->Pages[std::size_t(b)];
    EXPECT_EQ(fields[0], QStringLiteral("B%1#0").arg(b)) << b;
    EXPECT_EQ(fields[1], QStringLiteral("B%1#1").arg(b)) << b;
    // The German default's further lines are gone.
    for (int f = 2; f < TForm_AssistentDruckersuchen::kPageLines; ++f) EXPECT_EQ(fields[std::size_t(f)], QString()) << b;
  }
}

TEST_F(WizardBlocks, WizardBlockEdgeCases) {
  struct Case {
    const char* what;
    QStringList lines;  // after the section name
    std::array<const char*, 8> expect;
  };
  const std::vector<Case> cases = {
      {"empty line at once empties the block", {""}, {"", "", "", "", "", "", "", ""}},
      {"eight lines, no ending line", {"a", "b", "c", "d", "e", "f", "g", "h"}, {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"blank line ends the block", {"a", "   ", "c"}, {"a", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    QStringList body{QStringLiteral("[TextFEHLER_INFO]")};
    body << c.lines;
    body << QStringLiteral("[Form_AssistentDruckersuchen]") << "t" << "o" << "j" << "n" << "x";
    load(body);
    const auto& fields = Form_AssistentDruckersuchen->Pages[28];
    for (int f = 0; f < 8; ++f) EXPECT_EQ(fields[std::size_t(f)], QString::fromLatin1(c.expect[std::size_t(f)])) << c.what;
    // The walk stayed aligned: the next section was read in full.
    EXPECT_EQ(Form_AssistentDruckersuchen->windowTitle(), "t") << c.what;
  }
}

}  // namespace
