#pragma once
// The info window: the program's version and release, this installation's
// identifier and the maker's contact data, with the way on to the mail form,
// the web site and the shop.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWidget;

enum class InfoLanguage { German, English, French };

class TFormInfo : public QDialog {
  Q_OBJECT
 public:
  TFormInfo();

  // The window's language by the caption of the service page's language
  // label (anything unknown is German).
  static InfoLanguage LanguageOf(const QString& caption);
  // The info text and button captions in a language.
  void FillTexts(InfoLanguage language);

  void FormShow();
  void SpeedButtonEmailClick();
  void SpeedButtonInternetClick();
  void SpeedButtonShopClick();
  void SpeedButtonAbbrechenClick();

  // The caption of the service page's language label and this
  // installation's identifier, as the main window hands them over.
  std::function<QString()> LanguageCaption;
  std::function<std::uint32_t()> PcIdentity;

  QWidget* PanelMain = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QWidget* PanelUnten = nullptr;
  QToolButton* SpeedButtonEmail = nullptr;
  QToolButton* SpeedButtonInternet = nullptr;
  QToolButton* SpeedButtonShop = nullptr;
  QToolButton* SpeedButtonAbbrechen = nullptr;

 signals:
  // The maker's mail form or shop page is to open.
  void mailPageWanted();
  void shopPageWanted();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString languageCaption() const;
};

extern TFormInfo* FormInfo;
