#pragma once
// The group page: the open print-text group in up to 96 slots, the working
// print-text frames through which every print text is loaded, changed and
// saved, and the group file. What the main window shows of the group (its
// name, the save button, the status bar, the busy panel, the menus of the
// top-bar buttons) the page announces by signals; the main window wires them.
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/DrucktextUnit.h"

class QScrollArea;
namespace groupfile {
struct GroupFile;
}
class QToolButton;
class TFrameDrucktext;
class TFrameParameter;

class TFrame_Auswahl : public QWidget {
  Q_OBJECT
 public:
  static constexpr int SlotCount = 96;
  // Pixels the run pictures of the whole panel may hold (96 MB).
  static constexpr double RunPixelBudget = 24.0 * 1024 * 1024;

  explicit TFrame_Auswahl(QWidget* owner = nullptr);
  ~TFrame_Auswahl() override;

  // ---- construction and state
  int Init();
  void SetGroupOpen();
  void SetGroupClosed();
  void ShowFrame();
  void HideFrame() { hide(); }
  void HideAllSlots();

  // ---- slot queries
  int FindFreeSlot() const;
  int FindSlotOfIndex(int index) const;
  int CountUsedSlots() const;
  int GetCount() const { return CountUsedSlots(); }
  int GetFreeCount() const { return SlotCount - CountUsedSlots(); }
  int GetMaxPrintLength() const;
  int GetMaxDateUsageFlag1() const;
  int GetMaxDateUsageFlag2() const;
  QString GetPrintTextPath(int index) const;

  // ---- group and folder
  int GetGroupType() const { return GroupType; }
  QString GetGroupPath() const { return GroupFilePath; }
  void SetGroupPath(const QString& path) { GroupFilePath = path; }
  QString GetGroupFileName() const;
  QString GetGroupName() const;
  QString GetGroupFolder() const;
  int SetWorkFolder(const QString& path);
  void ClearWorkFolder();
  // Print texts per unit of the group type; 0 for a type outside the six.
  static int UnitSize(int groupType);

  // ---- adding, removing, renumbering
  int InsertEmptyPrintTextAt(int n);
  int InsertEmptyPairAt(int n);
  int InsertEmptySetAt(int n);
  int AddPrintText();
  int AppendEmptyPrintTexts(int count);
  int RemovePrintTextAt(int n);
  int RemovePairAt(int n);
  int RemoveSetAt(int n);
  int RemoveCurrent();
  void CloseGroup();
  int ReloadCurrent(const QString& path);

  // ---- group file
  int LoadGroup(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass);
  // roomFolder: the folder a disk without room is told for, when it is not
  // the group file's (a folder made for this save, which goes again when
  // the save fails).
  int SaveGroup(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass,
                const QString& roomFolder = QString());
  // Why the last SaveGroup failed, in words for the user (a full disk with
  // its folder and the room the save needs there); empty after a save that
  // did not fail, and after one refused with a box of its own.
  QString SaveFailure() const { return saveFailure_; }
  // A save to `path` that cannot begin, as its folder `folder` (made for
  // this save alone) cannot be made: `error` is the system's. Sets and
  // returns SaveFailure() in a failed save's words: for a disk without room
  // the room the whole save needs beside `folder`.
  QString FolderNotMade(const QString& path, const QString& folder, int error);
  // A group file whose name the save's working names clash with is refused
  // with a box that says so; true then.
  static bool RefuseGroupName(const QString& path);
  // The steps of a save that touch the group's folder, in the order they
  // run. Tests fail them one by one through SaveFault (true: the step fails)
  // or stop the process there; it stays empty otherwise. A failed CleanUp
  // leaves the finished save's working files to the next open or start.
  enum class SaveStep { WriteGroupFile, WriteRecord, CopyText, SetAside, PlaceText, ReplaceGroupFile, CleanUp };
  static inline std::function<bool(SaveStep step, int index)> SaveFault;

  // ---- slot refresh and view (the parts the operations above need)
  int StoreSlotFromWorkFrame(int slot);
  void RefreshSlotImage(int slot);
  // Every used slot in number order, up to the first number without one.
  void RefreshAllSlotImages();
  // While one lives, stored slots are not drawn; when the last one ends,
  // every used slot is drawn once (a group load stores all its slots first).
  class DeferSlotDrawing {
   public:
    // redraw false: the caller draws (or not) by itself afterwards.
    explicit DeferSlotDrawing(TFrame_Auswahl& g, bool redraw = true);
    ~DeferSlotDrawing();
    DeferSlotDrawing(const DeferSlotDrawing&) = delete;
    DeferSlotDrawing& operator=(const DeferSlotDrawing&) = delete;

   private:
    TFrame_Auswahl& g_;
    bool redraw_;
  };
  // Each argument of 0 or more replaces its field; -1 keeps it.
  void SetView(int view, int groupType, int parameterView, int dateView);
  void SetZoom(int percent);
  void LayoutSlots();
  // What a slot shows: the print image, or the print run of the parameters
  // of slot p drawn with the picture of slot s. A negative slot draws nothing.
  void ShowSlotPrintImage(int slot);
  void ShowSlotRunX(int p, int s);
  void ShowSlotRunXY(int slot);
  void ShowSlotRunXLeadY(int p, int s);
  void ShowSlotRunPair(int slot);
  void ShowSlotRunSet(int slot);
  void ShowSlotRunPairX(int slot);
  // 0 drawn; -1 for a bad slot or a run too large to draw.
  int DrawRunStrip(int p, int s, QImage& bitmap);
  // The slot's picture turned by 180 degrees (null for an empty slot).
  const QImage& RotatedSlotBitmap(int slot);

  // ---- current print text and stepping
  int GetCurrentIndex() const;
  QString GetCurrentPrintTextPath() const;
  void SelectPrintText(int index);
  void SetCurrentSlot(int slot);
  void UnmarkCurrent();
  void SelectNext();
  void SelectPrevious();
  void SelectNextSet();
  void SelectPreviousSet();
  QString GetCurrentNumberText() const;

  // ---- top-bar buttons: each asks for its menu of the main window below itself
  enum class TopMenu { View, Open, Save, Close, Tools, Protection };
  Q_ENUM(TopMenu)
  void SpeedButton_AnsichtClick(QObject* sender);
  void SpeedButton_OeffnenClick(QObject* sender);
  void SpeedButton_SpeichernClick(QObject* sender);
  void SpeedButton_SchliessenClick(QObject* sender);
  void SpeedButton_BearbeitenClick(QObject* sender);
  void SpeedButton_SchutzClick(QObject* sender);

  // ---- clipboard: the frames K1 to K4 (WorkFrames[2] to [5]), one per head
  // of a unit; they outlive the open group. Paste modes: 0 everything,
  // 1 elements, 2 all parameters, 3 X parameters, 4 wait positions,
  // 5 Y parameters.
  int CopyCurrent();
  int CutCurrent();
  int ClearSlot(int slot);
  int PasteElementsOfHead(unsigned head);
  int PasteIntoCurrent(unsigned mode);
  int PasteIntoAll(unsigned mode);

  // True while a group load or save runs; group operations refuse meanwhile.
  bool IsBusy() const { return busy_; }

  // The open group now differs from its file (the conversion to another
  // type changed it): announced as unsavedChanged(true).
  void MarkUnsaved() { emit unsavedChanged(true); }

  // The caption a control of the editor page shows, by the control's name;
  // the fallback while there is none. The parameter panels take their
  // captions from there, so that a language file reaches them too. Set by
  // the main window; without it the panels keep their German texts.
  std::function<QString(const QString& name, const QString& fallback)> EditorCaption;

  // ---- form
  QWidget* Panel_Top = nullptr;
  QToolButton* SpeedButton_Ansicht = nullptr;
  QToolButton* SpeedButton_Oeffnen = nullptr;
  QToolButton* SpeedButton_Speichern = nullptr;
  QToolButton* SpeedButton_Schliessen = nullptr;
  QToolButton* SpeedButton_Bearbeiten = nullptr;
  QToolButton* SpeedButton_Schutz = nullptr;
  QScrollArea* ScrollBox_Auswahl = nullptr;

  // ---- fields
  QString GroupFilePath;
  QString WorkFolder;  // with a trailing "/"
  int CurrentSlot = -1;
  int View = 0;
  int GroupType = 0;
  int ParameterView = 0;
  int DateView = 0;
  int Zoom = 50;
  int TopMargin = 10;
  int LeftMargin = 10;
  int Spacing = 20;
  std::array<std::unique_ptr<TFrame_Drucktext>, 6> WorkFrames;
  QImage RenderImage;
  QImage StripBitmap;
  std::array<QImage, SlotCount> SlotBitmaps;
  // The slot pictures turned by 180 degrees, for the runs of turned texts:
  // made by RotatedSlotBitmap when first needed, dropped when the slot's
  // picture changes.
  std::array<QImage, SlotCount> SlotBitmapsRotated;
  std::array<TFrameDrucktext*, SlotCount> Thumbnails{};
  std::array<TFrameParameter*, SlotCount> ParameterPanels{};
  std::uint8_t Locked = 0;
  QString GroupPassword;
  std::array<TColor, 7> PreviewColours{};
  static int PreviousGroupType;

 signals:
  // A load or save took this file as the group's. SetGroupPath() announces
  // nothing: its callers show the group's caption themselves.
  void groupPathChanged(const QString& path);
  // Whether the open group holds changes its file does not.
  void unsavedChanged(bool unsaved);
  // The text of a field of the status bar (1 to 5).
  void statusTextChanged(int field, const QString& text);
  // The status bar belongs to this page: shown as active while a group is
  // open, greyed while none is.
  void groupOpenChanged(bool open);
  // The page is about to be shown: the status bar it owns comes back.
  void pageShowing();
  // The write protection of the open group as the page now shows it.
  void protectionShown(bool locked);
  // The busy panel of a long load or save: shown with its text, then the
  // number of its steps, the steps done so far, and hidden at the end.
  void busyShown(const QString& text);
  void busyStepsChanged(int steps);
  void busyProgress(int done);
  void busyHidden();
  // A top-bar button asks for its menu, hanging from the button at `at`
  // (global coordinates).
  void menuRequested(TFrame_Auswahl::TopMenu menu, const QPoint& at);
  // A print text was double-clicked: it is to be edited.
  void editRequested();
  // The page now shows a group of this type (the tool menu offers the paste
  // entries of the type).
  void groupTypeShown(int groupType);

 private:
  void makeRoom(int n, int unit);
  // StoreSlotFromWorkFrame; justLoaded: the work frame was loaded right
  // before, so it need not be updated again to be drawn.
  int storeSlot(int slot, bool justLoaded);
  // 0 created, 1 no free slot, 2 the slot refused it, 3 the file could not be written.
  int createEmptyPrintText(int number);
  int insertEmptyUnitAt(int n, int unit);
  QString workingFileName(int slot) const;
  bool nameTaken(const QString& fileName, int slot) const;
  QString uniqueWorkingName(const QString& fileName, int slot) const;
  void freeSlot(int slot);
  void renumberDown(int from, int unit);
  // The group file a save under `name` writes.
  groupfile::GroupFile groupFileFor(const QString& name) const;
  // The print texts of the group in their order: the names a save under
  // the group name `name` gives them, and their working files.
  void saveNames(const QString& name, QStringList& finalNames, QStringList& sources) const;
  // The room a save takes at its peak in `folder`, the former files staying
  // until the end: the new group file, the record and every print text,
  // each rounded up to the disk's blocks, and a block for the folder's own
  // entries.
  static qint64 saveRoom(const QString& folder, qint64 groupBytes, qint64 recordBytes, const QStringList& sources);
  // A step of a save that failed on `file` for another cause than room, in
  // German, then in English.
  static QString cannotPlaceText(const QString& file, int error, bool replacing);
  QWidget* slotArea_ = nullptr;
  bool busy_ = false;
  QString saveFailure_;
  int drawingDeferred_ = 0;
  // The budget the run pictures were last drawn under: the largest scale
  // (1 = full size) and the most pixels of one picture; and whether a redraw
  // of every slot has fixed them for the slots it draws.
  double runScale_ = 1.0;
  double runPixels_ = 1e300;
  bool scaleFixed_ = false;
  friend class GroupOperationGuard;
};
