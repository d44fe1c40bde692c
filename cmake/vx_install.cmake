# Where the programs and their data go when installed (cmake --install, the
# Debian package): the programs in bin/, the generated skin set in
# share/veltrax/skins (found by the configurator relative to its own folder,
# so no environment variable is needed), the desktop files from dist/.
include(GNUInstallDirs)

foreach(program configurator keyflash mouseflash veltraxctl)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET vx_default_skins)
  install(DIRECTORY "${VX_SKINS_DIR}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrax/skins
          PATTERN ".generated" EXCLUDE)
endif()
