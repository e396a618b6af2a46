# Installation beside the two programs (whose install rules sit with their targets) and the
# Debian package: the desktop entry, the icon, the udev rule for the USB-serial adapters, the
# systemd template unit that runs one tool without a window per controller (with an example of
# its switches file), and the Python client with its command.
# `cmake --install <build>` installs under CMAKE_INSTALL_PREFIX; `cpack` in the build folder
# builds the .deb, its dependencies found by dpkg-shlibdeps (package dpkg-dev).
include(GNUInstallDirs)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/vkc-service.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vkc-service.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# udev reads rules from lib/udev/rules.d under /usr as well, whatever the library folder is called.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/60-vkc-ftdi.rules DESTINATION lib/udev/rules.d)
# systemd reads units from lib/systemd/system under /usr as well.
# The unit names the program where this installation puts it, /usr/bin for the package and
# /usr/local/bin for a plain `cmake --install`: the prefix is known only when installing.
install(CODE "
  set(VKC_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/vkc-service@.service.in\" \"${CMAKE_CURRENT_BINARY_DIR}/vkc-service@.service\" @ONLY)
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vkc-service@.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vkc-service-unit.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vkc-service/examples)

# The Python client and the vkc-remote command for the system's python3: the package is pure
# Python (standard library only), so its folder is installed as it is.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/clients/python/vkc_remote DESTINATION lib/python3/dist-packages
        FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/vkc-remote DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vkc-service)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for two-channel Peltier temperature controllers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VKC Service Software reads and changes the settings of two-channel thermoelectric\n"
    "(Peltier) temperature controllers over USB-serial or Ethernet, charts and logs their\n"
    "measurements, updates their firmware and downloads lookup tables. vkc-sim is a simulated\n"
    "controller to try the tool and test automation without a device.")
set(CPACK_PACKAGE_CONTACT "VKC Service Software maintainers <vkc-service@localhost>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# vkc-remote; the programs' library dependencies are added by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= 3.11)")
include(CPack)
