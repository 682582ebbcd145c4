#pragma once
// Turning a picture by whole degrees, shared by the bitmap element frame and
// the barcode window. Positive angles turn counter-clockwise on the screen;
// pixels the turned picture does not cover are white.
//
// Any angle is turned by inverse mapping over the picture's rows counted from
// the bottom, with the quadrant table that gives the turned picture's size
// and offset. The four right angles are turned exactly instead: the inverse
// mapping's rounding would drop one row or column at the edge and repeat the
// one beside it, which ruins a barcode at one pixel per module.
#include <QImage>

namespace editors {

// The turned picture (32-bit RGB). An angle beyond one turn either way
// (after one wrap of 360) gives the null image.
QImage TurnPicture(const QImage& source, int degrees);

}  // namespace editors
