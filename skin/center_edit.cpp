#include "skin/center_edit.h"

#include <QEvent>

namespace vx::skin {

TCenterEdit::TCenterEdit(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignCenter); }

TCenterEdit::TCenterEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setAlignment(Qt::AlignCenter);
}

void TCenterEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) setAlignment(Qt::AlignCenter);
}

void TCenterEdit::showEvent(QShowEvent* event) {
    setAlignment(Qt::AlignCenter);
    QLineEdit::showEvent(event);
}

}  // namespace vx::skin
