/*
 * Keeps Qt's own texts in the language that CurrentMessageLanguage reports. An event filter on the
 * application compares that language with the one last applied whenever a top-level window is
 * shown, and swaps the installed translator when they differ. gTranslator owns the translator Qt
 * is using, so it is removed from the application before it is destroyed.
 */
#include "app/main/QtTranslations.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <optional>

namespace {

std::unique_ptr<QTranslator> gTranslator;
std::optional<MessageLanguage> gLoaded;

class LanguageFollower : public QObject {
 public:
  explicit LanguageFollower(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Before the window's own show handling, so its buttons show the new texts.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      const MessageLanguage now = CurrentMessageLanguage();
      if (!gLoaded || *gLoaded != now) ApplyQtTranslations(now);
    }
    return false;
  }
};

}  // namespace

bool ApplyQtTranslations(MessageLanguage language) {
  if (gTranslator) {
    QCoreApplication::removeTranslator(gTranslator.get());
    gTranslator.reset();
  }
  // Recorded before the load is tried, so a translation that is not installed is looked for once
  // per language change, not at every window shown.
  gLoaded = language;
  if (language == MessageLanguage::English) return true;
  const QString name = language == MessageLanguage::French ? QStringLiteral("qtbase_fr") : QStringLiteral("qtbase_de");
  auto t = std::make_unique<QTranslator>();
  if (!t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  QCoreApplication::installTranslator(t.get());
  gTranslator = std::move(t);
  return true;
}

void FollowLanguageForQtTexts() {
  static LanguageFollower* follower = nullptr;
  if (!follower) follower = new LanguageFollower(qApp);
}
