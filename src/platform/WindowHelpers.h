#pragma once
// Small helpers for windows: colours given as 0x00BBGGRR values, exact
// modifier tests for key maps, centring a window over another, drawing the
// user's attention to a window and the number tags of controls.
#include <QColor>
#include <QString>
#include <Qt>

class QObject;
class QWidget;

namespace platform {

// 0x00BBGGRR (red in the low byte) to a colour and back.
QColor colourFromBgr(quint32 bgr);
quint32 bgrFromColour(const QColor& colour);
// Each of red, green and blue lowered by amount; a channel does not go below 0.
QColor loweredColour(const QColor& colour, int amount);
// The face colour of buttons in the current style.
QColor buttonFaceColour();
// Fills the widget's background with the colour.
void setBackgroundColour(QWidget* widget, const QColor& colour);

// True when the modifiers are exactly the wanted ones (the keypad flag is not
// a modifier the user holds and is ignored).
bool modifiersAre(Qt::KeyboardModifiers held, Qt::KeyboardModifiers wanted);

// Places the window so that its centre lies on the centre of over (halves
// rounded toward zero).
void centreOver(QWidget* window, const QWidget* over);

// Flashes the window (or its task bar entry) once.
void flashWindow(QWidget* window);

// A control's tag: a number kept as its "Tag" property, 0 when it has none
// (and for no control). Menu items use it for their tick, pages and dialogs
// for small states of their own.
int tagOf(const QObject* object);
void setTag(QObject* object, int tag);

}  // namespace platform
