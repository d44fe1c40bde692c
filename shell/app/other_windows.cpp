#include "shell/app/other_windows.h"

namespace vx::app {

TFormSetup::TFormSetup(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("TFormSetup"));
}

TFormEdit::TFormEdit(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("TFormEdit"));
}

TFormUpdate::TFormUpdate(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("TFormUpdate"));
}

}  // namespace vx::app
