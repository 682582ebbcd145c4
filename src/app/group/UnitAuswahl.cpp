#include "app/group/UnitAuswahl.h"
#include "app/widgets/Hourglass.h"

#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "app/main/MainServices.h"
#include "app/main/UnitMessage.h"
#include "model/GroupSaveJournal.h"
#include "platform/DiskRoom.h"
#include "platform/FileSync.h"
#include "model/GroupFile.h"
#include "platform/KeepResponsive.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/ShellFiles.h"
#include "platform/TextList.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

int TFrame_Auswahl::PreviousGroupType = -1;

namespace {

bool validType(int type) { return TFrame_Auswahl::UnitSize(type) > 0; }

// The busy panel of the main window, shown only when asked for.
class Progress {
 public:
  Progress(TFrame_Auswahl& page, bool show, const QString& text) : page_(page), show_(show) {
    if (!show_) return;
    emit page_.busyShown(text + QStringLiteral("..."));
  }
  void setMaximum(int n) {
    if (!show_) return;
    maximum_ = std::max(n, 1);
    emit page_.busyStepsChanged(maximum_);
  }
  // A bar repaints itself at once on every new value; the steps of a fast
  // load are shown every few hundredths of a second and at the end.
  void step() {
    if (!show_) return;
    ++steps_;
    if (shown_.isValid() && shown_.elapsed() < 40 && done_ + steps_ < maximum_) return;
    done_ += steps_;
    steps_ = 0;
    emit page_.busyProgress(done_);
    shown_.start();
  }
  void hide() {
    if (show_) emit page_.busyHidden();
  }

 private:
  TFrame_Auswahl& page_;
  bool show_;
  int done_ = 0;     // shown on the bar
  int maximum_ = 1;  // the bar's end
  int steps_ = 0;    // taken but not shown yet
  QElapsedTimer shown_;
};

QString uiText(int index, const char* fallback) {
  if (const MainServices* m = mainServices()) {
    const QString text = m->UiText(index);
    if (!text.isEmpty()) return text;
  }
  return QString::fromUtf8(fallback);
}

// A print-text file name read from a group file: only a bare name with a
// print-text extension may name a file in the group's folder, so that a
// group file from elsewhere can neither read nor overwrite anything outside
// the work folder.
bool acceptablePrintTextName(const QString& name) {
  if (name.isEmpty() || name.size() > 200) return false;
  static const QRegularExpression bad(QStringLiteral("[/\\\\:*?\"<>|]|^\\.|[\\x00-\\x1f]"));
  if (bad.match(name).hasMatch()) return false;
  return name.endsWith(QStringLiteral(".w56"), Qt::CaseInsensitive) ||
         name.endsWith(QStringLiteral(".w57"), Qt::CaseInsensitive);
}

// The file of that name in the folder; names written on another system may
// differ in case from the disk.
QString findInFolder(const QString& folder, const QString& name) {
  if (QFileInfo::exists(folder + name)) return name;
  const QStringList entries = QDir(folder).entryList(QDir::Files);
  for (const QString& e : entries)
    if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
  return name;
}

}  // namespace

// ---------------------------------------------------------------- the form

TFrame_Auswahl::TFrame_Auswahl(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Auswahl"));
  resize(746, 456);
  setAutoFillBackground(true);
  platform::setBackgroundColour(this, platform::colourFromBgr(0x8A7575));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setFixedHeight(70);
  QFont f(QStringLiteral("Verdana"));
  f.setPixelSize(11);
  Panel_Top->setFont(f);
  auto button = [&](const char* name, const QString& caption, int left) {
    auto* b = new QToolButton(Panel_Top);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setGeometry(left, 10, 82, 50);
    return b;
  };
  SpeedButton_Ansicht = button("SpeedButton_Ansicht", QStringLiteral("Ansicht"), 10);
  SpeedButton_Oeffnen = button("SpeedButton_Oeffnen", QStringLiteral("Öffnen"), 112);
  SpeedButton_Speichern = button("SpeedButton_Speichern", QStringLiteral("Speichern"), 197);
  SpeedButton_Schliessen = button("SpeedButton_Schliessen", QStringLiteral("Schliessen"), 282);
  SpeedButton_Bearbeiten = button("SpeedButton_Bearbeiten", QStringLiteral("Werkzeug"), 384);
  SpeedButton_Schutz = button("SpeedButton_Schutz", QStringLiteral("Schutz"), 469);
  SpeedButton_Schutz->setCheckable(true);
  connect(SpeedButton_Bearbeiten, &QToolButton::clicked, this, [this] { SpeedButton_BearbeitenClick(this); });
  connect(SpeedButton_Ansicht, &QToolButton::clicked, this, [this] { SpeedButton_AnsichtClick(this); });
  connect(SpeedButton_Oeffnen, &QToolButton::clicked, this, [this] { SpeedButton_OeffnenClick(this); });
  connect(SpeedButton_Speichern, &QToolButton::clicked, this, [this] { SpeedButton_SpeichernClick(this); });
  connect(SpeedButton_Schliessen, &QToolButton::clicked, this, [this] { SpeedButton_SchliessenClick(this); });
  connect(SpeedButton_Schutz, &QToolButton::clicked, this, [this] { SpeedButton_SchutzClick(this); });
  layout->addWidget(Panel_Top);

  ScrollBox_Auswahl = new QScrollArea(this);
  ScrollBox_Auswahl->setObjectName(QStringLiteral("ScrollBox_Auswahl"));
  ScrollBox_Auswahl->setFrameShape(QFrame::NoFrame);
  slotArea_ = new QWidget;
  slotArea_->setObjectName(QStringLiteral("ScrollBox_AuswahlInhalt"));
  slotArea_->setAutoFillBackground(true);
  platform::setBackgroundColour(slotArea_, platform::colourFromBgr(0x8D7272));
  ScrollBox_Auswahl->setWidget(slotArea_);
  ScrollBox_Auswahl->setWidgetResizable(false);
  layout->addWidget(ScrollBox_Auswahl, 1);
  hide();
}

TFrame_Auswahl::~TFrame_Auswahl() {
  for (auto& f : WorkFrames) f.reset();
  for (int s = 0; s < SlotCount; ++s) {
    delete Thumbnails[s];
    Thumbnails[s] = nullptr;
  }
  for (int s = 0; s < SlotCount; ++s) {
    delete ParameterPanels[s];
    ParameterPanels[s] = nullptr;
  }
}

int TFrame_Auswahl::UnitSize(int groupType) {
  switch (groupType) {
    case 0:
    case 10:
    case 20: return 1;
    case 30:
    case 50: return 2;
    case 40: return 4;
    default: return 0;
  }
}

int TFrame_Auswahl::Init() {
  CurrentSlot = -1;
  View = 0;
  GroupType = 0;
  Zoom = 50;
  TopMargin = 10;
  LeftMargin = 10;
  Spacing = 20;
  PreviewColours = {0x9999FF, 0xFFFFFF, 0x99FF99, 0xFFCC99, 0xCDCDFF, 0xD5FFD5, 0xFFDCB9};
  SetGroupPath(QString());
  int stage = -1;
  try {
    for (auto& f : WorkFrames) f = std::make_unique<TFrame_Drucktext>();
    RenderImage = QImage();
    // Bitmaps hold no pixels until a print text is stored in their slot.
    stage = -2;
    StripBitmap = QImage();
    stage = -3;
    for (int s = 0; s < SlotCount; ++s) {
      SlotBitmaps[s] = QImage();
      platform::KeepResponsive();
    }
    stage = -4;
    for (int s = 0; s < SlotCount; ++s) {
      SlotBitmapsRotated[s] = QImage();
      platform::KeepResponsive();
    }
    stage = -5;
    for (int s = 0; s < SlotCount; ++s) {
      if (!Thumbnails[s]) Thumbnails[s] = new TFrameDrucktext(slotArea_);
      Thumbnails[s]->setObjectName(QStringLiteral("FrameDrucktext%1").arg(s));
      Thumbnails[s]->setContextMenuPolicy(Qt::NoContextMenu);
      Thumbnails[s]->OnSlotMouseDown = [this](int index, Qt::MouseButton b) {
        SelectPrintText(index);
        if (b == Qt::RightButton) SpeedButton_BearbeitenClick(this);
      };
      Thumbnails[s]->OnDoubleClick = [this] { emit editRequested(); };
      platform::KeepResponsive();
    }
    stage = -6;
    for (int s = 0; s < SlotCount; ++s) {
      if (!ParameterPanels[s]) ParameterPanels[s] = new TFrameParameter(slotArea_);
      ParameterPanels[s]->setObjectName(QStringLiteral("FrameParameter%1").arg(s));
      ParameterPanels[s]->OnSlotMouseDown = Thumbnails[s]->OnSlotMouseDown;
      platform::KeepResponsive();
    }
  } catch (const std::bad_alloc&) {
    ShowOutOfMemoryMessage();
    return stage;
  }
  SetView(-1, -1, -1, -1);
  return 0;
}

void TFrame_Auswahl::SetGroupOpen() {
  for (QToolButton* b : {SpeedButton_Ansicht, SpeedButton_Oeffnen, SpeedButton_Speichern, SpeedButton_Schliessen,
                         SpeedButton_Bearbeiten, SpeedButton_Schutz})
    b->setEnabled(true);
  emit groupOpenChanged(true);
}

void TFrame_Auswahl::SetGroupClosed() {
  SpeedButton_Ansicht->setEnabled(true);
  SpeedButton_Oeffnen->setEnabled(true);
  for (QToolButton* b : {SpeedButton_Schliessen, SpeedButton_Speichern, SpeedButton_Bearbeiten, SpeedButton_Schutz})
    b->setEnabled(false);
  emit groupOpenChanged(false);
}

void TFrame_Auswahl::ShowFrame() {
  emit pageShowing();
  if (CountUsedSlots() == 0) SetGroupClosed();
  else SetGroupOpen();
  show();
}

void TFrame_Auswahl::HideAllSlots() {
  ScrollBox_Auswahl->hide();
  for (int s = 0; s < SlotCount; ++s) {
    if (ParameterPanels[s]) ParameterPanels[s]->hide();
    if (Thumbnails[s]) Thumbnails[s]->hide();
  }
}

// ------------------------------------------------------------ slot queries

int TFrame_Auswahl::FindFreeSlot() const {
  for (int s = 0; s < SlotCount; ++s)
    if (Thumbnails[s] && !Thumbnails[s]->Used) return s;
  return -1;
}

int TFrame_Auswahl::FindSlotOfIndex(int index) const {
  for (int s = 0; s < SlotCount; ++s)
    if (Thumbnails[s] && Thumbnails[s]->GetIndex() == index) return s;
  return -1;
}

int TFrame_Auswahl::CountUsedSlots() const {
  int n = 0;
  for (const TFrameDrucktext* t : Thumbnails)
    if (t && t->Used) ++n;
  return n;
}

int TFrame_Auswahl::GetMaxPrintLength() const {
  int m = 0;
  for (const TFrameDrucktext* t : Thumbnails)
    if (t && t->Used) m = std::max(m, t->PrintLength);
  return m;
}

int TFrame_Auswahl::GetMaxDateUsageFlag1() const {
  int m = 0;
  for (const TFrameDrucktext* t : Thumbnails)
    if (t && t->Used) m = std::max(m, t->DateUsageFlag1);
  return m;
}

int TFrame_Auswahl::GetMaxDateUsageFlag2() const {
  int m = 0;
  for (const TFrameDrucktext* t : Thumbnails)
    if (t && t->Used) m = std::max(m, t->DateUsageFlag2);
  return m;
}

QString TFrame_Auswahl::GetPrintTextPath(int index) const {
  const int s = FindSlotOfIndex(index);
  return s < 0 ? QString() : Thumbnails[s]->GetFilePath();
}

// -------------------------------------------------------- group and folder

QString TFrame_Auswahl::GetGroupFileName() const {
  const int cut = GroupFilePath.lastIndexOf(QLatin1Char('/'));
  return GroupFilePath.mid(cut + 1);
}

QString TFrame_Auswahl::GetGroupName() const {
  const QString name = GetGroupFileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}

QString TFrame_Auswahl::GetGroupFolder() const {
  const int cut = GroupFilePath.lastIndexOf(QLatin1Char('/'));
  return cut < 0 ? QString() : GroupFilePath.left(cut + 1);
}

int TFrame_Auswahl::SetWorkFolder(const QString& path) {
  if (path.isEmpty()) return -1;
  QString folder = path;
  if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  if (folder.isEmpty()) return -2;
  if (!QDir().mkpath(folder)) return -3;
  // Linux has no hidden attribute; the folder lies inside TMP, which users do
  // not browse, and its name is fixed by the path table.
  WorkFolder = folder + QLatin1Char('/');
  return 0;
}

void TFrame_Auswahl::ClearWorkFolder() {
  if (WorkFolder.isEmpty()) return;
  // A link in the work folder's place goes as a link: what it points to is
  // not the program's to empty.
  platform::EmptyWorkFolder(WorkFolder);
}

// ------------------------------------------------- adding and removing

void TFrame_Auswahl::makeRoom(int n, int unit) {
  if (n < 0) n = 0;
  for (int k = SlotCount - 1; k >= n; --k) {
    const int s = FindSlotOfIndex(k);
    if (s < 0) continue;
    Thumbnails[s]->SetIndex(k + unit);
    ParameterPanels[s]->SetIndex(k + unit);
  }
}

bool TFrame_Auswahl::nameTaken(const QString& fileName, int slot) const {
  for (int s = 0; s < SlotCount; ++s)
    if (s != slot && Thumbnails[s]->Used &&
        Thumbnails[s]->GetFileName().compare(fileName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString TFrame_Auswahl::uniqueWorkingName(const QString& fileName, int slot) const {
  if (!nameTaken(fileName, slot)) return fileName;
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  for (int k = 2;; ++k) {
    const QString candidate = fileName.left(dot) + QStringLiteral("~%1").arg(k) + fileName.mid(dot);
    if (!nameTaken(candidate, slot)) return candidate;
  }
}

QString TFrame_Auswahl::workingFileName(int slot) const {
  // The name follows the slot, but a loaded group keeps the names its file
  // listed, so the slot's own name may already belong to another print text.
  const QString base = GetGroupName() + QLatin1Char('_');
  for (int number = slot + 1;; number = number <= SlotCount ? SlotCount + 1 : number + 1) {
    const QString name = base + QString::number(number) + QStringLiteral(".w56");
    if (!nameTaken(name, slot)) return WorkFolder + name;
  }
}

int TFrame_Auswahl::createEmptyPrintText(int number) {
  const int s = FindFreeSlot();
  if (s < 0) return 1;
  TFrame_Drucktext* frame = WorkFrames[0].get();
  const QString path = workingFileName(s);
  int error = 0;
  if (frame->SaveToFile(path, &error) != 0) {
    platform::ShowSaveFailure(platform::SaveFailureCode(error), path,
                              platform::WriteFailureCause(error, path, {frame->PrintTextBytes().size()}));
    return 3;
  }
  Thumbnails[s]->SetIndex(number);
  ParameterPanels[s]->SetIndex(number);
  if (StoreSlotFromWorkFrame(s) != 0) return 2;
  return 0;
}

int TFrame_Auswahl::InsertEmptyPrintTextAt(int n) {
  try {
    if (FindFreeSlot() < 0) return -1;
    makeRoom(n, 1);
    WorkFrames[0]->ClearPrintText();
    switch (createEmptyPrintText(n)) {
      case 0: return 0;
      case 2: return -2;
      case 3:
        // Nothing was written: the texts behind close up again.
        renumberDown(n + 1, 1);
        return -3;
      default: return -3;
    }
  } catch (...) {
    return -3;
  }
}

// A pair or a set: every member gets its own working file; a failing member
// gives the code of its position in the unit.
int TFrame_Auswahl::insertEmptyUnitAt(int n, int unit) {
  try {
    if (GetFreeCount() < unit) return -1;
    makeRoom(n, unit);
    WorkFrames[0]->ClearPrintText();
    for (int i = 0; i < unit; ++i) {
      const int r = createEmptyPrintText(n + i);
      if (r == 1) return -2 - 2 * i;
      if (r == 2) return -3 - 2 * i;
      if (r == 3) {
        // A unit is added whole or not at all: the members already written
        // go with their files, and the texts behind close up again.
        for (int j = 0; j < i; ++j)
          if (const int m = FindSlotOfIndex(n + j); m >= 0) freeSlot(m);
        renumberDown(n + unit, unit);
        return -6;
      }
    }
    return 0;
  } catch (...) {
    return -6;
  }
}

int TFrame_Auswahl::InsertEmptyPairAt(int n) { return insertEmptyUnitAt(n, 2); }

int TFrame_Auswahl::InsertEmptySetAt(int n) { return insertEmptyUnitAt(n, 4); }

int TFrame_Auswahl::AddPrintText() {
  try {
    const int u = UnitSize(GroupType);
    if (u == 0) return -2;
    int c = -1;
    int p = 0;
    if (CurrentSlot >= 0) {
      c = Thumbnails[CurrentSlot]->GetIndex();
      if (c < 0) return -2;
      p = (c / u) * u + u;
    }
    HideAllSlots();
    int r = 0;
    if (u == 1) r = InsertEmptyPrintTextAt(p);
    else if (u == 2) r = InsertEmptyPairAt(p);
    else r = InsertEmptySetAt(p);
    if (r != 0) {
      LayoutSlots();
      return -2;
    }
    SelectPrintText(c >= 0 ? c + u : 0);
    LayoutSlots();
    return 0;
  } catch (...) {
    return -3;
  }
}

int TFrame_Auswahl::AppendEmptyPrintTexts(int count) {
  try {
    HideAllSlots();
    const int current = GetCurrentIndex();
    const int n = CountUsedSlots();
    for (int i = 0; i < count; ++i)
      if (InsertEmptyPrintTextAt(n + i) != 0) {
        SelectPrintText(current);
        LayoutSlots();
        return -1;
      }
    SelectPrintText(current);
    LayoutSlots();
    return 0;
  } catch (...) {
    return -2;
  }
}

void TFrame_Auswahl::freeSlot(int s) {
  ParameterPanels[s]->hide();
  Thumbnails[s]->hide();
  Thumbnails[s]->Used = false;
  Thumbnails[s]->setEnabled(false);
  ParameterPanels[s]->setEnabled(false);
  Thumbnails[s]->SetNumberText(QString());
  Thumbnails[s]->SetIndex(-1);
  ParameterPanels[s]->SetIndex(-1);
  if (!Thumbnails[s]->GetFilePath().isEmpty()) platform::ShellDeletePath(Thumbnails[s]->GetFilePath(), 1);
  Thumbnails[s]->SetFilePath(QString());
  // A freed slot must not come back marked when it is used again.
  if (CurrentSlot == s) UnmarkCurrent();
}

void TFrame_Auswahl::renumberDown(int from, int unit) {
  for (int i = from; i < SlotCount; ++i) {
    const int s = FindSlotOfIndex(i);
    if (s < 0) break;
    Thumbnails[s]->SetIndex(i - unit);
    ParameterPanels[s]->SetIndex(i - unit);
  }
}

int TFrame_Auswahl::RemovePrintTextAt(int n) {
  try {
    if (n < 0) return -1;
    const int s = FindSlotOfIndex(n);
    if (s < 0) return -2;
    freeSlot(s);
    renumberDown(n + 1, 1);
    return 0;
  } catch (...) {
    return -3;
  }
}

int TFrame_Auswahl::RemovePairAt(int n) {
  try {
    if (CountUsedSlots() < 2) return -1;
    if (n < 0) return -2;
    for (int i = 1; i >= 0; --i) {
      const int s = FindSlotOfIndex(n + i);
      if (s < 0) return i == 1 ? -3 : -4;
      freeSlot(s);
    }
    renumberDown(n + 2, 2);
    return 0;
  } catch (...) {
    return -3;
  }
}

int TFrame_Auswahl::RemoveSetAt(int n) {
  try {
    if (CountUsedSlots() < 4) return -1;
    if (n < 0) return -2;
    for (int i = 3; i >= 0; --i) {
      const int s = FindSlotOfIndex(n + i);
      if (s < 0) return -3 - (3 - i);
      freeSlot(s);
    }
    renumberDown(n + 4, 4);
    return 0;
  } catch (...) {
    return -3;
  }
}

int TFrame_Auswahl::RemoveCurrent() {
  try {
    if (CurrentSlot < 0) return -1;
    const int c = Thumbnails[CurrentSlot]->GetIndex();
    if (c < 0) return -1;
    const int u = UnitSize(GroupType);
    if (u == 0) return -2;
    const int p = (c / u) * u;
    HideAllSlots();
    UnmarkCurrent();
    int r = 0;
    if (u == 1) r = RemovePrintTextAt(p);
    else if (u == 2) r = RemovePairAt(p);
    else r = RemoveSetAt(p);
    if (r != 0) return -2;
    const int n = CountUsedSlots();
    if (n > 0) SelectPrintText(c > n - 1 ? c - u : c);
    LayoutSlots();
    return 0;
  } catch (...) {
    return -3;
  }
}

void TFrame_Auswahl::CloseGroup() {
  try {
    HideAllSlots();
    UnmarkCurrent();
    for (int i = 0; i < SlotCount; ++i) {
      const int s = FindSlotOfIndex(i);
      if (s >= 0) freeSlot(s);
    }
    LayoutSlots();
  } catch (...) {
  }
}

int TFrame_Auswahl::ReloadCurrent(const QString& path) {
  try {
    if (CurrentSlot < 0) return -1;
    if (!QFileInfo(path).isFile()) return -2;
    // A file the reader refuses would leave the slot without a file, and the
    // next save of the group would fail on it: the slot keeps what it had.
    if (WorkFrames[0]->LoadFromFile(path) != 0) return -3;
    HideAllSlots();
    if (StoreSlotFromWorkFrame(CurrentSlot) != 0) return -3;
    LayoutSlots();
    return 0;
  } catch (...) {
    return -4;
  }
}

// ------------------------------------------------------- current print text

int TFrame_Auswahl::GetCurrentIndex() const {
  return CurrentSlot >= 0 ? Thumbnails[CurrentSlot]->GetIndex() : -1;
}

QString TFrame_Auswahl::GetCurrentPrintTextPath() const {
  return CurrentSlot >= 0 ? Thumbnails[CurrentSlot]->GetFilePath() : QString();
}

// ---------------------------------------------------------------- group file

namespace {

// Marks a group operation in progress: commands that arrive through the
// event processing of a long load or save are refused instead of changing
// the group under it. Parts of the work let no event through (a load's
// layout of its texts): what the user sent meanwhile, a close above all, is
// served before the mark goes, and refused like the rest, rather than
// carried out on the group that is there afterwards.
class BusyGuard {
 public:
  explicit BusyGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyGuard() {
    if (std::uncaught_exceptions() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
    flag_ = false;
  }

 private:
  bool& flag_;
};

void showLockState(TFrame_Auswahl* g, bool locked) {
  g->SpeedButton_Schutz->setChecked(locked);
  g->SpeedButton_Schutz->repaint();
  emit g->protectionShown(locked);
}

static_assert(TFrame_Auswahl::SlotCount == groupfile::kMaxTexts, "a group file holds as many texts as the panel");

// The load's code for a group file that does not read.
int loadCode(groupfile::Status status, groupfile::Version version) {
  using groupfile::Status;
  using groupfile::Version;
  switch (status) {
    case Status::Ok: return 0;
    case Status::Unreadable:
    case Status::TooLarge: return -1;
    case Status::UnknownVersion: return -40;
    case Status::BadType:
    case Status::BadCount: return version == Version::V03 ? -20 : -30;
    case Status::BadLineCount: return version == Version::V02 ? -10 : version == Version::V03 ? -21 : -31;
  }
  return -1;
}

}  // namespace

int TFrame_Auswahl::LoadGroup(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass) {
  if (busy_) return -46;
  BusyGuard busy(busy_);
  Hourglass cursor(hourglass == 1);
  Progress progress(*this, showProgress == 1, uiText(29, "Öffnen Daten"));
  HideAllSlots();
  CloseGroup();
  Locked = 0;
  GroupPassword.clear();
  showLockState(this, false);

  auto fail = [&](int code) {
    CloseGroup();
    GroupFilePath.clear();  // nothing of that file is open
    platform::Beep(platform::BeepKind::Error);
    progress.hide();
    // The busy panel leaves a hole in the window it covered.
    if (showProgress == 1) window()->repaint();
    return code;
  };

  // A save of this group cut off by a kill or a power loss is finished or
  // undone first, so that the group opens whole in one of its versions. A
  // record left alone is named to the user who opens the group: it keeps
  // the group from being saved.
  if (groupsave::RecoverGroupSave(path) == groupsave::Recovery::Refused && showProgress == 1)
    platform::ShowMessage(platform::MessageKind::Warning, groupsave::RecordLeftAloneText(path));
  groupfile::GroupFile h;
  const groupfile::Status read = groupfile::Read(path, h);
  if (read == groupfile::Status::Unreadable || read == groupfile::Status::TooLarge) return fail(-1);
  GroupFilePath = path;
  emit groupPathChanged(path);
  if (const int r = loadCode(read, h.version); r != 0) return fail(r);
  GroupType = h.type;
  if (!validType(GroupType)) return fail(-31);
  SetView(-1, GroupType, -1, -1);

  progress.setMaximum(h.count);
  const QString folder = GetGroupFolder();
  try {
    // Each print text goes straight into a free slot: no empty placeholder
    // is written, rendered and deleted first, and the slots are drawn once
    // for the whole group at the end.
    DeferSlotDrawing deferred(*this);
    for (int i = 0; i < h.count; ++i) {
      progress.step();
      const int s = FindFreeSlot();
      if (s < 0) return fail(-40);
      QString name = h.texts[i].trimmed();
      if (!acceptablePrintTextName(name)) return fail(-42);
      name = findInFolder(folder, name);
      // Two print texts listed under one name still get a working file each.
      const QString copy = uniqueWorkingName(name, s);
      if (platform::ShellCopyPath(folder + name, WorkFolder + copy, 1) != 1) return fail(-42);
      // A print text that cannot be read would leave its slot without a file,
      // and the next save would lose it: the group is refused instead.
      if (WorkFrames[0]->LoadFromFile(WorkFolder + copy) != 0) {
        platform::ShellDeletePath(WorkFolder + copy, 1);
        return fail(-45);
      }
      Thumbnails[s]->SetIndex(i);
      ParameterPanels[s]->SetIndex(i);
      if (storeSlot(s, true) != 0) return fail(-43);
      platform::KeepResponsive();
    }
  } catch (...) {
    return fail(-44);
  }

  if (!h.password.isEmpty()) {
    Locked = 1;
    GroupPassword = h.password;
    showLockState(this, true);
  }
  LayoutSlots();
  emit unsavedChanged(false);
  SelectPrintText(0);
  if (showProgress == 1) {
    platform::Beep(platform::BeepKind::Information);
    progress.hide();
    repaint();
  }
  return 0;
}

bool TFrame_Auswahl::RefuseGroupName(const QString& path) {
  const QString file = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  const QString name = dot < 0 ? file : file.left(dot);
  if (!groupsave::NameClashesWithWorkingNames(name)) return false;
  platform::ShowMessage(
      platform::MessageKind::Error,
      QStringLiteral("Die Gruppe kann nicht unter dem Namen '%1' gespeichert werden: Namen, die mit \"journal~\", "
                     "\"old~\" oder \".~\" beginnen, braucht das Programm beim Speichern für seine Arbeitsdateien. "
                     "Bitte einen anderen Namen wählen.\n\n"
                     "The group cannot be saved under the name '%1': names that begin with \"journal~\", \"old~\" "
                     "or \".~\" are those of the program's working files while it saves. Please choose another name.")
          .arg(name));
  return true;
}

groupfile::GroupFile TFrame_Auswahl::groupFileFor(const QString& name) const {
  groupfile::GroupFile group;
  group.type = GroupType;
  group.name = name;
  group.maxPrintLength = GetMaxPrintLength();
  group.dateUsage1 = GetMaxDateUsageFlag1();
  group.dateUsage2 = GetMaxDateUsageFlag2();
  group.password = GroupPassword;
  return group;
}

namespace {

// A print text's extension as a save gives it.
QString savedExtension(const QString& path) {
  const QString ext = path.mid(path.lastIndexOf(QLatin1Char('.')));
  return ext.compare(QStringLiteral(".w57"), Qt::CaseInsensitive) == 0 ? QStringLiteral(".w57")
                                                                        : QStringLiteral(".w56");
}

}  // namespace

void TFrame_Auswahl::saveNames(const QString& name, QStringList& finalNames, QStringList& sources) const {
  const int n = CountUsedSlots();
  for (int k = 0; k < n; ++k) {
    const int s = FindSlotOfIndex(k);
    if (s < 0) continue;
    const QString source = Thumbnails[s]->GetFilePath();
    finalNames << name + QStringLiteral("_%1").arg(k + 1) + savedExtension(source);
    sources << source;
  }
}

qint64 TFrame_Auswahl::saveRoom(const QString& folder, qint64 groupBytes, qint64 recordBytes,
                                const QStringList& sources) {
  const qint64 block = platform::RoomAt(folder).block;
  qint64 bytes = block + platform::RoomForFile(groupBytes, block) + platform::RoomForFile(recordBytes, block);
  for (const QString& source : sources) bytes += platform::RoomForFile(QFileInfo(source).size(), block);
  return bytes;
}

QString TFrame_Auswahl::cannotPlaceText(const QString& file, int error, bool replacing) {
  const QString shown = QDir::toNativeSeparators(file);
  const QString cause = error != 0 ? QStringLiteral(": %1.").arg(QString::fromLocal8Bit(std::strerror(error)))
                                   : QStringLiteral(".");
  const QString german = replacing ? QStringLiteral("\"%1\" kann nicht ersetzt werden")
                                   : QStringLiteral("\"%1\" kann nicht geschrieben werden");
  const QString english =
      replacing ? QStringLiteral("\"%1\" cannot be replaced") : QStringLiteral("\"%1\" cannot be written");
  return german.arg(shown) + cause + QLatin1Char('\n') + english.arg(shown) + cause;
}

QString TFrame_Auswahl::FolderNotMade(const QString& path, const QString& folder, int error) {
  const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
  if (platform::IsDiskFull(error)) {
    // The room of the whole save beside the folder, and a block for the
    // folder's own list of names.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? fileName : fileName.left(dot);
    QStringList finalNames, sources;
    saveNames(name, finalNames, sources);
    const QString parent = QFileInfo(folder).absolutePath();
    const qint64 bytes =
        platform::RoomAt(parent).block +
        saveRoom(parent, groupfile::Encode(groupFileFor(name)).size(),
                 groupsave::GroupSaveJournal(path, finalNames).recordBytes(), sources);
    const qint64 files = finalNames.size() + 3;
    saveFailure_ = platform::NoRoomText(parent, bytes, files) + QLatin1Char('\n') +
                   platform::NoRoomText(parent, bytes, files, platform::Words::English);
    return saveFailure_;
  }
  // A file that holds the folder's name is the usual cause; said plainly.
  const bool fileInPlace = error == EEXIST || error == ENOTDIR;
  const QString cause = QStringLiteral(": %1.").arg(QString::fromLocal8Bit(std::strerror(error)));
  saveFailure_ =
      fileInPlace
          ? QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: an seiner Stelle liegt eine Datei "
                           "dieses Namens.\nThe folder \"%1\" cannot be created: a file of that name is in its "
                           "place.")
                .arg(shown)
          : QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden").arg(shown) + cause +
                QStringLiteral("\nThe folder \"%1\" cannot be created").arg(shown) + cause;
  return saveFailure_;
}

int TFrame_Auswahl::SaveGroup(const QString& path, std::uint8_t showProgress, std::uint8_t hourglass,
                              const QString& roomFolder) {
  saveFailure_.clear();
  if (busy_) return -46;
  if (RefuseGroupName(path)) return -11;
  BusyGuard busy(busy_);
  Hourglass cursor(hourglass == 1);
  Progress progress(*this, showProgress == 1, uiText(32, "Speichern Daten"));
  const int remembered = CurrentSlot;
  const int n = CountUsedSlots();

  // The print texts are renamed in the work folder for the save; a failed
  // save gives every one its former name back, for the group still belongs
  // to the file it came from (two rounds again, as names may be swapped).
  std::vector<std::pair<int, QString>> formerPaths;
  for (int k = 0; k < n; ++k)
    if (const int s = FindSlotOfIndex(k); s >= 0) formerPaths.emplace_back(s, Thumbnails[s]->GetFilePath());
  auto giveBackNames = [&] {
    for (int round = 0; round < 2; ++round)
      for (std::size_t k = 0; k < formerPaths.size(); ++k) {
        const auto& [s, former] = formerPaths[k];
        const QString now = Thumbnails[s]->GetFilePath();
        if (now == former || now.isEmpty() || former.isEmpty()) continue;
        const QString ext = former.mid(former.lastIndexOf(QLatin1Char('.')));
        const QString target = round == 0 ? WorkFolder + QStringLiteral("~r%1").arg(k + 1) + ext : former;
        if (platform::ShellRenamePath(now, target) == 1) Thumbnails[s]->SetFilePath(target);
      }
  };

  // The words of a failure in German, then in English, as the box gives them.
  auto fail = [&](int code, const QString& why) {
    giveBackNames();
    saveFailure_ = why;
    SetCurrentSlot(remembered);
    platform::Beep(platform::BeepKind::Error);
    progress.hide();
    return code;
  };

  // The group takes the file's name only once the file is saved: until then
  // the window goes on naming the file the group came from.
  const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString name = dot < 0 ? fileName : fileName.left(dot);
  const QString folder = path.left(path.size() - fileName.size());
  groupfile::GroupFile group = groupFileFor(name);

  // Two rounds of renames in the work folder: the first frees every final
  // name, since a print text may carry the name another one is to get.
  auto renameAll = [&](auto finalName) -> int {
    for (int k = 0; k < n; ++k) {
      const int s = FindSlotOfIndex(k);
      if (s < 0) return -1;
      const QString old = Thumbnails[s]->GetFilePath();
      QString ext = old.mid(old.lastIndexOf(QLatin1Char('.')));
      if (ext.compare(QStringLiteral(".w57"), Qt::CaseInsensitive) == 0) ext = QStringLiteral(".w57");
      else ext = QStringLiteral(".w56");
      const QString target = WorkFolder + finalName(k) + ext;
      if (old.isEmpty() || platform::ShellRenamePath(old, target) != 1) return -2;
      Thumbnails[s]->SetFilePath(target);
      platform::KeepResponsive();
    }
    return 0;
  };
  const QString workNotRenamed =
      QStringLiteral("Die Arbeitsdateien der Gruppe in \"%1\" können nicht umbenannt werden.\n"
                     "The group's working files in \"%1\" cannot be renamed.")
          .arg(QDir::toNativeSeparators(QDir::cleanPath(WorkFolder)));
  if (const int r = renameAll([](int k) { return QStringLiteral("~%1").arg(k + 1); }); r != 0)
    return fail(r, workNotRenamed);
  if (const int r = renameAll([&](int k) { return name + QStringLiteral("_%1").arg(k + 1); }); r != 0)
    return fail(r, workNotRenamed);

  // The new version goes beside the old one under working names (the group
  // file first, then a record of the print texts, then the print texts),
  // each on disk before the next step. Then every former print text steps
  // aside, every new one takes its name, and the new group file replaces the
  // old one last. Until that last rename any failure, and the recovery after
  // a kill or a power loss, puts every former file back; after it the save
  // is finished. The old group file thus never lists a print text of this
  // save, nor the new one a former text.
  progress.setMaximum(n);
  QStringList finalNames;
  QStringList sources;
  for (int j = 0; j < n; ++j) {
    const int s = FindSlotOfIndex(j);
    if (s < 0) return fail(-1, workNotRenamed);
    finalNames << Thumbnails[s]->GetFileName();
    sources << Thumbnails[s]->GetFilePath();
  }
  group.texts = finalNames;

  // A save of this group cut off earlier is settled first: its former files
  // must not be taken for this save's. One that cannot be settled, or whose
  // record is not this group's own, is left as it is, for nothing here may
  // overwrite what it set aside.
  if (const groupsave::Recovery r = groupsave::RecoverGroupSave(path);
      r == groupsave::Recovery::Failed || r == groupsave::Recovery::Refused) {
    const QString record = QDir::toNativeSeparators(groupsave::GroupSaveJournal(path).recordFile());
    return fail(-10, r == groupsave::Recovery::Refused
                         ? groupsave::RecordLeftAloneText(path)
                         : QStringLiteral("Ein unterbrochener Speichervorgang dieser Gruppe kann nicht abgeschlossen "
                                          "werden: \"%1\".\n"
                                          "An interrupted save of this group cannot be completed: \"%1\".")
                               .arg(record));
  }
  groupsave::GroupSaveJournal journal(path, finalNames);

  // What the save puts beside the group at its peak, the former files
  // staying until the end: the new group file, the record and every print
  // text, each rounded up to the disk's blocks, and a block for the
  // folder's own entries.
  auto roomNeeded = [&]() {
    return saveRoom(folder.isEmpty() ? QStringLiteral(".") : folder, groupfile::Encode(group).size(),
                    journal.recordBytes(), sources);
  };
  // A failed step names the file the user knows it by, and a full disk the
  // folder and the room the whole save needs there.
  auto failPlacing = [&](int code, int error, const QString& file, bool replacing = false) {
    QString why;
    if (platform::IsDiskFull(error)) {
      const QString roomIn =
          !roomFolder.isEmpty() ? roomFolder : folder.isEmpty() ? QStringLiteral(".") : folder;
      // The new group file, its record and every print text are new files;
      // so is the folder made for the save.
      const qint64 files = n + 2 + (roomFolder.isEmpty() ? 0 : 1);
      const qint64 bytes = roomNeeded();
      why = platform::NoRoomText(roomIn, bytes, files) + QLatin1Char('\n') +
            platform::NoRoomText(roomIn, bytes, files, platform::Words::English);
    } else {
      why = cannotPlaceText(file, error, replacing);
    }
    journal.rollBack();
    return fail(code, why);
  };
  const auto stepFails = [&](SaveStep step, int index) { return SaveFault && SaveFault(step, index); };

  // The group file holds the password in clear: one that replaces a file is
  // made readable by its owner only, then given that file's permissions.
  const platform::FileAccess access =
      journal.replacesGroupFile() ? platform::FileAccess::OwnerOnly : platform::FileAccess::Usual;
  if (stepFails(SaveStep::WriteGroupFile, 0)) return failPlacing(-20, 0, path);
  if (groupfile::Encode(group).isEmpty()) {
    journal.rollBack();
    return fail(-20, QStringLiteral("Die Gruppe lässt sich nicht als Gruppendatei schreiben: ein Wert enthält "
                                    "einen Zeilenumbruch, oder die Datei wäre zu groß.\n"
                                    "The group cannot be written as a group file: a value holds a line break, "
                                    "or the file would be too large."));
  }
  if (int error = 0; !groupfile::Write(journal.newGroupFile(), group, access, &error))
    return failPlacing(-20, error, path);
  if (!journal.keepGroupFileMode()) return failPlacing(-20, journal.lastError(), path);
  if (stepFails(SaveStep::WriteRecord, 0)) return failPlacing(-20, 0, path);
  if (!journal.begin(sources)) return failPlacing(-20, journal.lastError(), path);
  try {
    for (int j = 0; j < n; ++j) {
      progress.step();
      const QString temp = journal.tempOf(j);
      // Whatever stands under the temporary name must not be taken for the copy.
      const QFileInfo before(temp);
      if (before.isSymLink() || (before.exists() && !before.isFile()))
        return failPlacing(-10, 0, journal.finalOf(j));
      if (stepFails(SaveStep::CopyText, j)) return failPlacing(-10, 0, journal.finalOf(j));
      if (!journal.copyText(j, sources[j])) return failPlacing(-10, journal.lastError(), journal.finalOf(j));
      platform::KeepResponsive();
    }
    if (!journal.syncFolder()) return failPlacing(-10, journal.lastError(), folder);
    for (int j = 0; j < n; ++j) {
      if (!journal.hadFormer(j)) continue;
      if (stepFails(SaveStep::SetAside, j)) return failPlacing(-10, 0, journal.finalOf(j), true);
      if (!journal.setAside(j)) return failPlacing(-10, journal.lastError(), journal.finalOf(j), true);
    }
    // Every former text is aside on disk before a new one takes its name.
    if (!journal.syncFolder()) return failPlacing(-10, journal.lastError(), folder);
    for (int j = 0; j < n; ++j) {
      if (stepFails(SaveStep::PlaceText, j)) return failPlacing(-10, 0, journal.finalOf(j), true);
      if (!journal.place(j)) return failPlacing(-10, journal.lastError(), journal.finalOf(j), true);
    }
    if (!journal.syncFolder()) return failPlacing(-10, journal.lastError(), folder);
  } catch (...) {
    journal.rollBack();
    return fail(-11, QStringLiteral("Beim Speichern ist ein unerwarteter Fehler aufgetreten.\n"
                                    "An unexpected error occurred while saving."));
  }
  if (stepFails(SaveStep::ReplaceGroupFile, 0)) return failPlacing(-20, 0, path, true);
  if (!journal.replaceGroupFile()) return failPlacing(-20, journal.lastError(), path, true);
  // Saved. The former files and those an earlier version left under the
  // group's name go; what is left now is cleaned at the next open or start.
  if (!stepFails(SaveStep::CleanUp, 0)) journal.complete();

  GroupFilePath = path;
  emit groupPathChanged(path);
  emit unsavedChanged(false);
  SetCurrentSlot(remembered);
  if (showProgress == 1) {
    platform::Beep(platform::BeepKind::Information);
    progress.hide();
  }
  return 0;
}
