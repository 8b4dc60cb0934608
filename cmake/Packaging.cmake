# CPack: `cmake --build <dir> --target package` packs whatever the install rules install.
# On Linux a Debian package; in a Windows build a portable zip and an NSIS installer.

set(CPACK_PACKAGE_NAME orvantis-kelmrane)
set(CPACK_PACKAGE_VENDOR "Orvantis-Kelmrane developers")
set(CPACK_PACKAGE_CONTACT "Orvantis-Kelmrane developers <devel@orvantis-kelmrane.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn images and sounds into raw data files and back")
# Lines of at most 79 characters, as Debian's control files want them; the formats from
# cmake/Formats.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/Formats.cmake)
ok_wrap(OK_FORMATS_LINES 79 "${OK_FORMATS_SENTENCE} orvantis-kelmrane-convert runs the same conversions from the command line.")
set(CPACK_PACKAGE_DESCRIPTION "A small tool for people who prepare the assets of a game. It turns ordinary
image and sound files into raw data files and back: the decoded RGBA pixels or
the signed 16-bit samples behind an 8-byte header, which ordinary viewers and
players do not recognise. There is no cipher and no key.

${OK_FORMATS_LINES}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME orvantis-kelmrane-${PROJECT_VERSION}-windows-x64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Orvantis-Kelmrane)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Orvantis-Kelmrane)
  # The Start-menu shortcut, with the icon the executable carries.
  set(CPACK_PACKAGE_EXECUTABLES orvantis-kelmrane Orvantis-Kelmrane)
  set(CPACK_NSIS_DISPLAY_NAME Orvantis-Kelmrane)
  set(CPACK_NSIS_PACKAGE_NAME Orvantis-Kelmrane)
  set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\orvantis-kelmrane.exe)
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/orvantis-kelmrane.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/orvantis-kelmrane.ico)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MODIFY_PATH OFF)
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  # A 64-bit installer for 64-bit programs: it runs where no 32-bit Windows layer does (Wine
  # without its 32-bit half), and sees the 64-bit Program Files and registry.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity | kdialog, sound-theme-freedesktop")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
