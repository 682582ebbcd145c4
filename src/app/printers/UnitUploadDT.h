#pragma once
// Service window that fetches the raw rasters of the first two print texts
// from the printer on the link ("DATA0\DT001.R56" and "DATA0\DT002.R56") and
// draws them one above the other, so that a technician sees what the printer
// holds. The command console opens it.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/WorkerThread.h"

class QLabel;
class QPushButton;
class TForm_UploadDT;

// Fetches the two rasters off the window thread, where the program's end can
// cut a printer's wait; hands the result to the window when it is done.
// Frees itself when it ends.
class Thread_FetchRasters : public platform::WorkerThread {
  Q_OBJECT
 public:
  Thread_FetchRasters(TForm_UploadDT* window, const QString& path1, const QString& path2);

 protected:
  void Execute() override;

 private:
  QPointer<TForm_UploadDT> window_;
  QString path1_;
  QString path2_;
};

class TForm_UploadDT : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_UploadDT(QWidget* parent = nullptr);
  ~TForm_UploadDT() override;

  void FormShow();
  void SpeedButton_ClearClick();
  // Starts the fetch on its thread; the pictures are drawn, or the failure
  // told, when it ends. Nothing while a fetch runs. Closing the window stops
  // the fetch: its end then tells nothing.
  void SpeedButton_UploadClick();
  // True while a fetch runs (both buttons are disabled meanwhile).
  bool Fetching() const;
  // The fetch on the calling thread: 0, or -1 / -2 the first / second fetch
  // failed, -3 / -4 the first / second local copy is missing.
  int FetchRasters();
  // The fetch of both files into the two local paths, on any thread; a stop
  // of the calling worker thread ends it between the two.
  static int FetchRasterFiles(const QString& path1, const QString& path2);
  // 0, or -1 / -2 when the first / second raster file cannot be read.
  int DrawRasters();

  QString RawPath1;
  QString RawPath2;
  // The two pictures: both rasters (1800 x 208) and the one being read (1800 x
  // 104); null until the window is first shown, cleared or drawn into.
  QImage BitmapDT1;
  QImage BitmapTmp;

  QLabel* ImageDT1 = nullptr;
  QPushButton* SpeedButton_Upload = nullptr;
  QPushButton* SpeedButton_Clear = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class Thread_FetchRasters;
  // `stopped`: the fetch was cut before its end, by the program's end or a
  // close of this window.
  void fetchEnded(int result, bool stopped);
  void setRawPaths();
  QPointer<Thread_FetchRasters> fetch_;
  // The window was closed while the current fetch ran: its result is for
  // nobody, even one that was already on its way.
  bool fetchDismissed_ = false;
  void ensureRasters();
  void refresh();
  QString tmpFolder() const;
};

extern TForm_UploadDT* Form_UploadDT;
