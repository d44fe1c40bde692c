// A small skin set written into a temporary folder: the main window and the
// two message boxes with every element the program looks up, each at its
// own place, and a mask whose corner is transparent.
#pragma once

#include "shell/app/configurator.h"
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

// The configurator as it runs, started in-process through its composition
// root on the small skin set, with its own configuration folder and runtime
// folder. `seams` replaces the desktop where a test watches it.
class ConfiguratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkinFixture::privateRuntimeDir();
        ASSERT_TRUE(config_.isValid());
    }
    std::unique_ptr<vx::app::Configurator> start(const std::vector<std::string>& extra,
                                                 vx::app::ConfiguratorSeams seams = {}) {
        QStringList args{QStringLiteral("configurator"), QStringLiteral("--config-dir"), config_.path(),
                         QStringLiteral("--skins-dir"), skins_.folder()};
        for (const std::string& a : extra) args << QString::fromStdString(a);
        auto c = vx::app::buildConfigurator(args, std::move(seams));
        EXPECT_TRUE(c && c->mainWindow && c->mainWindow->startupSucceeded());
        return c;
    }
    SkinFixture skins_;
    QTemporaryDir config_;
};

}  // namespace vx::apptest
