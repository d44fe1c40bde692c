// Test entry point: a Qt application object exists for the whole run, so
// tests can use timers, queued calls and the event-loop waits.
#include <gtest/gtest.h>

#ifdef VX_TEST_GUI
#include <QApplication>
using VxTestApp = QApplication;
#else
#include <QCoreApplication>
using VxTestApp = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VX_TEST_GUI
    // GUI tests run on the offscreen platform; CTest sets it, but the test
    // listing at build time (gtest_discover_tests) runs without that setting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    VxTestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
