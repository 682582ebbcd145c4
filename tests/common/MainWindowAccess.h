/*
 * Forwards to one window in two ways. Accessors hand out a reference to a member of the window, so
 * reading or assigning through them works on the window's own state and not on a copy. The methods
 * made by the macro pass their arguments on to the window's method of the same name and give back
 * what it returns. Both go through the one pointer the struct holds, which mainWindow() fills.
 * Nothing is cached here, so what a command changes shows at the next accessor call.
 */
#pragma once
// The one way tests (and the benchmarks) reach what the main window keeps private: its pages, the
// path table and texts, its widgets, the test hooks (clock, file dialog,
// modal showing, print dialog, password query, clipboard fakes) and the
// commands a test runs directly. Menu items are found by their names
// through findChild, as any QObject child.
#include "app/main/UnitMain.h"

#include <utility>

// Stays an aggregate, since mainWindow() builds it with `return {w}`; a constructor declared here
// or a private member would end that. Copies are cheap and reach the same window. The accessors
// are const and still give writable references, because const covers the pointer and not the
// window behind it.
struct MainWindowTestAccess {
  // Not owned: nothing here deletes the window. It has to point to a living window whenever an
  // accessor or command is called, as each one dereferences it without a check. It is fixed when
  // the struct is made, so a struct kept across the making of a new window still names the old
  // one.
  TForm_Main* w;

  // Members, as references: a test may replace a hook or a page pointer.
  auto& FormColour() const { return w->FormColour; }
  auto& PageColour() const { return w->PageColour; }
  auto& PathTable() const { return w->PathTable; }
  auto& UiTexts() const { return w->UiTexts; }
  // Where the member is a raw pointer, the reference is to the pointer itself: assigning puts
  // another page in the window's place for it, but deletes neither the old page nor the new one.
  auto& FrameAuswahl() const { return w->FrameAuswahl; }
  auto& FrameBearbeiten() const { return w->FrameBearbeiten; }
  auto& FrameDrucker() const { return w->FrameDrucker; }
  auto& FrameService() const { return w->FrameService; }
  auto& FrameZaehler() const { return w->FrameZaehler; }
  auto& StartupThread() const { return w->StartupThread; }
  // A replaced hook stays in the window until it is assigned again or the window goes, because the
  // struct has no destructor that puts the former one back. A test that shares its window with
  // others has to keep the old value and restore it.
  auto& Now() const { return w->Now; }
  auto& ShowFileDialog() const { return w->ShowFileDialog; }
  auto& PasswordQuery() const { return w->PasswordQuery; }
  auto& PrintDialog() const { return w->PrintDialog; }
  // The reference outlives the struct that gave it, as it names the window's member:
  // `mainWindow().ReportClosePauseMs() = 0` writes 0 into the window although the struct is gone
  // after the statement. `auto x = ...` would take a copy instead; `auto& x` keeps the link.
  auto& ReportClosePauseMs() const { return w->ReportClosePauseMs; }
  auto& GroupClipboard() const { return w->GroupClipboard; }
  auto& ShowModal() const { return w->ShowModal; }
  // The widgets from here on are reached as members, not looked up by object name, so a renamed
  // member stops the build here rather than giving a null pointer when the test runs.
  auto& Panel_ObenTop() const { return w->Panel_ObenTop; }
  auto& Label_Gruppenname() const { return w->Label_Gruppenname; }
  auto& SpeedButton_DrucktextgruppeSpeichern() const { return w->SpeedButton_DrucktextgruppeSpeichern; }
  auto& Panel_ObenElse() const { return w->Panel_ObenElse; }
  auto& Label_ObenElse() const { return w->Label_ObenElse; }
  auto& SpeedButton_Exportieren() const { return w->SpeedButton_Exportieren; }
  auto& SpeedButton_Raster1() const { return w->SpeedButton_Raster1; }
  auto& SpeedButton_Raster2() const { return w->SpeedButton_Raster2; }
  auto& SpeedButton_Raster3() const { return w->SpeedButton_Raster3; }
  auto& SpeedButton_Fadenkreuz() const { return w->SpeedButton_Fadenkreuz; }
  auto& Panel_Mitte() const { return w->Panel_Mitte; }
  auto& Panel_LinksUnten() const { return w->Panel_LinksUnten; }
  auto& Panel_Unten1() const { return w->Panel_Unten1; }
  auto& Panel_Unten2() const { return w->Panel_Unten2; }
  auto& Label_Unten2l() const { return w->Label_Unten2l; }
  auto& Label_Unten2r() const { return w->Label_Unten2r; }
  auto& Panel_Unten3() const { return w->Panel_Unten3; }
  auto& Panel_Unten4() const { return w->Panel_Unten4; }
  auto& Label_Unten4l() const { return w->Label_Unten4l; }
  auto& Label_Unten4r() const { return w->Label_Unten4r; }
  auto& Panel_Unten5() const { return w->Panel_Unten5; }
  auto& Panel_DruckerSuchen() const { return w->Panel_DruckerSuchen; }
  auto& Label_DruckerSuchen() const { return w->Label_DruckerSuchen; }
  auto& ProgressBar_DruckerSuchen() const { return w->ProgressBar_DruckerSuchen; }
  auto& SpeedButton_Gruppen() const { return w->SpeedButton_Gruppen; }
  auto& SpeedButton_Drucker() const { return w->SpeedButton_Drucker; }
  auto& SpeedButton_Zaehler() const { return w->SpeedButton_Zaehler; }
  auto& SpeedButton_Service() const { return w->SpeedButton_Service; }
  auto& ShapeDaten() const { return w->ShapeDaten; }
  auto& ShapePrinter() const { return w->ShapePrinter; }
  auto& ShapeZaehler() const { return w->ShapeZaehler; }
  auto& ShapePC() const { return w->ShapePC; }
  auto& SpeedButton_Hilfe() const { return w->SpeedButton_Hilfe; }
  auto& SpeedButton_Kaufen() const { return w->SpeedButton_Kaufen; }
  auto& Label_SizeXCOM() const { return w->Label_SizeXCOM; }
  auto& Label_MengeXCOM() const { return w->Label_MengeXCOM; }
  auto& Timer_Datum() const { return w->Timer_Datum; }
  // The date the clock showed last; empty before its first tick.
  auto& lastDateText() const { return w->lastDateText_; }
  // Only the menus have accessors; a new menu member needs its own line here, while a new item in
  // one needs none.
  auto& PopupMenu_Algemein() const { return w->PopupMenu_Algemein; }
  auto& PopupMenu_Hilfe() const { return w->PopupMenu_Hilfe; }
  auto& PopupMenu_AuswahlGruppeLaden() const { return w->PopupMenu_AuswahlGruppeLaden; }
  auto& PopupMenu_AuswahlGruppeSpeichern() const { return w->PopupMenu_AuswahlGruppeSpeichern; }
  auto& PopupMenu_AuswahlBearbeiten() const { return w->PopupMenu_AuswahlBearbeiten; }
  auto& PopupMenu_Vorschau() const { return w->PopupMenu_Vorschau; }
  auto& PopupMenu_Lock() const { return w->PopupMenu_Lock; }
  auto& PopupMenu_AuswahlGruppeSchliessen() const { return w->PopupMenu_AuswahlGruppeSchliessen; }
  auto& PopupMenu_Leer() const { return w->PopupMenu_Leer; }

  // Commands and queries, called with the arguments the window takes.
#define MAIN_WINDOW_CALL(name) \
  template <class... A>        \
  decltype(auto) name(A&&... a) const { return w->name(std::forward<A>(a)...); }
  // Each line makes a template, so `PushRecentGroup(x)` becomes `w->PushRecentGroup(x)`, run at
  // once on the caller's thread. Forwarding keeps an lvalue an lvalue, so a reference parameter
  // can still write to the test's variable, and decltype(auto) keeps a returned reference or void
  // as it is. Arguments left out fall back on the window method's defaults, and overloads are
  // chosen by what is passed. A bare braced list cannot be deduced, so its type must be spelled
  // out. New commands go above the #undef.
  MAIN_WINDOW_CALL(RunStartupAgain)
  MAIN_WINDOW_CALL(SpeedButton_GruppenClick)
  MAIN_WINDOW_CALL(SpeedButton_DruckerClick)
  MAIN_WINDOW_CALL(SpeedButton_ZaehlerClick)
  MAIN_WINDOW_CALL(SpeedButton_ServiceClick)
  MAIN_WINDOW_CALL(FormKeyDown)
  MAIN_WINDOW_CALL(Timer_DatumTimer)
  MAIN_WINDOW_CALL(FormClose)
  MAIN_WINDOW_CALL(Label_LinksObenClick)
  MAIN_WINDOW_CALL(Panel_Unten1MouseDown)
  MAIN_WINDOW_CALL(Panel_Unten3MouseDown)
  MAIN_WINDOW_CALL(Label_Unten4lMouseDown)
  MAIN_WINDOW_CALL(Label_Unten4rMouseDown)
  MAIN_WINDOW_CALL(Panel_LinksUntenMouseDown)
  MAIN_WINDOW_CALL(CloseGroup)
  MAIN_WINDOW_CALL(NewGroup)
  MAIN_WINDOW_CALL(OpenGroupFile)
  MAIN_WINDOW_CALL(PrintGroupReport)
  MAIN_WINDOW_CALL(SaveGroupFile)
  MAIN_WINDOW_CALL(DrucktextgruppeLadenNeuClick)
  MAIN_WINDOW_CALL(DrucktextgruppeLadenLadenClick)
  MAIN_WINDOW_CALL(DrucktextgruppeSpeichernSpeichernClick)
  MAIN_WINDOW_CALL(DrucktextgruppeSpeichernSpeichernUnterClick)
  MAIN_WINDOW_CALL(SpeedButton_DrucktextgruppeSpeichernClick)
  MAIN_WINDOW_CALL(DrucktextgruppeSchliessenJaClick)
  MAIN_WINDOW_CALL(DrucktextgruppeSchliessenNeinClick)
  MAIN_WINDOW_CALL(Lock_EntfernenClick)
  MAIN_WINDOW_CALL(LoadRecentGroups)
  MAIN_WINDOW_CALL(PushRecentGroup)
  MAIN_WINDOW_CALL(RemoveRecentGroup)
  MAIN_WINDOW_CALL(ClearRecentGroups)
  MAIN_WINDOW_CALL(CountRecentGroups)
  MAIN_WINDOW_CALL(OeffnenLastClick)
  MAIN_WINDOW_CALL(OeffnenLoeschenClick)
  MAIN_WINDOW_CALL(KonvertierenClick)
  MAIN_WINDOW_CALL(Lock_OnClick)
  MAIN_WINDOW_CALL(Lock_OffClick)
  MAIN_WINDOW_CALL(MenuItem_AnsichtTyp2Click)
  MAIN_WINDOW_CALL(ZoomClick)
  MAIN_WINDOW_CALL(PrintScreenClick)
  MAIN_WINDOW_CALL(PrintRapportClick)
  MAIN_WINDOW_CALL(PrintPrinterSettingsReport)
  MAIN_WINDOW_CALL(PrintPcPagesReport)
  MAIN_WINDOW_CALL(FormatPageText)
  MAIN_WINDOW_CALL(GetReportTitle)
  MAIN_WINDOW_CALL(PrintFormPage)
  MAIN_WINDOW_CALL(SnapshotPageTitle)
  MAIN_WINDOW_CALL(SnapshotPlaceText)
  MAIN_WINDOW_CALL(PopupMenu_Hilfe_HilfeClick)
  MAIN_WINDOW_CALL(BearbeitenHinzufgenDrucktextClick)
  MAIN_WINDOW_CALL(BearbeitenEntfernenClick)
  MAIN_WINDOW_CALL(BearbeitenKopierenClick)
  MAIN_WINDOW_CALL(BearbeitenAusschneidenClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenAlleParameterClick)
  MAIN_WINDOW_CALL(BearbeitenBearbeitenClick)
  MAIN_WINDOW_CALL(BearbeitenLeerenClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenObjekteClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenObjekteK3Click)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenParameterClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenParameterXClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenParameterXWartenClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenParameterYClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenAlleClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenAlleObjekteClick)
  MAIN_WINDOW_CALL(BearbeitenEinfuegenAlleParameterYClick)
  MAIN_WINDOW_CALL(SetPasteItemsEnabled)
  MAIN_WINDOW_CALL(LayoutParameterTab)
  MAIN_WINDOW_CALL(MenuItem_AnsichtParameterClick)
  MAIN_WINDOW_CALL(MenuItem_AnsichtDatumClick)
  MAIN_WINDOW_CALL(MenuItem_Zoom400Click)
  MAIN_WINDOW_CALL(MenuItem_Zoom25Click)
  MAIN_WINDOW_CALL(SpeedButton_ExportierenClick)
  MAIN_WINDOW_CALL(PopupMenu_Hilfe_SupportClick)
  MAIN_WINDOW_CALL(PopupMenu_Hilfe_EmailClick)
  MAIN_WINDOW_CALL(SpeedButton_KaufenClick)
  MAIN_WINDOW_CALL(MakerPageQuery)
  MAIN_WINDOW_CALL(ZoomItems)
#undef MAIN_WINDOW_CALL
};

// The window to reach: the one that exists now unless another is given.
inline MainWindowTestAccess mainWindow(TForm_Main* w = Form_Main) { return {w}; }
