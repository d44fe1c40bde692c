// Pictures of the default set that are not skin sheets, and the writers of
// the two file formats the set uses (24-bit BMP and ICO).
#pragma once

#include <QImage>
#include <QString>

namespace skingen {

bool writeBmp24(const QImage& image, const QString& path);
bool writeIco(const QVector<QImage>& sizes, const QString& path);

// Everything outside the skin files, written below `outDir`. False (and a
// message) on a write error.
bool writePictures(const QString& outDir, QString& error);

// The desktop's icons of the configurator and the two updaters, as PNG files
// in the icon theme's layout: <outDir>/<N>x<N>/apps/com.veltrax.<Name>.png.
bool writeDesktopIcons(const QString& outDir, QString& error);

// Sizes other parts of the set rely on.
inline constexpr int kThumbLong = 20;   // slider thumbs: 14 x 20 (horizontal track), 20 x 14 (vertical)
inline constexpr int kThumbShort = 14;
inline constexpr int kDeviceImageW = 200, kDeviceImageH = 96;
inline constexpr int kColorChangeW = 288, kColorChangeH = 28;
inline constexpr int kMacroEditW = 88, kMacroEditH = 28;

}  // namespace skingen
