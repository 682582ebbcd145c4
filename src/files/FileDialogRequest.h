#pragma once
// What a window asks of the program's file dialog, whole, in one value, and
// what the dialog answers. Every showing starts from the request alone:
// nothing a caller asked for before carries over to the next one.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QWidget;

// An entry of the Home and Browse menus. The menus end at the first entry
// with an empty caption; an entry with caption "-" and no path is a
// separator. The paths "Eigene Dateien" and "Desktop" name those folders
// (and give them their shown name as caption). Back goes no higher than the
// root.
struct FileDialogPlace {
  FileDialogPlace() = default;
  // A place that is its own root.
  FileDialogPlace(QString caption, QString path) : Caption(std::move(caption)), Path(std::move(path)), Root(Path) {}
  FileDialogPlace(QString caption, QString path, QString root)
      : Caption(std::move(caption)), Path(std::move(path)), Root(std::move(root)) {}
  QString Caption;
  QString Path;
  QString Root;
};

// The places after a dialog's own: own files, desktop, computer, network.
std::vector<FileDialogPlace> StandardPlaces();
// The given places followed by the standard ones.
std::vector<FileDialogPlace> WithStandardPlaces(std::vector<FileDialogPlace> own);

enum class FileDialogMode : unsigned char {
  Open = 0,    // a file to read; OK needs a listed file
  Save = 1,    // a name typed or picked; the default extension is put on it
  Manage = 2,  // looking and the file operations only; no OK
};

// The toolbar buttons a request allows, one bit each: 0x1 back, 0x2 home,
// 0x4 browse, 0x8 refresh, 0x10-0x40 the three views; 0x100/0x200 delete a
// file/folder, 0x400/0x800 cut, 0x1000/0x2000 copy, 0x4000 insert,
// 0x8000 new folder, 0x10000/0x20000 rename.
constexpr quint32 kFileDialogNavigation = 0x7F;
constexpr quint32 kFileDialogAllButtons = 0x3FF7F;

struct FileDialogRequest {
  QString Title;
  // The Home menu; also the Browse menu unless BrowsePlaces has entries.
  // At most 12 are taken.
  std::vector<FileDialogPlace> Places;
  std::vector<FileDialogPlace> BrowsePlaces;
  // The Home place the dialog opens in (place 0 when that one has no path).
  unsigned StartPlace = 0;
  FileDialogMode Mode = FileDialogMode::Open;
  // Without the dot ("gw5"); "*" lists every file, empty none but those the
  // lists below name.
  QString DefaultExtension;
  // Proposed in the name field (the default extension added when it has
  // none) and selected when listed.
  QString DefaultFileName;
  // Extensions without the dot, at most 10 each; "*" first stands for all.
  QStringList Extensions;        // listed too
  QStringList FixedExtensions;   // listed, never cut, copied or renamed
  QStringList HiddenExtensions;  // never listed, whatever else lists them
  quint32 Buttons = kFileDialogAllButtons;
  // 0 icons, 1 or 2 list, 3 details; -1 keeps the view the user chose last.
  int ViewStyle = -1;
  // Where cut and copied items wait; empty: TMP of the data root.
  QString ClipboardFolder;
  // The window the dialog is centred over when it first shows.
  QWidget* CentreOver = nullptr;
};

struct FileDialogResult {
  static constexpr int kStartFailed = -1;  // the start place could not be opened
  static constexpr int kNoDialog = 0;
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;

  int Code = kNoDialog;
  // The chosen file: its folder, "/" and the name.
  QString Path;
  // The root of the place the file was chosen under.
  QString Root;

  bool chosen() const { return Code == kOk; }
  bool startFailed() const { return Code == kStartFailed; }
  static FileDialogResult choice(QString path, QString root = QString()) {
    return {kOk, std::move(path), std::move(root)};
  }
  static FileDialogResult cancelled() { return {kCancel, QString(), QString()}; }
};
