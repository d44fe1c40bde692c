// The configurator's program: the main window and the windows made after
// it, the post-creation step and the message loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vx::app {

class MainWindow;
class MessageBox;
class MacroDialog;
class TextEditorDialog;
class UpdateWindow;

struct ConfiguratorWindows {
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<MacroDialog> macroDialog;
    std::unique_ptr<MessageBox> messageBox;
    std::unique_ptr<TextEditorDialog> textEditor;
    std::unique_ptr<UpdateWindow> updateWindow;
    ConfiguratorWindows();
    ~ConfiguratorWindows();  // the other windows first, the main window last
};

// Creates the main window (which runs the start-up), then the macro, message,
// editor and update windows, then runs the post-creation step. `args`
// without the program name. A QApplication must exist.
std::unique_ptr<ConfiguratorWindows> createConfigurator(const std::vector<std::string>& args);

// The whole program: windows, message loop, shutdown. Returns the exit code.
int runConfigurator(int argc, char** argv);

}  // namespace vx::app
