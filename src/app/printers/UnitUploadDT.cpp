#include "app/printers/UnitUploadDT.h"

#include "app/main/MainServices.h"
#include "model/RasterFile.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/ShellFiles.h"
#include "platform/ThreadShutdown.h"
#include "platform/WindowHelpers.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>

namespace {

constexpr int kWidth = 1800;

// A raster is made of whole columns. An empty file or one that breaks off
// inside a column is not a raster the printer could have printed from, and
// drawing it would show the operator a made-up picture.
bool wholeRaster(const QString& path) {
  const QFileInfo info(path);
  const qint64 size = info.isFile() ? info.size() : 0;
  return size > 0 && size % kRasterColumnBytes == 0;
}

}  // namespace

Thread_FetchRasters::Thread_FetchRasters(TForm_UploadDT* window, const QString& path1, const QString& path2)
    : platform::WorkerThread(QStringLiteral("FetchRasters")), window_(window), path1_(path1), path2_(path2) {}

void Thread_FetchRasters::Execute() {
  const int result = TForm_UploadDT::FetchRasterFiles(path1_, path2_);
  // Stopped by the program's end or by the window's close: nobody waits for
  // the pictures any more, but the window gets its buttons back.
  const bool stopped = Terminated();
  // Queued, not synchronised: the failure box waits for the user, the
  // thread does not.
  QPointer<TForm_UploadDT> window = window_;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [window, result, stopped] {
        if (window) window->fetchEnded(result, stopped);
      },
      Qt::QueuedConnection);
}

TForm_UploadDT::TForm_UploadDT(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form_UploadDT"));
  setWindowTitle(QStringLiteral("Show DT1 and DT2 RAW from Printer"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setMinimumSize(800, 270);
  resize(908, 737);
  ImageDT1 = new QLabel(this);
  ImageDT1->setObjectName(QStringLiteral("ImageDT1"));
  ImageDT1->setScaledContents(true);
  SpeedButton_Upload = new QPushButton(QStringLiteral("Load from Printer"), this);
  SpeedButton_Upload->setObjectName(QStringLiteral("SpeedButton_Upload"));
  SpeedButton_Clear = new QPushButton(QStringLiteral("Clear"), this);
  SpeedButton_Clear->setObjectName(QStringLiteral("SpeedButton_Clear"));
  connect(SpeedButton_Upload, &QPushButton::clicked, this, [this] { SpeedButton_UploadClick(); });
  connect(SpeedButton_Clear, &QPushButton::clicked, this, [this] { SpeedButton_ClearClick(); });
  // The window is created at start and seldom used: its pictures are made
  // white when it is first shown, cleared or drawn into.
}

void TForm_UploadDT::ensureRasters() {
  if (BitmapDT1.isNull()) {
    BitmapDT1 = QImage(kWidth, 2 * kRasterDots, QImage::Format_RGB32);
    BitmapDT1.fill(Qt::white);
  }
  if (BitmapTmp.isNull()) {
    BitmapTmp = QImage(kWidth, kRasterDots, QImage::Format_RGB32);
    BitmapTmp.fill(Qt::white);
  }
}

TForm_UploadDT::~TForm_UploadDT() {
  // The end has stopped it already; a window destroyed before it waits for
  // the link's next step.
  if (fetch_ && fetch_->isRunning()) {
    fetch_->Terminate();
    fetch_->WaitFor(60000);
  }
}

QString TForm_UploadDT::tmpFolder() const {
  if (mainServices() && !mainServices()->Path(platform::PathIndex::PathTmp).isEmpty())
    return mainServices()->Path(platform::PathIndex::PathTmp);
  return platform::dataRoot() + QLatin1Char('/') + platform::pathTableFolderName(platform::PathIndex::PathTmp) +
         QLatin1Char('/');
}

void TForm_UploadDT::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TForm_UploadDT::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (!Fetching()) return;
  // The fetch is cut at the link's next wait; whatever it brings, or has
  // already brought, is told to nobody.
  fetchDismissed_ = true;
  fetch_->Terminate();
}

void TForm_UploadDT::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  // The two rasters keep their proportions across the window's width.
  ImageDT1->setGeometry(0, 0, w, w * 2 * kRasterDots / kWidth);
  SpeedButton_Upload->setGeometry(8, height() - 53, 113, 45);
  SpeedButton_Clear->setGeometry(129, height() - 53, 113, 45);
}

void TForm_UploadDT::FormShow() {
  if (mainServices()) mainwindow::centre(this);
  SpeedButton_ClearClick();
}

void TForm_UploadDT::refresh() { ImageDT1->setPixmap(QPixmap::fromImage(BitmapDT1)); }

void TForm_UploadDT::SpeedButton_ClearClick() {
  ensureRasters();
  BitmapDT1.fill(Qt::white);
  BitmapTmp.fill(Qt::white);
  refresh();
}

bool TForm_UploadDT::Fetching() const { return !fetch_.isNull(); }

void TForm_UploadDT::setRawPaths() {
  const QString tmp = tmpFolder();
  QDir().mkpath(tmp);
  RawPath1 = tmp + QStringLiteral("~UPRAW_DT001.R56");
  RawPath2 = tmp + QStringLiteral("~UPRAW_DT002.R56");
}

void TForm_UploadDT::SpeedButton_UploadClick() {
  if (Fetching()) return;
  SpeedButton_ClearClick();
  setRawPaths();
  auto* t = new Thread_FetchRasters(this, RawPath1, RawPath2);
  fetch_ = t;
  fetchDismissed_ = false;
  // The window answers meanwhile; a second fetch or a clear waits for the
  // end of this one.
  SpeedButton_Upload->setEnabled(false);
  SpeedButton_Clear->setEnabled(false);
  setCursor(Qt::WaitCursor);
  t->SetFreeOnTerminate(true);
  // The program's end stops it at the link's next step, within its bound.
  platform::RegisterForShutdown(t);
  t->Resume();
}

void TForm_UploadDT::fetchEnded(int result, bool stopped) {
  fetch_ = nullptr;
  SpeedButton_Upload->setEnabled(true);
  SpeedButton_Clear->setEnabled(true);
  unsetCursor();
  if (stopped || fetchDismissed_) {
    fetchDismissed_ = false;
    SpeedButton_ClearClick();
    return;
  }
  if (result != 0) {
    SpeedButton_ClearClick();
    platform::ShowMessage(platform::MessageKind::Error, QStringLiteral("Upload nicht erfolgreich...     \n\n"));
    return;
  }
  if (DrawRasters() != 0) {
    SpeedButton_ClearClick();
    platform::ShowMessage(platform::MessageKind::Error,
                          QStringLiteral("Darstellen nicht möglich...     \n\n"));
    return;
  }
  refresh();
}

int TForm_UploadDT::FetchRasters() {
  setRawPaths();
  return FetchRasterFiles(RawPath1, RawPath2);
}

int TForm_UploadDT::FetchRasterFiles(const QString& path1, const QString& path2) {
  platform::ShellDeletePath(path1, 1);
  platform::ShellDeletePath(path2, 1);
  const auto* worker = qobject_cast<const platform::WorkerThread*>(QThread::currentThread());
  std::int32_t r;
  {
    LinkLockGuard lock;
    r = LinkFetchFile(path1, QByteArrayLiteral("DATA0\\DT001.R56"), 1, kMaxRasterFileBytes);
  }
  if (r != 0) return -1;
  if (worker && worker->Terminated()) return -2;
  {
    LinkLockGuard lock;
    r = LinkFetchFile(path2, QByteArrayLiteral("DATA0\\DT002.R56"), 1, kMaxRasterFileBytes);
  }
  if (r != 0) return -2;
  if (!QFileInfo::exists(path1)) return -3;
  if (!QFileInfo::exists(path2)) return -4;
  return 0;
}

int TForm_UploadDT::DrawRasters() {
  const QString paths[2] = {RawPath1, RawPath2};
  ensureRasters();
  for (int i = 0; i < 2; ++i) {
    BitmapTmp.fill(Qt::white);
    if (!wholeRaster(paths[i]) || RasterFileRead(paths[i], BitmapTmp, 0) != 0) return -(i + 1);
    QPainter p(&BitmapDT1);
    p.drawImage(0, i * kRasterDots, BitmapTmp);
  }
  return 0;
}
