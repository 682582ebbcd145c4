/*
 * Lays out report pages as bitmaps in the printer's proportions and hands each finished one to a
 * PrintTarget, beside the German, French and English wording that pages and print boxes use. A
 * page is created first, which picks a resolution and allocates the bitmap, then drawn on, then
 * printed, which closes its painter. Sizes are written for 300 dpi and scaled by the chosen
 * resolution q, so a coarser bitmap keeps the same layout. Group pages run through one routine for
 * both measuring and drawing, so the page starts are found by the same walk that later paints
 * them. A PageMemory in scope passes the bitmap of one page on to the next.
 */
#include "app/reports/ReportPage.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>

namespace reports {

namespace {
// Written without an alpha byte; FillRect goes through QColor::fromRgb, which ignores alpha, so
// these still paint opaque.
constexpr QRgb kPurple = 0x800080;
constexpr QRgb kBlack = 0x000000;
}  // namespace

// Matches by the start of the trimmed caption, so words after the language name do no harm. An
// empty caption means German, while a caption in some other language means English.
ReportLanguage ReportLanguageOf(const QString& languageCaption) {
  const QString t = languageCaption.trimmed();
  if (t.isEmpty() || t.startsWith(QStringLiteral("Deutsch"))) return ReportLanguage::German;
  if (t.startsWith(QStringLiteral("English"))) return ReportLanguage::English;
  if (t.startsWith(QStringLiteral("Français"))) return ReportLanguage::French;
  return ReportLanguage::English;
}

// Names the total only from two pages on. A count of 1, 0 or the -1 of CountGroupPages gives the
// page number alone, such as "Page 1".
QString FormatPageText(ReportLanguage lang, int page, int count) {
  if (count >= 2) {
    switch (lang) {
      case ReportLanguage::German: return QStringLiteral("Seite %1 von %2").arg(page).arg(count);
      case ReportLanguage::French: return QStringLiteral("Page %1 de %2").arg(page).arg(count);
      case ReportLanguage::English: break;
    }
    return QStringLiteral("Page %1 of %2").arg(page).arg(count);
  }
  return (lang == ReportLanguage::German ? QStringLiteral("Seite %1") : QStringLiteral("Page %1")).arg(page);
}

QString ProgressText(ReportLanguage lang) {
  switch (lang) {
    case ReportLanguage::German: return QStringLiteral("Wird ausgeführt...");
    case ReportLanguage::French: return QStringLiteral("Exécution en cours...");
    case ReportLanguage::English: break;
  }
  return QStringLiteral("In progress...");
}

QString ReportTitle(ReportLanguage lang) {
  switch (lang) {
    case ReportLanguage::German: return QStringLiteral("Daten");
    case ReportLanguage::French: return QStringLiteral("Données");
    case ReportLanguage::English: break;
  }
  return QStringLiteral("Data");
}

// The last percent sign has no digit after it, so arg() leaves it in the text: 40 gives "In
// progress... 40 %".
QString ProgressWithPercent(ReportLanguage lang, int percent) {
  return QStringLiteral("%1 %2 %").arg(ProgressText(lang)).arg(percent);
}

QString PrintFailedText(ReportLanguage lang) {
  switch (lang) {
    case ReportLanguage::German: return QStringLiteral("Drucken fehlgeschlagen.");
    case ReportLanguage::French: return QStringLiteral("L'impression a échoué.");
    case ReportLanguage::English: break;
  }
  return QStringLiteral("Printing failed.");
}

QString PrintServiceSilentText(ReportLanguage lang) {
  switch (lang) {
    case ReportLanguage::German: return QStringLiteral("Der Druckdienst antwortet nicht.");
    case ReportLanguage::French: return QStringLiteral("Le service d'impression ne répond pas.");
    case ReportLanguage::English: break;
  }
  return QStringLiteral("The print service does not answer.");
}

QString ReleaseUnconfirmedText(ReportLanguage lang) {
  switch (lang) {
    case ReportLanguage::German:
      return QStringLiteral("Der Druckdienst hat die Freigabe des Druckauftrags nicht bestätigt. "
                            "Ob er gedruckt wird, ist nicht bekannt; das Programm zieht ihn nicht zurück.");
    case ReportLanguage::French:
      return QStringLiteral("Le service d'impression n'a pas confirmé la libération de la tâche. "
                            "On ne sait pas si elle sera imprimée ; le programme ne la retire pas.");
    case ReportLanguage::English: break;
  }
  return QStringLiteral("The print service did not confirm the print job's release. "
                        "Whether it prints cannot be known; the program does not withdraw it.");
}

QString KeptForPasswordText(ReportLanguage lang, const QString& queue) {
  switch (lang) {
    case ReportLanguage::German:
      return QStringLiteral("Der Druckauftrag wartet angehalten beim Druckdienst in der Warteschlange „%1“, bis er "
                            "dort freigegeben wird: mit einem Kennwort oder vom Verwalter des Druckdienstes.")
          .arg(queue);
    case ReportLanguage::French:
      return QStringLiteral("La tâche attend, retenue, au service d'impression dans la file « %1 », jusqu'à ce "
                            "qu'elle y soit libérée : avec un mot de passe ou par l'administrateur du service "
                            "d'impression.")
          .arg(queue);
    case ReportLanguage::English: break;
  }
  return QStringLiteral("The print job waits held at the print service in the queue \"%1\" until it is released "
                        "there: with a password or by the print service's operator.")
      .arg(queue);
}

// Builds all three sentences in the chosen language first, then joins those the reason needs. A
// refused withdrawal is told as a failed print plus the waiting job. A refused release leaves out
// the word of failure, since the job may still print. None falls through to the plain failure
// text.
QString PrintRefusedText(ReportLanguage lang, PrintRefusal why) {
  QString held, refused, unknown;
  switch (lang) {
    case ReportLanguage::German:
      held = QStringLiteral("Der Druckauftrag wartet angehalten beim Druckdienst; beim nächsten Start versucht das "
                            "Programm, ihn zurückzuziehen.");
      refused = QStringLiteral("Der Druckdienst hat die Freigabe des Druckauftrags abgelehnt und seinen Zustand nicht "
                               "mitgeteilt.");
      unknown = QStringLiteral("Der Druckauftrag wartet angehalten beim Druckdienst; ob er gedruckt wird, ist nicht "
                               "bekannt.");
      break;
    case ReportLanguage::French:
      held = QStringLiteral("La tâche attend, retenue, au service d'impression ; au prochain démarrage, le programme "
                            "essaiera de la retirer.");
      refused = QStringLiteral("Le service d'impression a refusé de libérer la tâche sans indiquer son état.");
      unknown = QStringLiteral("La tâche attend, retenue, au service d'impression ; on ne sait pas si elle sera "
                               "imprimée.");
      break;
    case ReportLanguage::English:
      held = QStringLiteral("The print job waits held at the print service; at its next start the program tries to "
                            "withdraw it.");
      refused = QStringLiteral("The print service refused to release the print job and did not tell its state.");
      unknown = QStringLiteral("The print job waits held at the print service; whether it prints cannot be known.");
      break;
  }
  const QString failed = PrintFailedText(lang) + QLatin1Char(' ');
  switch (why) {
    case PrintRefusal::None: break;
    case PrintRefusal::WithdrawalRefused: return failed + held;
    case PrintRefusal::ReleaseRefusedHeld: return refused + QLatin1Char(' ') + unknown;
  }
  return PrintFailedText(lang);
}

// Tells the held and the unseen copies in up to two passages joined by a space; with both counts
// at 0 the result is empty. A count of 1 borrows the singular texts, larger counts have plural
// ones. For example, held 2 and unseen 1 give the plural waiting text followed by the singular
// refusal.
QString HeldCopiesText(ReportLanguage lang, const QString& queue, int held, int unseen) {
  QStringList told;
  if (held == 1) told << KeptForPasswordText(lang, queue);
  else if (held > 1) {
    switch (lang) {
      case ReportLanguage::German:
        // arg() fills the lowest-numbered marker first, wherever it stands in the sentence. So the
        // queue must be passed before the number, although the number is read first; the other
        // plural texts here rely on the same order.
        told << QStringLiteral("%2 Druckaufträge warten angehalten beim Druckdienst in der Warteschlange „%1“, bis "
                               "sie dort freigegeben werden: mit einem Kennwort oder vom Verwalter des Druckdienstes.")
                    .arg(queue)
                    .arg(held);
        break;
      case ReportLanguage::French:
        told << QStringLiteral("%2 tâches attendent, retenues, au service d'impression dans la file « %1 », jusqu'à "
                               "ce qu'elles y soient libérées : avec un mot de passe ou par l'administrateur du "
                               "service d'impression.")
                    .arg(queue)
                    .arg(held);
        break;
      case ReportLanguage::English:
        told << QStringLiteral("%2 print jobs wait held at the print service in the queue \"%1\" until they are "
                               "released there: with a password or by the print service's operator.")
                    .arg(queue)
                    .arg(held);
        break;
    }
  }
  if (unseen == 1) told << PrintRefusedText(lang, PrintRefusal::ReleaseRefusedHeld);
  else if (unseen > 1) {
    switch (lang) {
      case ReportLanguage::German:
        told << QStringLiteral("Der Druckdienst hat die Freigabe von %2 Druckaufträgen in der Warteschlange „%1“ "
                               "abgelehnt und ihren Zustand nicht mitgeteilt. Sie warten angehalten beim Druckdienst; "
                               "ob sie gedruckt werden, ist nicht bekannt.")
                    .arg(queue)
                    .arg(unseen);
        break;
      case ReportLanguage::French:
        told << QStringLiteral("Le service d'impression a refusé de libérer %2 tâches dans la file « %1 » sans "
                               "indiquer leur état. Elles attendent, retenues, au service d'impression ; on ne sait "
                               "pas si elles seront imprimées.")
                    .arg(queue)
                    .arg(unseen);
        break;
      case ReportLanguage::English:
        told << QStringLiteral("The print service refused to release %2 print jobs in the queue \"%1\" and did not "
                               "tell their state. They wait held at the print service; whether they print cannot be "
                               "known.")
                    .arg(queue)
                    .arg(unseen);
        break;
    }
  }
  return told.join(QLatin1Char(' '));
}

QString NothingToPrintText(ReportLanguage lang, int from, int to) {
  // A range whose end is not above its start is told as one page: 5 to 5 gives "Page 5 does not
  // exist.", 3 to 7 names both ends.
  const bool one = to <= from;
  QString missing, nothing;
  switch (lang) {
    case ReportLanguage::German:
      missing = one ? QStringLiteral("Die Seite %1 gibt es nicht.") : QStringLiteral("Die Seiten %1 bis %2 gibt es nicht.");
      nothing = QStringLiteral("Es wurde nichts gedruckt.");
      break;
    case ReportLanguage::French:
      missing = one ? QStringLiteral("La page %1 n'existe pas.") : QStringLiteral("Les pages %1 à %2 n'existent pas.");
      nothing = QStringLiteral("Rien n'a été imprimé.");
      break;
    case ReportLanguage::English:
      missing = one ? QStringLiteral("Page %1 does not exist.") : QStringLiteral("Pages %1 to %2 do not exist.");
      nothing = QStringLiteral("Nothing was printed.");
      break;
  }
  // The singular text has one marker only, so a second arg() would find nothing to replace and Qt
  // would warn.
  missing = one ? missing.arg(from) : missing.arg(from).arg(to);
  // No range to name: the page set left none of the pages.
  if (from <= 0 && to <= 0) return nothing;
  return missing + QLatin1Char(' ') + nothing;
}

// ------------------------------------------------------------------ frame

int StartResolution(int dpiX) { return dpiX <= 600 ? dpiX : 600; }

// Takes margins off the paper in printer pixels, 20 mm left, top and bottom and 15 mm right
// (0.7874 and 0.5906 inch), then converts the rest to a bitmap of q dpi. With the default 600 dpi
// values left and top are 472, right is 4606 and bottom 6544; q = 600 gives 4134 x 6072, q = 300
// gives 2067 x 3036.
PageFrame ComputePageFrame(const PrinterValues& v, int q) {
  PageFrame f;
  f.left = int(v.dpiX * 0.7874015748031497);
  f.top = int(v.dpiY * 0.7874015748031497);
  f.right = v.physicalWidth - int(v.dpiX * 0.5905511811023623);
  f.bottom = v.physicalHeight - int(v.dpiY * 0.7874015748031497);
  f.q = q;
  // Guards the divisions below. The products are taken in 64 bits because pixels times q could
  // outgrow an int on large paper.
  if (v.dpiX > 0 && v.dpiY > 0) {
    f.height = int(qint64(f.bottom - f.top) * q / v.dpiY);
    f.width = int(qint64(f.right - f.left) * q / v.dpiX);
  }
  return f;
}

namespace {
// The innermost PageMemory alive, or null, in which case pages keep no bitmap. It is a plain
// pointer with no lock, so memories and pages belong on one thread.
PageMemory* gPageMemory = nullptr;
}  // namespace

// Memories nest: the new one takes over and the destructor puts the outer one back. They must
// therefore go in the reverse order of their making, as locals do, or the pointer would be left on
// a destroyed one.
PageMemory::PageMemory() : outer_(gPageMemory) { gPageMemory = this; }

PageMemory::~PageMemory() { gPageMemory = outer_; }

// Without a memory this refers to a shared null image, so the returned reference is valid either
// way.
const QImage& PageMemory::Kept() {
  static const QImage none;
  return gPageMemory ? gPageMemory->image_ : none;
}

// The painter has to end before its bitmap is moved away. The bitmap then goes to the current
// memory, where the next page's Create can take it up.
ReportPage::~ReportPage() {
  if (painter && painter->isActive()) painter->end();
  painter.reset();
  if (gPageMemory && !image.isNull()) gPageMemory->image_ = std::move(image);
}

// Tries resolutions until a bitmap can be had, starting at the printer's own, capped at 600. A
// 1200 dpi printer gives 600, 600, 300, 200, 100, and the repeated 600 is skipped. True does not
// promise a bitmap: a page with no area also succeeds, with a null image and no painter. False
// means that every step was refused or could not be allocated.
bool ReportPage::Create(const PrinterValues& v) {
  // Bounded ladder; every step, the last included, is checked.
  const std::array<int, 5> ladder{StartResolution(v.dpiX), 600, 300, 200, 100};
  int previous = 0;
  for (int q : ladder) {
    if (q <= 0 || q == previous) continue;
    previous = q;
    PageFrame f = ComputePageFrame(v, q);
    if (f.width <= 0 || f.height <= 0) {
      // An empty page: nothing to allocate, Print() reports it.
      frame = f;
      image = QImage();
      return true;
    }
    // When set, this hook can turn a step down before any memory is touched; the next step is then
    // tried.
    if (RefuseResolution && RefuseResolution(q)) continue;
    QImage img;
    // The kept bitmap is taken over only when size and format both match, which spares an
    // allocation for each page of the same kind.
    if (gPageMemory && gPageMemory->image_.size() == QSize(f.width, f.height) &&
        gPageMemory->image_.format() == QImage::Format_RGB32)
      img = std::move(gPageMemory->image_);
    // The kept bitmap of another size goes before a new one is allocated.
    if (gPageMemory) gPageMemory->image_ = QImage();
    if (img.isNull()) img = QImage(f.width, f.height, QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image rather than by an exception, so the
    // ladder simply goes on.
    if (img.isNull()) continue;
    // Filling also gives the bitmap a new cache key, so that a printer
    // engine that caches images by key never takes it for the last page.
    img.fill(Qt::white);
    frame = f;
    image = std::move(img);
    // A painter keeps the address of what it paints on, so it is made on the member after the
    // move, not on the local image.
    painter = std::make_unique<QPainter>(&image);
    font = QFont(QStringLiteral("Verdana"));
    painter->setPen(Qt::black);
    return true;
  }
  return false;
}

// Integer conversion to pixels: 60 points become 80, 100 become 133. The floor of 1 is there
// because QFont takes no pixel size of 0. The font is kept even without a painter, so that
// TextSize can measure with it.
void ReportPage::SetFontSize(int points) {
  // Points as a 96-dpi canvas takes them.
  font.setPixelSize(std::max(1, points * 96 / 72));
  if (painter) painter->setFont(font);
}

// The width is that of the text, but the height is the font's line height, the same for every text
// at one size.
QSize ReportPage::TextSize(const QString& text) const {
  const QFontMetrics fm(font);
  return QSize(fm.horizontalAdvance(text), fm.height());
}

// y is the top of the line, while QPainter expects the baseline; the ascent makes up the
// difference.
void ReportPage::DrawText(int x, int y, const QString& text) {
  if (!painter) return;
  const QFontMetrics fm(font);
  painter->setPen(Qt::black);
  painter->drawText(QPoint(x, y + fm.ascent()), text);
}

void ReportPage::FillRect(const QRect& r, QRgb colour) {
  if (painter) painter->fillRect(r, QColor::fromRgb(colour));
}

// Left, centred and right text on one line with a black rule below. The font size is left at the
// header's, so callers set their own before they draw on.
void ReportPage::DrawHeader(const QString& rightText) {
  const int W = frame.width;
  const int q = frame.q;
  SetFontSize(30 * q / 300);
  DrawText(0, 0, QStringLiteral("Redad AG"));
  const QString program = QStringLiteral("Rivezu50");
  DrawText((W - TextSize(program).width()) / 2, 0, program);
  const QSize title = TextSize(rightText);
  DrawText(W - title.width(), 0, rightText);
  const int cy = title.height();
  const int top = cy + cy / 14;
  // q / 300 is the rule's thickness: 2 pixels at 600 dpi, but 0 at 200 or 100, where the second
  // term keeps one pixel. The corners passed to QRect are inclusive, hence the - 1 below.
  const int bottom = std::max(top + q / 300, top + 1);
  FillRect(QRect(QPoint(0, top), QPoint(W - 1, bottom - 1)), kBlack);
}

// Works upwards from the bottom edge: both texts end at H, and the rule lies at the upper edge of
// their line. The date has the same form in all three languages.
void ReportPage::DrawFooter(const QDateTime& now, const QString& pageText) {
  const int W = frame.width, H = frame.height, q = frame.q;
  SetFontSize(30 * q / 300);
  const QString date = now.date().toString(QStringLiteral("dd.MM.yyyy"));
  const QSize ds = TextSize(date);
  DrawText(0, H - ds.height(), date);
  const QSize ps = TextSize(pageText);
  DrawText(W - ps.width(), H - ps.height(), pageText);
  const int cy = ps.height();
  const int top = H - cy + cy / 56 - q / 300;
  const int bottom = std::max(top + q / 300, top + 1);
  FillRect(QRect(QPoint(0, top), QPoint(W - 1, bottom - 1)), kBlack);
}

// The painter is ended first so that the target reads a finished bitmap; nothing can be drawn on
// the page afterwards. A null image is the empty page Create let through and is told apart from a
// target that failed to take the picture.
int ReportPage::Print(PrintTarget& target) {
  if (painter && painter->isActive()) painter->end();
  if (image.isNull()) return PageEmpty;
  return target.DrawImage(frame.PrintRect(), image) ? PagePrinted : PageNotPrinted;
}

// ------------------------------------------------------------ group pages

namespace {

// 0 for both options, 1 for the parameter alone, 2 for the date alone, 3 for neither. The tables
// of start heights in RenderGroupPage are indexed by this number, so their order must follow it.
int optionColumn(bool p, bool d) { return p && d ? 0 : p ? 1 : d ? 2 : 3; }

// Rounds up, and gives at least one page even for n = 0.
int ceilDiv(int n, int k) { return n <= k ? 1 : (n + k - 1) / k; }
// Differs from ceilDiv at exact multiples, where it counts one page more: with k = 14, n = 13
// gives 1 and n = 14 gives 2.
int plusOne(int n, int k) { return n > k - 1 ? n / k + 1 : 1; }

}  // namespace

// Counts from a fixed number of members per page, without regard to paper or picture sizes;
// CountGroupPages measures instead. A group type without an entry gives -1.
int TabledPageCount(int groupType, int n, bool parameter, bool date) {
  const int col = optionColumn(parameter, date);
  switch (groupType) {
    case 0:
    case 10:
    case 20: {
      if (col == 3) return plusOne(n, 14);
      if (col == 1) return ceilDiv(n, groupType == 0 ? 7 : 4);
      if (col == 2) return ceilDiv(n, 5);
      // With both options and n = 8, type 0 gives 8 / 4 + 1 = 3 pages, type 10 gives 3 and type 20
      // gives 4.
      return groupType == 0 ? plusOne(n, 4) : ceilDiv(n, groupType == 10 ? 3 : 2);
    }
    case 30:
    case 50: {
      if (col == 0) return ceilDiv(n, 4);
      if (col == 1) return ceilDiv(n, groupType == 30 ? 6 : 10);
      if (col == 2) return ceilDiv(n, 6);
      return ceilDiv(n, 16);
    }
    default: return -1;
  }
}

// Places members from args.startSlot downwards until one does not fit. Without a target it walks
// the same layout but draws nothing and returns PagePrinted. `next` receives the slot the
// following page starts with, or 0 once nothing is left over; it stays untouched when no slot from
// the start on is visible, so the caller must set it beforehand.
int RenderGroupPage(PrintTarget* target, const PrinterValues& values, const SlotView& view,
                    const GroupPageArgs& args, int* next) {
  ReportPage page;
  const bool draw = target != nullptr;
  if (draw) {
    if (!page.Create(values)) return PageFailed;
  } else {
    // Measuring needs no bitmap, only the frame at the resolution Create would try first.
    page.frame = ComputePageFrame(values, StartResolution(values.dpiX));
  }
  const int q = page.frame.q;
  const int W = page.frame.width, H = page.frame.height;
  auto U = [&](int units) { return page.U(units); };
  const bool twoHead = args.groupType == 30 || args.groupType == 50;
  const bool panels = args.parameter || args.date;
  const int col = optionColumn(args.parameter, args.date);
  // Only the page that starts at slot 0 carries the group name, and its members therefore begin
  // lower down.
  const bool first = args.startSlot == 0;

  if (draw) {
    page.DrawHeader(args.title);
    if (first) {
      page.SetFontSize(60 * q / 300);
      page.DrawText((W - page.TextSize(args.groupName).width()) / 2, U(134), args.groupName);
    }
  }

  int y0;
  if (!twoHead) {
    static constexpr int firstY[4] = {356, 316, 356, 337};
    static constexpr int nextY[4] = {167, 229, 280, 167};
    y0 = first ? firstY[col] : nextY[col];
  } else if (first) {
    const int firstY[4] = {356, args.groupType == 30 ? 356 : 316, 356, 337};
    y0 = firstY[col];
  } else {
    y0 = 247;
  }
  const int gap = twoHead ? (panels ? 73 : 119) : (panels ? 50 : 96);
  const int footerZone = twoHead ? 100 : 50;

  int y = U(y0);
  const int step = twoHead ? 2 : 1;
  // Types 30 and 50 take slots in pairs, i and i + 1. The bound keeps the second of a pair below
  // 96 as well, so the last pair is 94 and 95.
  for (int i = args.startSlot; i + step - 1 < 96; i += step) {
    // A pair is shown whole or not at all: one hidden slot drops both.
    if (!view.Visible(i) || (twoHead && !view.Visible(i + 1))) continue;
    // An orientation of 180° on the first slot puts the second slot's picture on top. The number
    // beside the pair and its panel still go by i.
    bool swap = twoHead && view.Orientation(i) == QStringLiteral("180°");
    const int upper = swap ? i + 1 : i;
    const int lower = swap ? i : i + 1;
    if (i != args.startSlot) y += U(gap);
    const QSize ps = view.PictureSize(upper);
    const int left = U(350);
    // One picture pixel takes two bitmap pixels at 300 dpi and four at 600; panels below are
    // enlarged threefold in the same way. A picture 200 pixels wide is 800 wide at q = 600.
    const int pw = 2 * ps.width() * q / 300, ph = 2 * ps.height() * q / 300;
    const QRect pic(left, y, pw, ph);
    const QSize panel = panels ? view.PanelSize(i) : QSize();
    const int panelH = 3 * panel.height() * q / 300;
    // The start slot is placed without this check. A member too tall for the paper is thus still
    // put on a page of its own, and the paging cannot stall on it.
    if (i != args.startSlot) {
      // The two-head member counts the upper picture twice (the lower one has its size).
      const int bottom = twoHead ? y + 2 * ph : y + ph;
      const int used = panels ? U(30) + bottom + panelH : bottom;
      if (H - U(footerZone) < used) {
        // Leaves before any part of the member is drawn, so that it moves to the next page as a
        // whole.
        if (next) *next = i;
        break;
      }
    }
    // Cleared with each member placed, so it stays 0 if the loop runs to its end. Slot 0 can serve
    // as the end mark because no later page starts there.
    if (next) *next = 0;
    const QRect lowerPic(left, y + ph, pw, ph);
    // QRect::bottom() is the last row inside, so + 1 gives the edge just below; the frame reaches
    // U(10) past it.
    const int frameBottom = (twoHead ? lowerPic.bottom() + 1 : pic.bottom() + 1) + U(10);
    if (draw) {
      page.SetFontSize(40 * q / 300);
      // Counts from 1, by slot or by pair: slot 4 is number 5, the pair 4 and 5 is number 3.
      const int number = twoHead ? i / 2 + 1 : i + 1;
      page.DrawText(U(165), y + U(twoHead ? 68 : 16), QString::number(number));
      // The whole rectangle is filled and the pictures are painted over it, which leaves the
      // purple showing as a border. Drawn the other way round, it would cover them.
      page.FillRect(QRect(QPoint(left - U(10), y - U(10)), QPoint(left + pw + U(10) - 1, frameBottom - 1)), kPurple);
      page.painter->drawImage(pic, view.Picture(upper));
      if (twoHead) page.painter->drawImage(lowerPic, view.Picture(lower));
    }
    // Goes on from the picture's edge, not the frame's, so the gap to the next member includes the
    // border. With panels, the panel's lower edge takes its place.
    y = twoHead ? lowerPic.bottom() + 1 : pic.bottom() + 1;
    if (panels) {
      const int pl = left - U(10);
      const int pt = frameBottom + U(30);
      const QRect pr(pl, pt, 3 * panel.width() * q / 300, panelH);
      if (draw && !panel.isEmpty()) page.painter->drawImage(pr, view.PanelPicture(i));
      y = pr.bottom() + 1;
    }
  }

  if (!draw) return PagePrinted;
  page.DrawFooter(args.now, args.pageText);
  return page.Print(*target);
}

// Runs the layout without a target, page by page, and collects each page's first slot. If the
// first page holds slots 0 to 4 and the second the rest, the result is 0 and 5. args.startSlot is
// ignored, as the walk begins at 0.
std::vector<int> GroupPageStarts(const PrinterValues& values, const SlotView& view, const GroupPageArgs& args) {
  GroupPageArgs a = args;
  std::vector<int> starts;
  int start = 0;
  for (;;) {
    starts.push_back(start);
    a.startSlot = start;
    // Preset to the start, so that a walk which finds no visible slot is recognised below by next
    // == start and ends the list.
    int next = start;
    RenderGroupPage(nullptr, values, view, a, &next);
    if (next == 0 || next == start) break;
    // Starts have to rise, and 96 slots cannot fill more than 96 pages. Anything else ends the
    // walk with an empty list, which CountGroupPages reports as -1.
    if (next < start || starts.size() > 96) return {};
    start = next;
  }
  return starts;
}

int CountGroupPages(const PrinterValues& values, const SlotView& view, const GroupPageArgs& args) {
  const std::vector<int> starts = GroupPageStarts(values, view, args);
  return starts.empty() ? -1 : int(starts.size());
}

// ----------------------------------------------------------- window pages

WindowZoom SearchWindowZoom(const PageFrame& frame, int dpiX, int dpiY, int w, int h, int screenDpi) {
  // Looks for the largest zoom k / n at which the window fits the page. It starts at whole printer
  // pixels per screen pixel (600 / 96 = 6), steps down to 1, then goes on with 1/2, 1/3 and so
  // forth. For 800 x 600 on the default paper at q = 600, k = 6 needs 4848 of 4134 pixels; k = 5
  // needs 4040, which leaves L = 47 and B = 4060, and fits.
  WindowZoom z;
  const int q = frame.q;
  const int W = frame.width, H = frame.height;
  int k0 = screenDpi > 0 ? dpiX / screenDpi : 1;
  if (k0 < 1) k0 = 1;
  int k = k0, n = 1;
  // A length in window pixels, enlarged by k / n in printer pixels and brought to the bitmap's q.
  // Each division truncates in turn, so reordering the factors would shift edges by a pixel.
  auto ext = [&](int x) { return int(qint64(x) * q / std::max(1, dpiY) * k / n); };
  for (;;) {
    z.L = (W - ext(w + 8)) / 2;
    z.T = 450 * q / 300;
    z.R = ext(w + 8) + z.L;
    z.B = ext(h + 32) + z.T;
    // Tested before the fit, so reaching 1/20 always counts as a size error. It also bounds the
    // search; the rectangle of that last step is still returned.
    if (k <= 1 && n >= 20) {
      z.errorSize = true;
      break;
    }
    // The left edge must not be negative, and half the top distance has to stay free at the foot.
    if (z.L >= 0 && H - z.T / 2 >= z.B) break;
    if (k >= 2) {
      --k;
      n = 1;
    } else {
      k = 1;
      ++n;
    }
  }
  z.k = k;
  z.n = n;
  // The picture's place inside the box: 8 window pixels in from the sides and the bottom, 32 from
  // the top, all zoomed alike.
  z.picture = QRect(QPoint(z.L + ext(8), z.T + ext(32)), QPoint(z.R - ext(8) - 1, z.B - ext(8) - 1));
  return z;
}

int RenderWindowPage(PrintTarget& target, const WindowPageArgs& args, WindowZoom* zoomOut) {
  const PrinterValues v = target.Values();
  ReportPage page;
  if (!page.Create(v)) return PageFailed;
  const int q = page.frame.q;
  const int W = page.frame.width;
  const WindowZoom z = SearchWindowZoom(page.frame, v.dpiX, v.dpiY, args.picture.width(), args.picture.height());
  if (zoomOut) *zoomOut = z;
  // The box only informs: the page is then still drawn and printed at the smallest zoom.
  if (z.errorSize && args.errorSizeBox) args.errorSizeBox();
  // An empty page has no painter, so it has to leave here, before the first direct use of one. The
  // zoom has already been passed out by then.
  if (page.image.isNull()) return page.Print(target);
  page.DrawHeader(args.placeText);
  page.SetFontSize(60 * q / 300);
  page.DrawText((W - page.TextSize(args.pageTitle).width()) / 2, page.U(250), args.pageTitle);
  // Fills the whole box first; the picture then covers its inside and leaves the purple as an
  // edge, wider at the top.
  page.FillRect(QRect(QPoint(z.L, z.T), QPoint(z.R - 1, z.B - 1)), kPurple);
  page.painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!args.picture.isNull()) page.painter->drawImage(z.picture, args.picture);
  page.DrawFooter(args.now, args.pageText);
  return page.Print(target);
}

}  // namespace reports
