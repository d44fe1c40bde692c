// A small skin set written into a temporary folder: the main window and the
// two message boxes with every element the program looks up, each at its
// own place, and a mask whose corner is transparent.
#pragma once

#include "shell/app/application.h"
#include "shell/app/main_window.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace vx::apptest {

class SkinFixture {
public:
    SkinFixture();
    // Ends in '/'.
    QString folder() const { return dir_.path() + u'/'; }
    // Sets a private XDG_RUNTIME_DIR for this test process.
    static void privateRuntimeDir();

private:
    QTemporaryDir dir_;
};

// A configurator started in-process on the small skin set, with its own
// configuration folder and runtime folder.
class ConfiguratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkinFixture::privateRuntimeDir();
        ASSERT_TRUE(config_.isValid());
    }
    std::unique_ptr<vx::app::ConfiguratorWindows> start(const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--config-dir", config_.path().toStdString(), "--skins-dir",
                                      skins_.folder().toStdString()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto w = vx::app::createConfigurator(args);
        EXPECT_TRUE(w->mainWindow->startupSucceeded());
        return w;
    }
    SkinFixture skins_;
    QTemporaryDir config_;
};

}  // namespace vx::apptest
