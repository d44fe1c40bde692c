# Installs the window-watching data (GNOME Shell extension, KWin script)
# into a scratch prefix and checks that they land where the desktops load
# them from: cmake -DBUILD_DIR=... -DPREFIX=... -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}/platform/windows_watch" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(extension "${PREFIX}/share/gnome-shell/extensions/configurator@veltrax.com")
set(script "${PREFIX}/share/kwin/scripts/veltrax-window-reports")
foreach(f "${extension}/extension.js" "${extension}/metadata.json" "${script}/metadata.json"
          "${script}/contents/code/main.js")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# GNOME Shell loads an extension only from a folder named as its uuid; KWin
# finds a script package by its id.
file(READ "${extension}/metadata.json" metadata)
string(JSON uuid GET "${metadata}" uuid)
if(NOT uuid STREQUAL "configurator@veltrax.com")
  message(FATAL_ERROR "extension uuid ${uuid}")
endif()
string(JSON versions GET "${metadata}" shell-version)
file(READ "${extension}/extension.js" code)
# The legacy format (GNOME 43-44) declares init(); the module one exports.
if(versions MATCHES "\"4[34]\"" AND NOT code MATCHES "function init\\(")
  message(FATAL_ERROR "a GNOME 43/44 extension without init()")
endif()
if(versions MATCHES "\"4[5-9]\"" AND NOT code MATCHES "export default class")
  message(FATAL_ERROR "a GNOME 45+ extension that is no module")
endif()
file(READ "${script}/metadata.json" kwin)
string(JSON id GET "${kwin}" KPlugin Id)
string(JSON api GET "${kwin}" X-Plasma-API)
string(JSON main GET "${kwin}" X-Plasma-MainScript)
if(NOT id STREQUAL "veltrax-window-reports" OR NOT api STREQUAL "javascript" OR NOT EXISTS "${script}/contents/${main}")
  message(FATAL_ERROR "KWin script metadata: id ${id}, api ${api}, main ${main}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
