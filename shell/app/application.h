// The configurator's program: the main window and the windows made after
// it, the post-creation step and the message loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vx::app {

class TForm1;
class TFormHint;
class TFormSetup;
class TFormEdit;
class TFormUpdate;

struct ConfiguratorWindows {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TFormSetup> formSetup;
    std::unique_ptr<TFormHint> formHint;
    std::unique_ptr<TFormEdit> formEdit;
    std::unique_ptr<TFormUpdate> formUpdate;
    ConfiguratorWindows();
    ~ConfiguratorWindows();  // the other windows first, the main window last
};

// Creates the main window (which runs the start-up), then the macro, message,
// editor and update windows, then runs the post-creation step. `args`
// without the program name. A QApplication must exist.
std::unique_ptr<ConfiguratorWindows> CreateConfigurator(const std::vector<std::string>& args);

// The whole program: windows, message loop, shutdown. Returns the exit code.
int RunConfigurator(int argc, char** argv);

}  // namespace vx::app
