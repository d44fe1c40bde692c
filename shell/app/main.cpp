// configurator: the Veltrax device configurator.
#include "shell/app/configurator.h"

int main(int argc, char** argv) { return vx::app::runConfigurator(argc, argv); }
