#pragma once
// What the start runs over the saves of several files a kill or a power
// loss cut off, before anything reads those files: every save the register
// in CONFIG names, wherever it went (a layout exported or saved elsewhere, a
// printer-settings backup), then every layout save in LAYOUT and below it,
// then every backup record in SERVICE, on the register or not. Each is finished or undone, and the working files the program's
// writes left go. What is left alone (a record the program did not write,
// one that cannot be settled now, an entry under a working name that is no
// save's) is named in one message. Only while no save of ours runs.
#include <QString>
#include <QStringList>

namespace mainwindow {

// `configFolder` holds the register; each with or without a trailing "/";
// an empty `serviceFolder`: none. Returns what was left alone.
QStringList SettleSavesAtStart(const QString& layoutFolder, const QString& configFolder,
                               const QString& serviceFolder = QString());

// The register's name in CONFIG.
QString SaveRegisterName();

}  // namespace mainwindow
