// The other windows the configurator makes at start-up. The macro manager
// (MacroDialog), the editor window (TextEditorDialog) and the update window
// (UpdateWindow) show nothing yet: they exist so that the services that reach
// them find a window, and their content comes with their own work.
#pragma once

#include <QWidget>

namespace vx::app {

class MacroDialog : public QWidget {
    Q_OBJECT
public:
    explicit MacroDialog(QWidget* parent = nullptr);
};

class TextEditorDialog : public QWidget {
    Q_OBJECT
public:
    explicit TextEditorDialog(QWidget* parent = nullptr);
};

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateWindow(QWidget* parent = nullptr);
};

}  // namespace vx::app
