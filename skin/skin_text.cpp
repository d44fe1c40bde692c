/*
 * Breaks, measures and paints caption text in one font. Both the wrapped measurement and the
 * wrapped drawing take their lines from wrapLines, so a height measured for a width and font
 * matches the lines painted with them. The one-line calls turn line breaks into spaces first, and
 * drawing then elides what does not fit. Nothing is kept between calls.
 */
#include "skin/skin_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace vx::skin {

namespace {

// Only the sign counts: -5 aligns left just as -1 does.
Qt::Alignment hAlign(int align) {
    return align == 0 ? Qt::AlignHCenter : (align < 0 ? Qt::AlignLeft : Qt::AlignRight);
}

QString oneLine(QString text) {
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

}  // namespace

QStringList wrapLines(const QString& text, const QFont& font, int width) {
    QStringList out;
    width = std::max(width, 1);
    QString normalized = text;
    // Joined first, since splitting "a\r\nb" at '\n' alone would leave a '\r' at the end of "a".
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& paragraph : normalized.split(u'\n')) {
        // Blank lines keep their place: "a\n\nb" gives three entries, and an empty text gives one,
        // so it still measures one line high.
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // Spaces at the break are cut off below, or they would widen the measured line and
            // shift centred and right-aligned text.
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
            out << part;
        }
        layout.endLayout();
    }
    return out;
}

QSize measureCaption(const QString& text, const QFont& font, bool wrap, int width) {
    const QFontMetrics fm(font);
    if (!wrap) return QSize(fm.horizontalAdvance(oneLine(text)), fm.height());
    const QStringList lines = wrapLines(text, font, width);
    int w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    return QSize(w, int(lines.size()) * fm.height());
}

QString elideLine(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(oneLine(text), Qt::ElideRight, std::max(width, 0));
}

void drawWrapped(QPainter& painter, const QRect& box, const QString& text, int align) {
    const QFontMetrics fm(painter.font());
    int y = box.top();
    for (const QString& line : wrapLines(text, painter.font(), box.width())) {
        painter.drawText(QRect(box.left(), y, box.width(), fm.height()), int(hAlign(align) | Qt::AlignTop), line);
        y += fm.height();
        if (y >= box.bottom() + fm.height()) break;
    }
}

void drawSingleLine(QPainter& painter, const QRect& box, const QString& text, int align) {
    const QString shown = elideLine(text, painter.font(), box.width());
    painter.drawText(box, int(hAlign(align) | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

}  // namespace vx::skin
