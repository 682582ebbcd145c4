#pragma once
// One print text: up to 30 elements (texts, numbered texts, dates, bitmaps,
// EAN barcodes) on a canvas 1800 dots wide and 104 (one colour) or 100 (three
// colours) dots high, with its print parameters, ident words and display
// texts. It is a plain model over QImage so that worker threads (the printer
// download) can create and render instances of their own; the designer widget
// shows and edits one.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "model/DateEngine.h"

class QByteArray;
namespace drucktext {
class FileScanner;
}

// A colour as print texts store it: 0x00BBGGRR.
using TColor = std::uint32_t;

namespace drucktext {
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clYellow = 0x0000FFFF;  // marks an element whose font is missing; never prints
inline constexpr TColor clSilver = 0x00C0C0C0;
inline constexpr TColor clGray = 0x00808080;
inline constexpr TColor clInfoBk = 0x00E1FFFF;
inline constexpr TColor clBtnFace = 0x00C8D0D4;
inline constexpr int CanvasWidth = 1800;

QRgb ToRgb(TColor c);
TColor FromRgb(QRgb rgb);
inline QColor ToQColor(TColor c) { return QColor::fromRgb(ToRgb(c)); }

// Size and start point of a text drawn rotated by escapement (tenths of a
// degree, counter-clockwise) whose upright extent is w x h.
struct TextLayout {
  int W = 0, H = 0, X = 0, Y = 0;
  bool operator==(const TextLayout&) const = default;
};
TextLayout ComputeTextLayout(int w, int h, int escapement);

// Sets every pixel that is neither background nor ink to the nearer of the two.
void SettleTwoColours(QImage& img, QRgb background, QRgb ink);

// Every pixel that is not exactly white becomes black; white stays white.
void ReduceToMonochrome(QImage& picture);

// A picture size cut to the element limit. The editor never makes a larger
// element; an element read from a file whose text renders larger here (other
// fonts) is cut, so that it is never written larger than it can be read.
QSize ClipToElementLimit(int width, int height);

// One millimetre label of the designer's ruler.
struct RulerLabel {
  QString Text;
  int X = 0, Y = 0, Size = 0;
  bool operator==(const RulerLabel&) const = default;
};
QList<RulerLabel> RulerLabels(int printWidth);

// The standard mouse cursors the designer shows; the view maps them to the
// platform's shapes.
enum TCursor { crDefault, crHandPoint, crCross, crSizeAll, crHelp, crNo };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
}  // namespace drucktext

// The logical font of an element.
struct TElementFont {
  QString Name = QStringLiteral("Arial");
  int Size = 8;  // points
  std::uint8_t Charset = 1;
  TColor Color = drucktext::clBlack;
  std::int8_t Pitch = 0;  // 0 default, 1 variable, 2 fixed
  std::uint8_t Style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
  int Width = 0;          // average character width in pixels, 0 = the font's own
  int Escapement = 0;     // tenths of a degree
  int Orientation = 0;
  std::uint8_t Quality = 3;  // 3: no anti-aliasing
  bool operator==(const TElementFont&) const = default;

  // The font at 96-DPI pixel size, without anti-aliasing, upright.
  QFont ToQFont() const;
};

// An image control without a widget: bounds, a picture and a font.
struct TImage {
  QString Name;
  int Tag = 0;
  int Left = 0, Top = 0, Width = 10, Height = 10;
  bool Visible = true;
  bool Transparent = false;
  TColor TransparentColor = drucktext::clWhite;
  QString Hint;
  QImage Picture;
  TElementFont Font;
  bool Enabled = true;  // takes clicks; a disabled image lets them fall through
  drucktext::TCursor Cursor = drucktext::crDefault;
  // Resizes the picture; the new picture is white.
  void SetPictureSize(int w, int h);
};

struct TPanel {
  QString Name;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  QString Caption;
  TColor Color = drucktext::clBtnFace;
  bool Visible = true;
  drucktext::TCursor Cursor = drucktext::crDefault;
};

struct TShape {
  QString Name;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  TColor BrushColor = drucktext::clWhite;
  TColor PenColor = drucktext::clBlack;
  bool Visible = true;
  bool Enabled = true;
  drucktext::TCursor Cursor = drucktext::crDefault;
};

// The parsed barcode parameter string: twelve fields, in this order.
struct struct_BARCODE_PARAMETER {
  enum Index {
    Type, Orientation, BarHeight, Module, Ratio, CheckDigit, Digits, DisplayText,
    TextAlignment, TextPosition, TextVSpacing, TextHSpacing, Count
  };
  QString Fields[Count];
};

class TFrame_Drucktext;

// What the element editor lends the designer frame it shows: texts it owns
// (a language file may replace them) and the barcode window's reset, which
// stores the default barcode into the frame's selected element.
struct TDesignerEditorLink {
  QString NewTextDefault = QStringLiteral("[Text Objekt]");
  QString DateLimitMessage = QStringLiteral("Maximal 4 Datums-Objekte möglich.");
  std::function<void(TFrame_Drucktext&)> InitBarcodeDefaults;
};

class TFrame_Drucktext {
 public:
  // Element kinds: Tag modulo 100. Tag / 100 is the number of a numbered kind.
  enum ElementKind : int {
    KindText = 10, KindNumberedText = 11, KindDate = 20, KindNumberedDate = 21,
    KindBitmap = 30, KindBarcode = 40
  };
  static constexpr int MaxElements = 30;

  explicit TFrame_Drucktext(void* owner = nullptr);
  TFrame_Drucktext(const TFrame_Drucktext&) = delete;
  TFrame_Drucktext& operator=(const TFrame_Drucktext&) = delete;

  // --- Whole print text --------------------------------------------------
  void ClearPrintText();
  void ClearElements();
  void CopyTo(TFrame_Drucktext* target);
  QString GetFilePath() const { return FilePath; }
  void SetFilePath(const QString& path);
  int GetFileVersion() const { return FileVersion; }
  void SetCurrentFileVersion() { FileVersion = 17; }
  void SetPrintHeight(int width, int height, std::uint8_t colourMode);
  int GetDateOffset() const { return DateOffset; }
  void SetDateOffset(int days);
  std::uint8_t GetDateOffsetFlag() const { return FastEdit; }
  void SetDateOffsetFlag(std::uint8_t flag) { FastEdit = flag; }
  int GetDateUsageFlag1() const { return DateUsageFlag1; }
  int GetDateUsageFlag2() const { return DateUsageFlag2; }
  void SetPrintParameters(int leadIn, int printLength, int spacing, int leadOut, int printCount,
                          std::uint8_t orientation, int waitLeft, int waitRight, int leadIn2,
                          int printLength2, int spacing2, int leadOut2, int printCount2);
  void SetParametersY(int leadInY, int spacingY, int leadOutY, int printCountY);
  void Update();
  // Kept for the worker threads' pixel work; pictures are QImages, which need no lock.
  void LockCanvases() {}
  void UnlockCanvases() {}
  // Word 0 of the ident words from the print parameters.
  void UpdateParameterChecksum();

  // --- Designer interaction -------------------------------------------------
  std::int8_t GetMode() const { return Mode; }
  void SetMode(int mode);
  void SetInsertKind(std::uint8_t kind) { InsertKind = kind; }
  void ApplyModeCursors();
  void PickUpSelected(int dx, int dy);
  void ShowCover() { Image_Abdeckung.Visible = true; }
  void HideCover() { Image_Abdeckung.Visible = false; }
  int AlignElement(int horizontal, int vertical);
  int MoveElementBy(int dx, int dy);
  // Mouse handlers; positions are in the receiving control's coordinates.
  void Panel_HintergrundMouseDown(drucktext::TMouseButton button, int x, int y);
  void _ObjektXXMouseDown(TImage* sender, drucktext::TMouseButton button, int x, int y);
  void Image_AbdeckungMouseMove(int x, int y);
  void Image_AbdeckungMouseDown(drucktext::TMouseButton button, int x, int y);
  // The editor this frame is the designer of; none: the editor's default texts.
  TDesignerEditorLink* EditorLink = nullptr;

  // --- Rendering and the designer canvas -----------------------------------
  // The picture size a text element with this font and text gets.
  static QSize TextElementSize(const TElementFont& font, const QString& text);
  // The picture size a date element with this font and parameters gets today.
  QSize DateElementSize(const TElementFont& font, const struct_DATUM_PARAMETER& parameter) const;
  int RenderTextElement();
  // White, or yellow (counted) when the element's font is missing.
  TColor ElementBackground(const TElementFont& font);
  void RenderToImage(TImage& image, int rotated);
  void RenderStaticImage(TImage& image, int rotated);
  QImage RenderToImage(int rotated);  // the picture of RenderToImage
  // RenderToImage without its update, for a print text whose update has just
  // run (right after a load) and whose elements are therefore current.
  void ComposeImage(TImage& image, int rotated);
  QImage ComposeImage(int rotated);
  void ComposeElement(TImage& target, const TImage& element, int rotated) const;
  void SetRaster(int gridX, int gridY, int rasterX, int rasterY);
  void SetCrosshairVisible(std::uint8_t x, std::uint8_t y);
  void SetCrosshairColors(TColor colourX, TColor colourY);
  void SetMargins(int top, int bottom, int right);
  void SetColors(TColor frameColour, TColor backgroundColour);
  void ShowCrosshair();
  void HideCrosshair();
  // Draws the canvas pictures (dot raster, guides and rulers, cover and
  // protection) if an update has changed them since; a view calls it before
  // it paints them. Updates keep only the layout current.
  void PrepareCanvas();

  // --- Copying between frames ---------------------------------------------
  void CopyElementsTo(TFrame_Drucktext* target);
  static void CopyElement(TImage* targetImage, QString* targetParameter, const QString* sourceParameter,
                          const TImage* sourceImage);
  void CopyDateOffsetTo(TFrame_Drucktext* target);
  void CopyParametersTo(TFrame_Drucktext* target);
  void CopyParametersXTo(TFrame_Drucktext* target);
  void CopyWaitPositionsTo(TFrame_Drucktext* target);
  void CopyParametersYTo(TFrame_Drucktext* target);

  // --- Lookup and numbering -----------------------------------------------
  TImage* GetElementImage(int n);
  QString* GetElementParameter(int n);
  int GetElementNumber(int kind, int n);
  int GetMaxElementNumber(int kind);
  void SwapElementNumbers(int kind, int a, int b);
  void RemoveElementNumber(int kind, int number);
  int SelectElementOfKind(int kind, int n);

  // --- Selection ------------------------------------------------------------
  void Deselect();
  void DeleteSelectedElement();
  // A copy of the selected element's picture without the selection mark;
  // a null image when nothing is selected.
  QImage SelectedPictureWithoutMark() const;

  // --- Setting the selected element -----------------------------------------
  // Each gives false, and changes nothing, when the element's picture would
  // grow beyond the element limit (drucktext::ElementPictureFits) or when no
  // element is selected.
  bool SetTextElement(const QString& text, int escapement, int charWidth, int size);
  bool SetNumberedTextElement(const QString& text, int escapement, int charWidth, int size, int number);
  bool SetNumberedText(const QString& text);
  bool SetDateElement(int charWidth, int size, struct_DATUM_PARAMETER parameter);
  bool SetElementFont(const TElementFont& font);
  bool SetBitmapElement(const QImage& picture, int escapement);
  bool SetBitmapElementSized(const QImage& picture, int width, int height, int escapement);
  bool SetBarcodeElement(const QImage& picture, int escapement, const QString& type, const QString& orientation,
                         const QString& barHeight, const QString& module, const QString& ratio,
                         const QString& checkDigit, const QString& digits, const QString& displayText,
                         const QString& textAlignment, const QString& textPosition,
                         const QString& textVSpacing, const QString& textHSpacing);

  // --- Reading the selected element -----------------------------------------
  QString GetDateText();
  int GetDateParameter(struct_DATUM_PARAMETER& record);
  int GetBarcodeParameter(struct_BARCODE_PARAMETER& strings);
  int GetElementEscapement(int& out);
  int GetElementCharWidth(int& out);

  // --- Dates ----------------------------------------------------------------
  int RenderDateElement(QString* text = nullptr);
  static int ParseDateParameter(const QString& parameter, struct_DATUM_PARAMETER& record);
  static void BuildDateCharacterSet(QString& result, const struct_DATUM_PARAMETER& parameter);
  static int AddDateCharacter(QString& list, QChar character);

  // --- Print-text file ------------------------------------------------------
  // `error`, when given, gets the system error of a write that failed (0
  // when there is none, e.g. for an empty path).
  int SaveToFile(const QString& path, int* error = nullptr);
  int LoadFromFile(const QString& path);
  int SaveZipped(const QString& archivePath);
  int WritePrintTextFile(const QString& path, int* error = nullptr);
  // The file's bytes as a write would store them.
  QByteArray PrintTextBytes();
  int ReadPrintTextFile(const QString& path);
  void WriteVersionBlock(QByteArray& out);
  void WriteIdentBlock(QByteArray& out);
  void WriteHeightBlock(QByteArray& out);
  void WriteDateBlock(QByteArray& out);
  void WriteParameterBlock(QByteArray& out);
  void WriteElementRecord(QByteArray& out, TImage* image, QString* parameter);
  int ReadVersionBlock(drucktext::FileScanner& in);
  int ReadIdentBlock(drucktext::FileScanner& in);
  int ReadHeightBlock(drucktext::FileScanner& in);
  int ReadDateBlock(drucktext::FileScanner& in);
  int ReadParameterBlock(drucktext::FileScanner& in);
  int ReadElementRecord(drucktext::FileScanner& in, TImage* image, QString* parameter);

  // --- Ident words ------------------------------------------------------------
  int UpdatePixelChecksum();
  int UpdateChecksums();
  int ComputeDateIdentPair(TImage* image, QString* parameter, std::uint32_t& wordA, std::uint32_t& wordB);

  // --- Printer download files ---------------------------------------------------
  int WriteIdentFile(const QString& path);
  int WriteParameterFileX(const QString& path);
  int WriteParameterFileY(const QString& path);
  // Removes the four files, then writes one per date element, element k to
  // path k: the number written, or -1 when a file could not be removed or
  // written (none of the four is left then).
  int WriteDateElementFiles(const std::array<QString, 4>& paths);
  int WriteDateParameterFile(TImage* image, QString* parameter, const QString& path);
  int WriteElementBitmapFiles(const std::array<QString, 4>& stripPaths, const std::array<QString, 4>& packedPaths);
  int WriteDateRasterFile(TImage* image, QString* parameter, const QString& path);
  int WritePrintImageFiles(const QString& rasterPath, const QString& packedPath);
  int WritePrintImageFilesStatic(const QString& rasterPath, const QString& packedPath);

  // --- Data -----------------------------------------------------------------
  // Print parameters, tenths of a millimetre except counts and orientation.
  std::int32_t LeadIn = 0, PrintLength = 400, Spacing = 0, LeadOut = 0, PrintCount = 1;
  std::int8_t Orientation = 0;
  std::int32_t WaitLeft = 0, WaitRight = 0;
  std::int32_t LeadIn2 = 0, PrintLength2 = 400, Spacing2 = 0, LeadOut2 = 0, PrintCount2 = 1;
  std::int32_t LeadInY = 0, SpacingY = 0, LeadOutY = 0, PrintCountY = 1;

  int FileVersion = 17;
  int DateUsageFlag1 = 0;
  int DateUsageFlag2 = 0;
  QString ElementParameters[MaxElements];  // element n is index n - 1
  std::int8_t Mode = 10;
  int GrabOffsetX = 0, GrabOffsetY = 0;
  int GridX = 1, GridY = 1;
  int RasterX = 1, RasterY = 1;
  int MarginTop = 4, MarginBottom = 4, MarginRight = 4;
  TColor CrosshairColourX = drucktext::clGray, CrosshairColourY = drucktext::clGray;
  std::uint8_t CrosshairX = 0, CrosshairY = 0;
  TColor GuideColour = drucktext::clSilver;
  std::uint8_t FastEdit = 0;
  int DateOffset = 0;
  std::uint8_t InsertKind = 10;
  QString FilePath;
  TImage* SelectedImage = nullptr;
  QString* SelectedParameter = nullptr;
  int TextCount = 0, DateCount = 0, BitmapCount = 0, BarcodeCount = 0;
  int MissingFontCount = 0;
  int PrintHeight = 104;
  std::uint8_t ColourMode = 1;
  std::uint32_t IdentWords[10] = {};
  QString DisplayTexts[32];

  // Components, bottom to top.
  int Width = 558, Height = 112;  // the frame itself
  TColor Color = drucktext::clBtnFace;
  TPanel Panel_Nummer, Panel_Rahmen, Panel_Hintergrund;
  TShape Shape_DruckbereichOff, Shape_FadenkreuzX, Shape_FadenkreuzY;
  TImage Image_Raster;
  TImage Image_Objekt[MaxElements];  // Image_Objekt01 .. Image_Objekt30
  TImage Image_Abdeckung, Image_Schutz;

  int PrintWidth() const { return PrintLength * 12 / 10; }

 private:
  void RedrawElement(int n);
  void DrawCanvas();
  void FillDisplayTexts();
  void DrawMark();
  void SelectSlot(int n);
  void FreeSlot(int n);
  void ApplyCharWidth(TElementFont& font, int charWidth) const;
  void RenderDateTexts(const struct_DATUM_PARAMETER& p, const QDate& today, int index);
  // ClearPrintText and ClearElements; update false leaves out the update,
  // for a reader that updates once it has read the whole file.
  void clearPrintText(bool update);
  void clearElements(bool update);
  bool markDrawn_ = false;   // the selected element's picture carries the mark
  bool canvasStale_ = true;  // the canvas pictures do not show the last update yet
  bool inUpdate_ = false;
};
