// A small skin set written into a temporary folder: the main window and the
// two message boxes with every element the program looks up, each at its
// own place, and a mask whose corner is transparent.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vx::apptest {

class SkinFixture {
public:
    SkinFixture();
    // Ends in '/'.
    QString Folder() const { return dir_.path() + u'/'; }
    // Sets a private XDG_RUNTIME_DIR for this test process.
    static void PrivateRuntimeDir();

private:
    QTemporaryDir dir_;
};

}  // namespace vx::apptest
