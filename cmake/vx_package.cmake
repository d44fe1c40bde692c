# The Debian package (cpack -G DEB in the build folder, or the target
# "package"): everything the install rules put under /usr, the udev rule in
# udev's own folder, dependencies found by dpkg-shlibdeps from the programs'
# libraries, and maintainer scripts that make udev read the rule at once.
# cpack installs what is built and does not build the whole tree (tests,
# benchmarks) first: tools/install-test.sh builds the programs it packages.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "veltrax")
set(CPACK_PACKAGE_VENDOR "Veltrax")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration suite for the Veltrax R17 mouse and D55 keyboard")
set(CPACK_PACKAGE_DESCRIPTION
    "The configurator (tray program) edits everything the Veltrax R17 Aurel mouse and D55 Corvid\nkeyboard store: buttons, keys, lighting, profiles and macros. keyflash and mouseflash update\ntheir firmware; veltraxctl drives them from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Veltrax <support@veltrax.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://veltrax.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${VX_DEBIAN_CONTROL_EXTRA}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
