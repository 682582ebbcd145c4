#pragma once
// The language-file loader: an invisible window that reads a language file,
// checks its header and writes its texts into the windows. The main window
// adds the targets of its own controls and texts when the loader is made,
// and shows what the loader announces of the file.
#include "language/LanguageFile.h"

#include <QString>
#include <QWidget>

class TForm_Sprachen : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_Sprachen(QWidget* owner = nullptr);

  // Full path of the last file that passed the header checks.
  QString PfadFileName;
  QString HeaderLine4;
  QString HeaderLine5;
  QString HeaderLine6;
  QString HeaderLine7;
  QString HeaderLine8;

  // Loads and applies one file: 1 applied, -1 unreadable, -2 not a file of
  // this program, -3 wrong checksum, -4 the file ends inside the header or a
  // section. Each count that is given receives its value at the end.
  int LoadLanguageFile(const QString& path, int* entries = nullptr, int* unknown = nullptr, int* comments = nullptr,
                       int* empty = nullptr);

  // The sections and their targets (tests check the table against the file
  // format).
  const language::SectionTable& Sections() const { return table_; }
  // Windows the loader does not know by itself add the targets of their
  // controls here, once, right after the loader is made.
  language::SectionTable& Targets() { return table_; }

 signals:
  // The checksum computed for a file that could be read, also for one that
  // is then rejected, so that it can be told apart from a wrong one.
  void checksumComputed(const QString& checksum);
  // The name of the file's language, from its header lines.
  void languageNamed(const QString& name);

 private:
  void buildSections();
  language::SectionTable table_;
};

extern TForm_Sprachen* Form_Sprachen;
