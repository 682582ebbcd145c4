#pragma once
// Service window that fetches the raw rasters of the first two print texts
// from the printer on the link ("DATA0\DT001.R56" and "DATA0\DT002.R56") and
// draws them one above the other, so that a technician sees what the printer
// holds. The command console opens it.
#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class TForm_UploadDT : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_UploadDT(QWidget* parent = nullptr);
  ~TForm_UploadDT() override;

  void FormShow();
  void SpeedButton_ClearClick();
  void SpeedButton_UploadClick();
  // 0, or -1 / -2 the first / second fetch failed, -3 / -4 the first /
  // second local copy is missing.
  int FetchRasters();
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
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ensureRasters();
  void refresh();
  QString tmpFolder() const;
};

extern TForm_UploadDT* Form_UploadDT;
