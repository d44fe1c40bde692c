// configurator: the Veltrax device configurator.
#include "shell/app/application.h"

int main(int argc, char** argv) { return vx::app::runConfigurator(argc, argv); }
