// A small skin on disk for the engine tests: solid-colour sheets, one per
// state, so a pixel of the working bitmap tells which sheet a button was
// drawn from; scroll-arrow thumbs with a key colour; an INI written from
// the test's own "BUTTONPOS" lines.
#pragma once

#include "skin/skin.h"
#include "skin/skin_env.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace skintest {

// Sheet colours.
inline const QColor kNormal(10, 20, 30);
inline const QColor kOver(40, 50, 60);
inline const QColor kDown(70, 80, 90);
inline const QColor kDisable(100, 110, 120);
inline const QColor kHide(130, 140, 150);
inline const QColor kThumb(250, 200, 100);
inline const QColor kThumbDisabled(90, 90, 90);
inline const QColor kKey(255, 0, 255);

QColor pixelOf(const QImage& img, int x, int y);

class SkinFixture {
public:
    SkinFixture();
    ~SkinFixture();

    QString folder() const { return dir_.path() + u'/'; }
    // Writes a 24-bit bitmap (solid colour) into the folder.
    void writeSheet(const QString& name, const QColor& colour, int w = 100, int h = 60);
    void writeImage(const QString& name, const QImage& img);
    // The standard arrows: 6 x 10 (up/down) and 10 x 6 (left/right), thumb
    // colour with the key colour along their sampled edge.
    void writeArrows();
    // Writes skin.ini with the five solid sheets (states listed in
    // `sheets`, e.g. "Normal Over Down Disable Hide") and the given entries.
    void writeIni(const QStringList& entries, const QString& sheets = QStringLiteral("Normal Over Down Disable Hide"),
                  const QString& extraScreen = QString());
    std::unique_ptr<vx::skin::Skin> create(vx::skin::SkinClickEvent onClick = nullptr, int maxW = 0, int maxH = 0);

    QWidget* parent() { return parent_.get(); }
    int clicks = 0;
    QStringList clicked;  // names; "<none>" for a selection end

    // Desktop state the engine queries.
    QPoint cursor;
    bool leftDown = false;
    bool foreground = true;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QWidget> parent_;
};

// Pointer helpers: one event each.
inline void movePointer(vx::skin::Skin& s, int x, int y) {
    s.pointerUpdate({.x = x, .y = y, .leftButtonDown = false, .windowInFront = true});
}
inline void pressAt(vx::skin::Skin& s, int x, int y) {
    s.pointerUpdate({.x = x, .y = y, .leftButtonDown = true, .windowInFront = true});
}
inline void releaseAt(vx::skin::Skin& s, int x, int y) {
    s.pointerUpdate({.x = x, .y = y, .leftButtonDown = false, .windowInFront = true});
}
inline void clickAt(vx::skin::Skin& s, int x, int y) {
    movePointer(s, x, y);
    pressAt(s, x, y);
    releaseAt(s, x, y);
}

}  // namespace skintest
