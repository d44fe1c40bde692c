// veltraxctl: the command-line companion of the Veltrax suite.
//
//   veltraxctl [options] COMMAND [SUBCOMMAND] [ARGS]
//   veltraxctl --help, veltraxctl help COMMAND
#include "tools/veltraxctl/veltraxctl.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    // The device waits run the event loop.
    QCoreApplication app(argc, argv);
    return vx::veltraxctl::run(argc, argv, std::cout, std::cerr);
}
