#include "app/language/TargetsReports.h"

#include "app/reports/UnitRapport.h"
#include "language/LanguageTargets.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

template <typename Member>
language::Finder rapport(Member member) {
  // The member pointer is applied to FormRapport at call time, so a window created after
  // registration is found too.
  return [member]() -> QObject* { return FormRapport ? FormRapport->*member : nullptr; };
}

}  // namespace

void AddReportTargets(language::SectionTable& table) {
  using language::caption;
  auto at = [&table](int line, language::LineSetter set) {
    table.target(QStringLiteral("[Rapport]"), line, std::move(set));
  };
  at(2, caption([]() -> QObject* { return FormRapport; }));
  at(3, caption(rapport(&TFormRapport::GroupBox_Inhalt)));
  at(4, caption(rapport(&TFormRapport::CheckBox_Drucktext)));
  at(5, caption(rapport(&TFormRapport::CheckBox_Parameter)));
  at(6, caption(rapport(&TFormRapport::CheckBox_Datum)));
  at(7, caption(rapport(&TFormRapport::CheckBox_Info)));
  at(8, caption(rapport(&TFormRapport::BitBtn_OK)));
  at(9, caption(rapport(&TFormRapport::BitBtn_Cancel)));
}
