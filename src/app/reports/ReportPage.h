#pragma once
// The report page frame (page rectangle, page bitmap with its resolution
// ladder, header, footer, printing) and the two page kinds drawn into it:
// a page of group view and a window picture.
#include "app/reports/PrintTarget.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace reports {

enum class ReportLanguage { German, English, French };
// German for "Deutsch…" or an empty caption, French for "Français…", else English.
ReportLanguage ReportLanguageOf(const QString& languageCaption);
// "Seite 2 von 3"; a count below 2 gives "Seite 1".
QString FormatPageText(ReportLanguage lang, int page, int count);
QString ProgressText(ReportLanguage lang);
QString ReportTitle(ReportLanguage lang);
// "<progress> 49 %".
QString ProgressWithPercent(ReportLanguage lang, int percent);
// The box shown when a print fails (a cancel is not a failure).
QString PrintFailedText(ReportLanguage lang);
// The box shown when the print service did not answer in time: nothing was
// printed, or the job was lost.
QString PrintServiceSilentText(ReportLanguage lang);
// The box shown when a job was handed over but the print service did not
// confirm its release.
QString ReleaseUnconfirmedText(ReportLanguage lang);
// The box shown when a job was handed over and waits held in `queue` for a
// release that wants a password.
QString KeptForPasswordText(ReportLanguage lang, const QString& queue);
// What a box says of the copies of a print the print service holds in
// `queue`: `held` waiting for a release there (a password or the site's
// operator), `unseen` whose release it refused without telling their state.
// One copy alone is told in the words of KeptForPasswordText or, unseen, of
// PrintRefusedText(ReleaseRefusedHeld); empty when it holds none.
QString HeldCopiesText(ReportLanguage lang, const QString& queue, int held, int unseen);
// The box shown in place of the print-failed one when the print service
// refused the print for a reason the user can act on, or its job waits held
// there.
QString PrintRefusedText(ReportLanguage lang, PrintRefusal why);
// Shows the print-failed box in the language of the main window's reports;
// when the print failed because the print service did not answer, that box
// instead.
void ShowPrintFailed();
// Shows the box of a print service that does not answer.
void ShowPrintServiceSilent();
// The box shown when the chosen pages `from` to `to` lie past the document's
// last page, so that nothing was printed; given no range (0 and 0), only
// that nothing was printed (odd or even pages where there are none).
QString NothingToPrintText(ReportLanguage lang, int from, int to);
// Shows that box for the range of `options`, in the reports' language.
void ShowNothingToPrint(const JobOptions& options);

// Page results.
enum PageResult { PageFailed = 0, PagePrinted = 1, PageEmpty = -1, PageNoImage = -2, PageNotPrinted = -3 };

struct PageFrame {
  int left = 0, top = 0, right = 0, bottom = 0;  // printer pixels
  int q = 0;                                      // bitmap pixels per inch
  int width = 0, height = 0;                      // page bitmap W and H
  QRect PrintRect() const { return QRect(left, top, right - left + 1, bottom - top + 1); }
};
// The first bitmap resolution: dpiX up to 600, else 600.
int StartResolution(int dpiX);
PageFrame ComputePageFrame(const PrinterValues& v, int q);

// While one lives, the page bitmaps of a job share one block of memory: a
// page gives its bitmap back when it ends and the next page of the same size
// fills it again. A page at 600 dpi is about 100 MB, and touching that much
// fresh memory for every page costs more than drawing it. The block is freed
// with the last holder.
class PageMemory {
 public:
  PageMemory();
  ~PageMemory();
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
  // The bitmap kept for the next page; null while a page uses it.
  static const QImage& Kept();

 private:
  friend class ReportPage;
  PageMemory* outer_;
  QImage image_;
};

// One page bitmap with the frame's drawing steps.
class ReportPage {
 public:
  // Refuses the page bitmap at a resolution (tests inject an allocation
  // failure here); null allocates normally.
  static inline std::function<bool(int q)> RefuseResolution;

  ReportPage() = default;
  ReportPage(const ReportPage&) = delete;
  ReportPage& operator=(const ReportPage&) = delete;
  ~ReportPage();

  // Creates the page bitmap, walking down the resolutions 600/300/200/100
  // when it cannot be allocated; false when even 100 fails.
  bool Create(const PrinterValues& v);
  int U(int units) const { return units * frame.q / 300; }
  void SetFontSize(int points);
  QSize TextSize(const QString& text) const;
  void DrawText(int x, int y, const QString& text);
  void FillRect(const QRect& r, QRgb colour);
  void DrawHeader(const QString& rightText);
  void DrawFooter(const QDateTime& now, const QString& pageText);
  // Prints the bitmap into the page rectangle: 1, -1 or -3.
  int Print(PrintTarget& target);

  PageFrame frame;
  QImage image;
  std::unique_ptr<QPainter> painter;
  QFont font;
};

// What the group panel shows of its view (a seam: tests give fixed pictures).
// The renderer's slots are the print texts' places in the page's order, 0
// for the first; a two-head pair starts at an even one.
class SlotView {
 public:
  virtual ~SlotView() = default;
  virtual bool Visible(int slot) const = 0;
  virtual QSize PictureSize(int slot) const = 0;
  virtual QImage Picture(int slot) const = 0;
  virtual QSize PanelSize(int slot) const = 0;
  // The parameter panel painted with report colours (white ground, grey captions).
  virtual QImage PanelPicture(int slot) const = 0;
  // The caption of the slot's orientation value ("180°" swaps a pair).
  virtual QString Orientation(int slot) const = 0;
};

struct GroupPageArgs {
  QString pageText;
  int startSlot = 0;
  bool parameter = true;
  bool date = true;
  int groupType = 0;
  QString groupName;
  QString title;
  QDateTime now;
};

// One page of the group report. Types 30 and 50 draw pairs. *next gets 0
// when the group is finished, else the first slot of the next page; a page
// without any slot leaves it unchanged. With target null only the layout
// runs (to count pages).
int RenderGroupPage(PrintTarget* target, const PrinterValues& values, const SlotView& view,
                    const GroupPageArgs& args, int* next);
// The first slot of each page the renderer will print, found by a
// layout-only run; empty when the layout does not advance.
std::vector<int> GroupPageStarts(const PrinterValues& values, const SlotView& view, const GroupPageArgs& args);
// The pages the renderer will print, counted by a layout-only run; -1 when
// the layout does not advance.
int CountGroupPages(const PrinterValues& values, const SlotView& view, const GroupPageArgs& args);
// The page count by group type and options for A4 with 52-pixel thumbnails;
// -1 for a type without report.
int TabledPageCount(int groupType, int n, bool parameter, bool date);

struct WindowZoom {
  int k = 1, n = 1;
  int L = 0, T = 0, R = 0, B = 0;
  QRect picture;
  bool errorSize = false;  // did not fit even at 1/19
};
WindowZoom SearchWindowZoom(const PageFrame& frame, int dpiX, int dpiY, int w, int h, int screenDpi = 96);

struct WindowPageArgs {
  QString pageText;
  QString pageTitle;
  QString placeText;
  QImage picture;
  QDateTime now;
  // Shown when the picture does not fit at 1/19 (the page prints at 1/20).
  std::function<void()> errorSizeBox;
};
int RenderWindowPage(PrintTarget& target, const WindowPageArgs& args, WindowZoom* zoomOut = nullptr);

}  // namespace reports
