// The other windows the configurator makes at start-up. The macro manager
// (TFormSetup), the editor window (TFormEdit) and the update window
// (TFormUpdate) show nothing yet: they exist so that the services that reach
// them find a window, and their content comes with their own work.
#pragma once

#include <QWidget>

namespace vx::app {

class TFormSetup : public QWidget {
    Q_OBJECT
public:
    explicit TFormSetup(QWidget* parent = nullptr);
};

class TFormEdit : public QWidget {
    Q_OBJECT
public:
    explicit TFormEdit(QWidget* parent = nullptr);
};

class TFormUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TFormUpdate(QWidget* parent = nullptr);
};

}  // namespace vx::app
