/*
 * Gives a test a dialog whose question boxes are replaced by scripted answers, with helpers that
 * fill the folder and read the dialog's state back. A test usually makes its files with touch()
 * and mkdir(), calls setup(), which hands request() to Prepare, and then picks rows with select().
 * What the dialog asks is collected in questions; confirmAnswer and inputAnswer decide the reply
 * and may change between two clicks.
 */
#pragma once
#include "common/TempDir.h"
#include "files/TForm_FileDialog.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A dialog over a fresh temporary folder "Daten" (Home entry 0, also the root).
// The user's home and data folder are temporary too, so what the dialog sends
// to the desktop's trash lands in trash() and never in a real user's.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    folder = tmp.path() + QStringLiteral("/Daten");
    QDir().mkpath(folder);
    QDir().mkpath(tmp.path() + QStringLiteral("/home"));
    qputenv("HOME", (tmp.path() + QStringLiteral("/home")).toLocal8Bit());
    // "/share" is named but not created, unlike "/home". Tests rely on this: one expects the Trash
    // to be made from nothing, another puts a plain file at that path.
    qputenv("XDG_DATA_HOME", (tmp.path() + QStringLiteral("/share")).toLocal8Bit());
    d = std::make_unique<TForm_FileDialog>();
    d->Confirm = [this](const QString& q) {
      questions << q;
      return confirmAnswer;
    };
    d->InputQuery = [this](const QString& title, const QString& prompt, QString& answer) {
      // The suggestion is recorded before it is overwritten, as in "Umbenennen|Neuer Name:|Bild".
      // An empty inputAnswer stands for Cancel.
      questions << title + QLatin1Char('|') + prompt + QLatin1Char('|') + answer;
      if (!inputAnswer) return false;
      answer = *inputAnswer;
      return true;
    };
  }

  void TearDown() override {
    qputenv("HOME", oldHome_);
    qputenv("XDG_DATA_HOME", oldDataHome_);
  }

  // The desktop's trash of the temporary user.
  QString trash(const QString& name) const { return tmp.path() + QStringLiteral("/share/Trash/files/") + name; }

  void touch(const QString& name, const QByteArray& bytes = "x") {
    ASSERT_TRUE(testsupport::writeFile(folder + QLatin1Char('/') + name, bytes));
  }
  void mkdir(const QString& name) { ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + name)); }
  bool exists(const QString& name) const { return QFileInfo::exists(folder + QLatin1Char('/') + name); }

  // "Daten" as the one Home place, an empty Browse menu.
  FileDialogRequest request(unsigned char mode = 0, quint32 mask = 0x3FF7F,
                            const QString& defaultExt = QStringLiteral("*"),
                            const QString& defaultName = QString()) const {
    FileDialogRequest r;
    r.Title = QStringLiteral("Öffnen Gruppe");
    r.Places = {{QStringLiteral("Daten"), folder}};
    // One entry without a caption, not an empty list: with an empty list the Browse menu takes
    // over the Home places.
    r.BrowsePlaces = {FileDialogPlace()};
    r.Mode = FileDialogMode(mode);
    r.Buttons = mask;
    r.DefaultExtension = defaultExt;
    r.DefaultFileName = defaultName;
    r.ClipboardFolder = tmp.path() + QStringLiteral("/TMP/GW5");
    return r;
  }
  void setup(unsigned char mode = 0, quint32 mask = 0x3FF7F, const QString& defaultExt = QStringLiteral("*"),
             const QString& defaultName = QString()) {
    d->Prepare(request(mode, mask, defaultExt, defaultName));
  }

  QStringList names() const {
    QStringList out;
    for (const PShellItem& i : d->Items) out << i.DisplayName;
    return out;
  }
  // The name must match the row as displayed, case included. A failed ASSERT leaves only this
  // helper, so the test itself goes on.
  void select(const QString& displayName) {
    const int i = int(names().indexOf(displayName));
    ASSERT_GE(i, 0) << displayName.toStdString();
    d->SelectItem(i);
    d->SelectionStep();
  }
  QString selected() const {
    const int i = d->ItemIndex();
    return i < 0 ? QString() : d->Items[i].DisplayName;
  }
  QString field() const { return d->Edit_FileName->text(); }
  // A failed load is not reported here, so an empty result does not prove that the index file
  // exists.
  QStringList clipboardIndex() const {
    QStringList lines;
    platform::loadTextList(d->ClipboardFolder + QStringLiteral("~INDEX.LST"), lines);
    return lines;
  }

  // Read while the fixture is constructed, before SetUp changes the environment; TearDown puts
  // these values back.
  QByteArray oldHome_ = qgetenv("HOME");
  QByteArray oldDataHome_ = qgetenv("XDG_DATA_HOME");
  QTemporaryDir tmp;
  testsupport::ScopedDataRoot root;
  QString folder;
  // Declared after tmp and root, so the dialog is destroyed before the folders it works in.
  std::unique_ptr<TForm_FileDialog> d;
  QStringList questions;
  bool confirmAnswer = true;
  std::optional<QString> inputAnswer;
};
