// Print quality: row sets, ink use, the horizontal resolution and its write.
#include "common/ServiceFixture.h"

// A code is a number of its own, not a bit mask: code 7 gives R1 + R4, while a mask of 7 would
// have its three lowest bits set. Codes 0 and 16 are accepted although they name no row, so a true
// result does not promise a count above 0.
TEST(PrintQuality, RowSetsAndInkUse) {
  QString rows;
  int count = 0;
  struct Case {
    int code;
    const char* rows;
    int count;
  };
  for (const Case& c : {Case{0, "-", 0}, Case{7, "R1 + R4", 2}, Case{14, "R2 + R3 + R4", 3}, Case{16, "-", 0},
                        Case{19, "R1 + R2 + R3", 3}, Case{20, "R1 + R2 + R3 + R4", 4}}) {
    ASSERT_TRUE(service::RowSetOfCode(c.code, rows, count)) << c.code;
    EXPECT_EQ(rows, QLatin1String(c.rows)) << c.code;
    EXPECT_EQ(count, c.count) << c.code;
  }
  EXPECT_FALSE(service::RowSetOfCode(21, rows, count));
  EXPECT_FALSE(service::RowSetOfCode(-1, rows, count));
  // In a mask bit 0 is R1, so 5 (bits 0 and 2) is R1 + R3. 16 would need a fifth row and is
  // refused.
  ASSERT_TRUE(service::RowSetOfMask(5, rows, count));
  EXPECT_EQ(rows, QStringLiteral("R1 + R3"));
  EXPECT_FALSE(service::RowSetOfMask(16, rows, count));
  // The ink use is scaled by the resolution over 1200: 25 * 300 / 1200 = 6.25. An unread
  // resolution is passed on as "?", and 450 gives a single blank, not an empty text.
  EXPECT_EQ(service::ScaledInkUse("25 %", "300"), QStringLiteral("6.25 %"));
  EXPECT_EQ(service::ScaledInkUse("75 %", "600"), QStringLiteral("37.5 %"));
  EXPECT_EQ(service::ScaledInkUse("100 %", "1200"), QStringLiteral("100 %"));
  EXPECT_EQ(service::ScaledInkUse("50 %", "?"), QStringLiteral("?"));
  EXPECT_EQ(service::ScaledInkUse("50 %", "450"), QStringLiteral(" "));
}

class PrintQualityTest : public SteppedEngineFixture {};

TEST_F(PrintQualityTest, TheCycleScalesTheInkUseWithTheResolutionJustRead) {
  pages.set("DPIX", "600");
  pages.set("DPI", "0 6");
  // Has to run before ReadDropPattern, which uses the resolution left by this read. Code 6 is R1 +
  // R3, two of four rows or 50 %, and 600 of 1200 DPI halves that to the 25 % in the caption.
  e->ReadHorizontalDpi();
  e->ReadDropPattern();
  EXPECT_EQ(ui.control("Edit_DruckqualitaetHorizontal").text, QStringLiteral("600 DPI"));
  EXPECT_EQ(ui.control("Edit_DruckqualitaetHorizontal").tag, 1);
  EXPECT_EQ(ui.control("Edit_DruckqualitaetVertikal").text, QStringLiteral("600 DPI"));
  EXPECT_EQ(ui.control("GroupBox_Druckqualitaet").text, QStringLiteral("Druckqualität (25 %)"));
  EXPECT_EQ(ui.control("FormServiceDruckqualitaetInfo.Edit_DruckqualitaetReihen").text, QStringLiteral("R1 + R3"));
  EXPECT_EQ(ui.dropPatterns().last(), QStringLiteral("600 DPI|R1 + R3"));

  pages.set("DPI", "9");  // a row mask
  e->ReadDropPattern();
  EXPECT_EQ(ui.control("FormServiceDruckqualitaetInfo.Edit_DruckqualitaetReihen").text, QStringLiteral("R1 + R4"));
  // RowSetOfCode refuses 21, and the reader then leaves the page alone instead of showing "?".
  pages.set("DPI", "0 21");
  const int before = ui.updates();
  e->ReadDropPattern();
  EXPECT_EQ(ui.updates(), before);

  sim.addFault({"DPIX", printersim::FaultAction::Silence, 1, -1});
  e->ReadHorizontalDpi();
  EXPECT_EQ(ui.control("Edit_DruckqualitaetHorizontal").text, QStringLiteral("?"));
  EXPECT_FALSE(ui.control("SpeedButton_DruckqualitaetHorizontal").enabled);
  sim.addFault({"DPI", printersim::FaultAction::Silence, 1, -1});
  e->ReadDropPattern();
  EXPECT_EQ(ui.control("GroupBox_Druckqualitaet").text, QStringLiteral("Druckqualität"));
  EXPECT_FALSE(ui.control("SpeedButton_DruckqualitaetInfo").enabled);
}

TEST_F(PrintQualityTest, TheHorizontalResolutionIsWrittenInTheTransaction) {
  ui.SetItemIndex("FormServiceDruckqualitaetHorizontal.ComboBox_HorizontalDPI", 2);
  sim.clearLog();
  e->RunJob(80);
  // The first four commands are skipped. What counts is the order after them: the new value, the
  // store, and only then the closing state.
  EXPECT_EQ(sim.commandLog().mid(4), (QList<QByteArray>{"DPIX 1200", "KONFIG/M 0", "STATUS 0 60 " + word}));
  EXPECT_EQ(ui.busySteps(), 7);
  // The messages are not cleared between the two jobs here, so the single box expected below also
  // means that the first job raised none.
  pages.edit([](auto& v) { v.refuse["DPIX"] = "Fehler 3"; });
  e->RunJob(80);
  // No refusal text of its own: one box.
  EXPECT_EQ(boxTexts(), QStringList{service::DefaultTransferFailedText()});
}
