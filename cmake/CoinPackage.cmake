# The Debian package of the shell: `cmake --build <build folder> --target package` makes
# coin-shell_<version>_<arch>.deb of what the install rules install, under /usr, and beside it
# coin-shell-dbgsym_<version>_<arch>.ddeb with the program's debugging symbols.
include(GNUInstallDirs)
set(COIN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/coin-shell)

# The package's changelog (native: changelog.gz) and machine-readable copyright file, and the lintian
# overrides, each with its reason.
add_custom_command(OUTPUT changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(coin-shell-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${COIN_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME coin-shell)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME coin-shell)
set(CPACK_PACKAGE_VENDOR "The coin-shell developers")
set(CPACK_PACKAGE_CONTACT "The coin-shell developers <coin-shell@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Native host shell of the coin mini game")
# Lines of at most 80 characters, as the control file wants them.
set(CPACK_PACKAGE_DESCRIPTION "Runs the coin mini game page in an embedded web view (WebKitGTK 6, GTK 4)
and serves its messages: store purchases through a test store, one save text
kept across runs, game states, links and deep links (sorv:// addresses).
.
The package holds the program, the bundled sample game page, a desktop entry
that makes the shell the handler of sorv:// links, an icon, AppStream metadata
and a manual page. Without a display it runs under a virtual display of its
own (--headless).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# The libraries the program links to, and so its dependencies, are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program is stripped in the package; its symbols go to the -dbgsym package (by build ID, as the
# debuggers look for them).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_OBJCOPY_EXECUTABLE ${CMAKE_SOURCE_DIR}/packaging/objcopy)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/fix-dbgsym.cmake)
# libcurl (with the first fetch) and libcrypto (with the first cipher) are loaded when first
# used, so dpkg-shlibdeps does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libssl3")
# --headless needs a virtual display and a session bus; Japanese pages need a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, xauth, dbus, fonts-noto-cjk")
include(CPack)
