/*
 * Connects language lines with the font chooser and with the text, date and bitmap frames of the
 * editor page. The frames are found by their class below the registered page, the font chooser
 * through its global pointer, in both cases when a setter runs. Two kinds of target occur:
 * controls, which go through language::caption or language::items, and strings kept in a frame,
 * which are assigned directly. A frame or window that is absent leaves its lines without effect.
 */
#include "app/language/TargetsElementFrames.h"

#include "app/editors/UnitBearbeitenBild.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/editors/UnitBearbeitenText.h"
#include "app/editors/UnitFont.h"
#include "app/editors/Unitbearbeiten.h"
#include "app/language/TargetsPages.h"
#include "language/LanguageTargets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

using language::Finder;
using language::LineSetter;

// The frame of a class on the main window's editor page, looked up when the
// line is applied.
template <typename Frame>
Frame* frame() {
  // findChild without a name returns a child whose class is Frame, at any depth. It therefore
  // relies on the page holding one frame of each class; with two of the same class only one would
  // get the texts.
  TFrame_Bearbeiten* editor = languagepages::Editor();
  return editor ? editor->findChild<Frame*>() : nullptr;
}

// Frame cannot be deduced inside the lambda's lookup as a choice of the caller, so it is named at
// the call, as in in<T>(...), while Member follows from the argument.
template <typename Frame, typename Member>
Finder in(Member member) {
  return [member]() -> QObject* {
    Frame* f = frame<Frame>();
    return f ? f->*member : nullptr;
  };
}

template <typename Member>
Finder font(Member member) {
  // The font chooser is a window of its own, so it is not searched for below the editor page.
  return [member]() -> QObject* { return Form_Font ? Form_Font->*member : nullptr; };
}

template <typename Frame, typename Member>
LineSetter text(Member member) {
  // For strings of a frame. The assignment changes what the frame uses from then on, not a text
  // already on screen.
  return [member](const QString& t) {
    if (Frame* f = frame<Frame>()) f->*member = t;
  };
}

template <typename Frame>
LineSetter fontText(int entry) {
  return [entry](const QString& t) {
    // The list is not extended here: an entry beyond its present size is dropped. With four
    // entries in FontTexts, for example, entries 0 to 3 are set and 4 and 5 are ignored. The frame
    // must therefore fill the list before the lines are applied.
    if (Frame* f = frame<Frame>(); f && entry < f->FontTexts.size()) f->FontTexts[entry] = t;
  };
}

}  // namespace

// Line numbers count from 1 in each section and are tied to the language file, so their order here
// is free but their values are not.
void AddElementFrameTargets(language::SectionTable& table) {
  using language::caption;
  auto at = [&table](const char* section, int line, LineSetter set) {
    table.target(QString::fromLatin1(section), line, std::move(set));
  };

  // ---- font chooser
  at("[Bearbeiten_Schriftauswahl]", 1, caption([]() -> QObject* { return Form_Font; }));
  at("[Bearbeiten_Schriftauswahl]", 2, caption(font(&TForm_Font::CheckBox_BesteBreite)));
  // WidthText is a string of the window and not a control, so it is assigned directly.
  at("[Bearbeiten_Schriftauswahl]", 3, [](const QString& t) {
    if (Form_Font) Form_Font->WidthText = t;
  });
  at("[Bearbeiten_Schriftauswahl]", 4, caption(font(&TForm_Font::CheckBox_Bolt)));
  at("[Bearbeiten_Schriftauswahl]", 5, caption(font(&TForm_Font::CheckBox_Italic)));
  at("[Bearbeiten_Schriftauswahl]", 6, caption(font(&TForm_Font::CheckBox_Underline)));
  at("[Bearbeiten_Schriftauswahl]", 7, caption(font(&TForm_Font::CheckBox_StrikeOut)));
  at("[Bearbeiten_Schriftauswahl]", 8, caption(font(&TForm_Font::Label_Vorschau)));
  at("[Bearbeiten_Schriftauswahl]", 9, caption(font(&TForm_Font::BitBtn_OK)));
  at("[Bearbeiten_Schriftauswahl]", 10, caption(font(&TForm_Font::BitBtn_Cancel)));

  // ---- text element frame
  using T = TFrame_BearbeitenText;
  at("[Bearbeiten_Text]", 1, caption(in<T>(&T::GroupBox_Text)));
  at("[Bearbeiten_Text]", 2, caption(in<T>(&T::Label_Eingabe)));
  at("[Bearbeiten_Text]", 3, caption(in<T>(&T::Label_FastEdit)));
  at("[Bearbeiten_Text]", 4, caption(in<T>(&T::SpeedButton_Schriftart)));
  at("[Bearbeiten_Text]", 5, caption(in<T>(&T::Label_Hoehe)));
  at("[Bearbeiten_Text]", 6, caption(in<T>(&T::Label_Breite)));
  at("[Bearbeiten_Text]", 7, caption(in<T>(&T::Label_TextWinkel)));
  at("[Bearbeiten_Text]", 8, caption(in<T>(&T::CheckBox_Proportional)));
  for (int k = 0; k < 6; ++k) at("[Bearbeiten_Text]", 9 + k, fontText<T>(k));

  // ---- date element frame
  using D = TFrame_BearbeitenDatum;
  at("[Bearbeiten_Datum]", 1, caption(in<D>(&D::GroupBox_Datum)));
  at("[Bearbeiten_Datum]", 2, text<D>(&D::DateObjectsTitle));
  at("[Bearbeiten_Datum]", 3, caption(in<D>(&D::Label_Format)));
  at("[Bearbeiten_Datum]", 4, caption(in<D>(&D::Label_Wechsel)));
  for (int k = 0; k < 5; ++k) at("[Bearbeiten_Datum]", 5 + k, language::items({in<D>(&D::ComboBox_Wechsel)}, k == 0));
  at("[Bearbeiten_Datum]", 10, caption(in<D>(&D::Label_Basisdatum)));
  at("[Bearbeiten_Datum]", 11, caption(in<D>(&D::Label_Offset)));
  at("[Bearbeiten_Datum]", 12, caption(in<D>(&D::SpeedButton_Schriftart)));
  at("[Bearbeiten_Datum]", 13, caption(in<D>(&D::Label_Hoehe)));
  at("[Bearbeiten_Datum]", 14, caption(in<D>(&D::Label_Breite)));
  at("[Bearbeiten_Datum]", 15, caption(in<D>(&D::Label_DatumWinkel)));
  at("[Bearbeiten_Datum]", 16, caption(in<D>(&D::CheckBox_Proportional)));
  for (int k = 0; k < 6; ++k) at("[Bearbeiten_Datum]", 17 + k, fontText<D>(k));
  at("[Bearbeiten_Datum]", 23, text<D>(&D::ElementTitle));
  at("[Bearbeiten_Datum]", 24, text<D>(&D::FormatMissingText));
  at("[Bearbeiten_Datum]", 25, text<D>(&D::DateTitle));

  // ---- bitmap element frame (line 3 is a window text of the main window)
  using B = TFrame_BearbeitenBild;
  at("[Bearbeiten_Bild]", 1, caption(in<B>(&B::GroupBox_Grafik)));
  at("[Bearbeiten_Bild]", 2, caption(in<B>(&B::SpeedButton_Paint)));
  at("[Bearbeiten_Bild]", 4, caption(in<B>(&B::SpeedButton_Laden)));
  at("[Bearbeiten_Bild]", 5, caption(in<B>(&B::Label_Hoehe)));
  at("[Bearbeiten_Bild]", 6, caption(in<B>(&B::Label_Breite)));
  at("[Bearbeiten_Bild]", 7, caption(in<B>(&B::Label_GrafikWinkel)));
  at("[Bearbeiten_Bild]", 8, caption(in<B>(&B::CheckBox_Proportional)));
}
