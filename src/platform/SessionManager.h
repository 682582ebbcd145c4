#pragma once
// The desktop's session manager (XSMP) ending the session: a logout or a
// shutdown asked for through the desktop. The program then ends as it does
// for a session end by signal, never as for a user's close (which asks
// questions and may refuse).
//
// The session has ended when the session manager says "Die". Its request to
// save (also the one that comes with a logout) is not yet the end: another
// client may still cancel the logout, and a checkpoint save never ends it.
// Qt answers those requests by itself, with no question and no cancel.
#include <functional>

namespace platform {

// The callback runs on the GUI thread, from the event loop that is running
// (a modal window's too), once the session manager has said that the session
// ends; from then on no quit request reaches Qt's own handling, which would
// close the windows one by one and give up at the first that refuses. Call
// once, with the application object in place; false without one or when
// called again. Without a session manager nothing ever happens; a session
// manager that goes away (its link broken) takes nothing with it: the
// program goes on without one.
bool OnSessionManagerEnd(std::function<void()> callback);

// From now on a broken link to the session manager ends nothing, wherever it
// is met: in a read or a write, while the link is read or not, in its setup
// at the start too (the program then starts without a session manager).
// Call before the application object is made: Qt opens the link in its
// constructor. OnSessionManagerEnd calls it too; calling again does nothing.
void GoOnWithoutSessionManagerWhenItBreaks();

}  // namespace platform
