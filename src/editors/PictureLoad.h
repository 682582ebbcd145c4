#pragma once
// Picture files for bitmap elements. They come from outside, so they are
// read with an allocation limit and refused when larger than a print text
// can hold; a loaded picture is made black and white by its own rule.
#include <QImage>
#include <QString>
#include <QStringList>

namespace editors {

// The picture file extensions a bitmap element offers that this platform can
// read (the Windows metafile kinds never are).
QStringList ReadablePictureExtensions();

// Reads a picture file. False, with out untouched, for a file that cannot be
// read as a picture, one that would need more memory than the reader's
// limit, and one whose size a print text cannot hold.
bool LoadPictureFile(const QString& path, QImage& out);

// Black and white as a loaded picture is converted: black and white stay, a
// pixel whose red, green and blue are all at least 128 becomes white, every
// other pixel black. The result is 32-bit RGB.
QImage ToBlackAndWhiteOnLoad(const QImage& picture);

}  // namespace editors
