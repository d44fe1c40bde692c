/*
 * Keeps a line edit's text centred by setting the alignment at construction and again after a
 * style or parent change and before each show, since those may leave it with another alignment.
 */
#include "skin/center_edit.h"

#include <QEvent>

namespace vx::skin {

CenterEdit::CenterEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignCenter); }

CenterEdit::CenterEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setAlignment(Qt::AlignCenter);
}

void CenterEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) setAlignment(Qt::AlignCenter);
}

void CenterEdit::showEvent(QShowEvent* event) {
    setAlignment(Qt::AlignCenter);
    QLineEdit::showEvent(event);
}

}  // namespace vx::skin
