#pragma once
// A list file that the program reads at its start and writes back over
// (window settings, printer marks, counters, recent groups). What the user
// has in it must never give way to what the program only assumed:
// - nothing is written before the file has been read, nor after it has
//   changed on the disk since (a restore put other files there);
// - a file that is there but cannot be read is left as it is for the
//   session;
// - a file that was read but does not fit its format is moved to another
//   name in the same folder, so the defaults that stand in for it do not
//   take its place unseen.
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include "platform/TextList.h"

namespace platform {

class KeptList {
 public:
  enum class State {
    NotRead,     // not (again) read: nothing is written
    Read,        // read, or not there: may be written
    CannotRead,  // there, but not readable: left alone
    KeptAside,   // did not fit; moved to AsideName()
  };

  // Reads the file at path. True with its lines when it could be read; false
  // (no lines) when it is not there or cannot be read. maxBytes bounds the
  // read: a larger regular file does not fit and is kept aside.
  bool Read(const QString& path, QStringList& lines, qint64 maxBytes = kTextListMaxBytes);
  // The caller found the lines read do not fit: the file is kept aside now.
  // When it cannot be moved it is left alone like an unreadable one.
  void DoesNotFit();
  // Writes the lines when the file may be written (see above); false when
  // nothing was written.
  bool Write(const QStringList& lines);
  // Whatever was read counts no more (the files are about to be read again).
  void Forget() { state_ = State::NotRead; }

  State state() const { return state_; }
  QString Path() const { return path_; }
  // Where a file that did not fit went; empty otherwise.
  QString AsideName() const { return aside_; }
  // One line for the operator about a file the start could not use; empty
  // when it could.
  QString Problem() const;

 private:
  struct Stamp {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stampOf(const QString& path);

  QString path_;
  QString aside_;
  State state_ = State::NotRead;
  Stamp stamp_;
};

}  // namespace platform
