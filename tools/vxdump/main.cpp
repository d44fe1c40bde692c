// vxdump: prints profile, macro and lighting files in readable form.
//   vxdump [--type mouse|keyboard|store|macro|lightsync] FILE...
// The kind is taken from the file's size (or extension) unless given.
#include "tools/vxdump/dump.h"

#include <QFile>
#include <QString>

#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    vx::tools::FileKind forced = vx::tools::FileKind::Unknown;
    int status = 0, files = 0;
    for (int i = 1; i < argc; ++i) {
        // A type holds for the files that follow it, until another --type replaces it. The value
        // is consumed here by ++i so that the loop does not open it as a file, and an unknown one
        // ends the run at once with 2.
        if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
            forced = vx::tools::kindFromName(argv[++i]);
            if (forced == vx::tools::FileKind::Unknown) {
                std::cerr << "vxdump: unknown type " << argv[i] << "\n";
                return 2;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "usage: vxdump [--type mouse|keyboard|store|macro|lightsync] FILE...\n";
            return 0;
        }
        // Counted before the open, so a run whose only file cannot be read ends with status 1 and
        // not with the usage text and 2.
        ++files;
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::cerr << "vxdump: cannot read " << argv[i] << "\n";
            status = 1;
            continue;
        }
        QByteArray data = f.readAll();
        std::vector<uint8_t> bytes(data.begin(), data.end());
        auto kind = forced != vx::tools::FileKind::Unknown ? forced : vx::tools::guessKind(argv[i], bytes.size());
        std::cout << "== " << argv[i] << " (" << vx::tools::kindName(kind) << ")\n";
        // The status is only ever raised: one file of the wrong size makes the run end with 1,
        // while the files after it are still dumped.
        if (!vx::tools::dump(kind, bytes, std::cout)) status = 1;
    }
    if (files == 0) {
        std::cerr << "usage: vxdump [--type mouse|keyboard|store|macro|lightsync] FILE...\n";
        return 2;
    }
    return status;
}
