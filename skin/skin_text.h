// Caption measuring and drawing for the skin engine: single lines with an
// ellipsis at the end, and wrapped text that breaks at word boundaries and
// inside words too long for a line. '&' is drawn as it is (no mnemonics).
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace vx::skin {

// The lines `text` occupies at `width` pixels ('\n' starts a new line).
QStringList wrapLines(const QString& text, const QFont& font, int width);
// Size of the text: wrapped at `width`, or as one line (full width).
QSize measureCaption(const QString& text, const QFont& font, bool wrap, int width);
// One line, shortened with "…" to fit `width`.
QString elideLine(const QString& text, const QFont& font, int width);
// Draws wrapped lines from the top of `box`, each aligned (-1 left, 0 centre,
// 1 right) inside it.
void drawWrapped(QPainter& painter, const QRect& box, const QString& text, int align);
// Draws one elided line vertically centred in `box`, aligned inside it.
void drawSingleLine(QPainter& painter, const QRect& box, const QString& text, int align);

}  // namespace vx::skin
