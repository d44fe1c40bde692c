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
    VxTestApp app(argc, argv);
    return RUN_ALL_TESTS();
}
