// Helper processes of the window-watching tests (dbus-daemon, Xvfb,
// openbox, gjs, the window opener) end with the test: should the test
// crash, the kernel sends them SIGTERM instead of leaving them behind.
#pragma once

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

inline void endWithTest(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
