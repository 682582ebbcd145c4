/*
 * Builds the info dialog in code and fills it with version data, two contact blocks and button
 * captions in one of three languages. The texts come from constant tables indexed by language,
 * while the web addresses are read from the settings. Each time the dialog is shown, it is placed
 * over the main window and its texts are written again, so a changed language caption takes effect
 * then. The mail and shop buttons only emit signals and close the dialog; the Internet button
 * opens a site itself.
 */
#include "app/online/UnitInfo.h"

#include "app/main/MainServices.h"
#include "app/main/UnitMessage.h"
#include "online/UpdateCheck.h"
#include "platform/DesktopOpen.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/WindowHelpers.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

struct Contact {
  const char* company;
  const char* street;
  const char* town;
  const char* country[3];  // German, English, French
  const char* phone;
  const char* fax;
  const char* mail;
  // Points to the settings key, not to an address, so the site is looked up whenever the text is
  // filled and a changed setting shows up without touching this table.
  const QString* siteKey;
};

// FillTexts prints the entries in this order. The strings with umlauts must be decoded as UTF-8.
const Contact kContacts[2] = {
    {"Redad AG", "Industriestrasse 50", "8000 Zürich", {"Schweiz", "Switzerland", "Suisse"}, "+41 44 000 50 50",
     "+41 44 000 50 51", "info@redad.example", &platform::SettingKey::InfoSiteMain},
    {"Redad Print GmbH", "Eierweg 7", "10115 Berlin", {"Deutschland", "Germany", "Allemagne"}, "+49 30 000 50 50",
     "+49 30 000 50 51", "info@redad-print.example", &platform::SettingKey::InfoSiteSecond},
};

struct Labels {
  const char* phone;
  const char* fax;
  const char* mail;
  const char* web;
  // The order is fixed by FillTexts: mail, Internet, shop, cancel.
  const char* buttons[4];
};

// Indexed by the numeric value of InfoLanguage, so the rows must stay in the order German,
// English, French, as must the country names in Contact. A new language needs an entry in all of
// these places.
const Labels kLabels[3] = {
    {"Telefon:", "Fax:", "E-Mail:", "Internet:", {"E-Mail", "Internet", "Shop", "Abbrechen"}},
    {"Phone:", "Fax:", "E-mail:", "Web:", {"E-mail", "Internet", "Shop", "Cancel"}},
    {"Téléphone:", "Fax:", "E-mail:", "Internet:", {"E-mail", "Internet", "Shop", "Annuler"}},
};

// Returns the button, not the panel around it; the constructor reaches the panel through
// parentWidget() when it fills the bottom row. Both have the same fixed size, so the button covers
// its panel completely.
QToolButton* bottomButton(QWidget* parent, const char* panel, const char* name) {
  auto* p = new QWidget(parent);
  p->setObjectName(QString::fromLatin1(panel));
  p->setFixedSize(88, 48);
  auto* b = new QToolButton(p);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  b->setGeometry(0, 0, 88, 48);
  return b;
}

}  // namespace

TFormInfo::TFormInfo() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("FormInfo"));
  setWindowTitle(QStringLiteral(" Info"));
  QFont f(QStringLiteral("Verdana"));
  setFont(f);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The dialog keeps to the size its content asks for and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  PanelMain = new QWidget(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  auto* mainLayout = new QVBoxLayout(PanelMain);
  Memo = new QPlainTextEdit(PanelMain);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setFrameStyle(QFrame::NoFrame);
  Memo->setFocusPolicy(Qt::NoFocus);
  QFont mono(QStringLiteral("Courier New"));
  // If Courier New is not installed, the hint asks for another typewriter font; the columns that
  // FillTexts pads with spaces line up only in a fixed-width font.
  mono.setStyleHint(QFont::TypeWriter);
  Memo->setFont(mono);
  Memo->setMinimumSize(520, 340);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The text stays black while its panel is disabled.
  {
    QPalette p = Memo->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    Memo->setPalette(p);
  }
  mainLayout->addWidget(Memo);
  // Disabled: the text can be neither focused nor edited.
  PanelMain->setEnabled(false);
  layout->addWidget(PanelMain);

  PanelUnten = new QWidget(this);
  PanelUnten->setObjectName(QStringLiteral("PanelUnten"));
  PanelUnten->setAutoFillBackground(true);
  auto* bottom = new QHBoxLayout(PanelUnten);
  SpeedButtonEmail = bottomButton(PanelUnten, "PanelEmail", "SpeedButtonEmail");
  SpeedButtonInternet = bottomButton(PanelUnten, "PanelInternet", "SpeedButtonInternet");
  SpeedButtonShop = bottomButton(PanelUnten, "PanelShop", "SpeedButtonShop");
  SpeedButtonAbbrechen = bottomButton(PanelUnten, "PanelAbbrechen", "SpeedButtonAbbrechen");
  bottom->addWidget(SpeedButtonEmail->parentWidget());
  bottom->addWidget(SpeedButtonInternet->parentWidget());
  bottom->addWidget(SpeedButtonShop->parentWidget());
  bottom->addStretch(1);
  bottom->addWidget(SpeedButtonAbbrechen->parentWidget());
  layout->addWidget(PanelUnten);
  connect(SpeedButtonEmail, &QToolButton::clicked, this, [this] { SpeedButtonEmailClick(); });
  connect(SpeedButtonInternet, &QToolButton::clicked, this, [this] { SpeedButtonInternetClick(); });
  connect(SpeedButtonShop, &QToolButton::clicked, this, [this] { SpeedButtonShopClick(); });
  connect(SpeedButtonAbbrechen, &QToolButton::clicked, this, [this] { SpeedButtonAbbrechenClick(); });
  mainwindow::installDialogKeys(this);
  // LanguageCaption and PcIdentity cannot be set yet, so this first fill uses German and an
  // identifier of zero. FormShow fills the texts again with the real values.
  FillTexts(InfoLanguage::German);
}

// Compares only the start of the trimmed caption, with case: "English (UK)" gives English,
// "english" falls through to German. The lengths 7, 7 and 8 match the words compared and must
// change with them.
InfoLanguage TFormInfo::LanguageOf(const QString& caption) {
  const QString c = caption.trimmed();
  if (c.isEmpty() || c.left(7) == QStringLiteral("Deutsch")) return InfoLanguage::German;
  if (c.left(7) == QStringLiteral("English")) return InfoLanguage::English;
  if (c.left(8) == QStringLiteral("Français")) return InfoLanguage::French;
  return InfoLanguage::German;
}

QString TFormInfo::languageCaption() const {
  // Calling an empty std::function throws, so an unset callback yields an empty caption, which
  // LanguageOf takes as German.
  return LanguageCaption ? LanguageCaption() : QString();
}

void TFormInfo::FillTexts(InfoLanguage language) {
  const int l = int(language);
  const Labels& labels = kLabels[l];
  const std::uint32_t id = PcIdentity ? PcIdentity() : 0;
  QStringList lines;
  lines << QStringLiteral("Version: ") + online::kProgramVersion;
  lines << QStringLiteral("Release: ") + online::kReleaseText;
  // Padded to eight hexadecimal digits: 0x1A2B appears as 00001A2B.
  lines << QStringLiteral("ID:      ") + QString::asprintf("%08X", unsigned(id));
  const QString tags[4] = {QString::fromUtf8(labels.phone), QString::fromUtf8(labels.fax),
                           QString::fromUtf8(labels.mail), QString::fromUtf8(labels.web)};
  // The longest tag sets the column. In German that is "Internet:" with 9 characters, so each tag
  // is padded to 10 and "Fax:" gets six spaces after it. The tags are decoded before measuring, so
  // an accented letter counts as one character.
  qsizetype width = 0;
  for (const QString& t : tags) width = std::max(width, t.size());
  auto tagged = [&](int k, const QString& value) { return tags[k].leftJustified(width + 1) + value; };
  for (const Contact& c : kContacts) {
    lines << QString();
    lines << QString::fromUtf8(c.company) << QString::fromUtf8(c.street) << QString::fromUtf8(c.town)
          << QString::fromUtf8(c.country[l]);
    lines << tagged(0, QString::fromLatin1(c.phone)) << tagged(1, QString::fromLatin1(c.fax))
          << tagged(2, QString::fromLatin1(c.mail))
          << tagged(3, platform::Settings::instance().value(*c.siteKey));
  }
  Memo->setPlainText(lines.join(QLatin1Char('\n')));
  SpeedButtonEmail->setText(QString::fromUtf8(labels.buttons[0]));
  SpeedButtonInternet->setText(QString::fromUtf8(labels.buttons[1]));
  SpeedButtonShop->setText(QString::fromUtf8(labels.buttons[2]));
  SpeedButtonAbbrechen->setText(QString::fromUtf8(labels.buttons[3]));
}

void TFormInfo::FormShow() {
  if (mainServices()) {
    // The size has to be settled before the centring below reads width() and height().
    adjustSize();
    const QRect m = mainServices()->Window()->geometry();
    move(m.left() + m.width() / 2 - width() / 2, m.top() + m.height() / 2 - height() / 2);
    platform::setBackgroundColour(PanelUnten, mainServices()->FormColour());
  }
  // Runs even without main services; then only the placing and the panel colour are skipped.
  FillTexts(LanguageOf(languageCaption()));
}

void TFormInfo::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormInfo::keyPressEvent(QKeyEvent* event) {
  // Enter does nothing here; Escape closes as the close button does.
  if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Escape) {
    SpeedButtonAbbrechenClick();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

void TFormInfo::SpeedButtonEmailClick() {
  // Draws the button at once, before the handlers of the signal can keep the GUI thread busy.
  SpeedButtonEmail->repaint();
  emit mailPageWanted();
  SpeedButtonAbbrechenClick();
}

void TFormInfo::SpeedButtonShopClick() {
  SpeedButtonShop->repaint();
  emit shopPageWanted();
  SpeedButtonAbbrechenClick();
}

void TFormInfo::SpeedButtonInternetClick() {
  SpeedButtonInternet->repaint();
  if (!IsInternetReachable()) {
    ShowNoInternetMessage();
    // The dialog stays open here, so the user can try again or choose another button.
    return;
  }
  // Only a German caption leads to the head office's site.
  const QString c = languageCaption().trimmed();
  // An unrecognised caption goes to the second site here, although LanguageOf shows German texts
  // for it. An empty caption counts as German in both.
  const bool german = c.isEmpty() || c.left(7) == QStringLiteral("Deutsch");
  const QString& key = german ? platform::SettingKey::InfoSiteMain : platform::SettingKey::InfoSiteSecond;
  // Strict parsing turns a malformed setting into an invalid QUrl instead of a corrected one. The
  // dialog closes whether or not the page could be opened.
  const QUrl site(platform::Settings::instance().value(key).trimmed(), QUrl::StrictMode);
  if (!platform::OpenUrl(site)) platform::Beep(platform::BeepKind::Error);
  SpeedButtonAbbrechenClick();
}

void TFormInfo::SpeedButtonAbbrechenClick() {
  SpeedButtonAbbrechen->repaint();
  // Every way of closing that passes through here ends the dialog with the Rejected result, so a
  // caller cannot tell from it which button was used.
  reject();
}
