/*
 * Constructs three frameless widgets that are top-level windows even when they have a parent,
 * because Qt::Window is set, and gives them object names for lookups.
 */
#include "shell/app/other_windows.h"

namespace vx::app {

MacroDialog::MacroDialog(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("MacroDialog"));
}

TextEditorDialog::TextEditorDialog(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("TextEditorDialog"));
}

UpdateWindow::UpdateWindow(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window) {
    setObjectName(QStringLiteral("UpdateWindow"));
}

}  // namespace vx::app
