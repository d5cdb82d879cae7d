# The Debian package of the shell: `cmake --build <build folder> --target package` makes
# coin-shell_<version>_<arch>.deb of what the install rules install, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME coin-shell)
set(CPACK_PACKAGE_VENDOR "The coin-shell developers")
set(CPACK_PACKAGE_CONTACT "The coin-shell developers <coin-shell@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Native host shell of the coin mini game")
set(CPACK_PACKAGE_DESCRIPTION "Runs the coin mini game page in an embedded web view (WebKitGTK) and serves \
its messages: store purchases through a test store, one save text kept across runs, game states, links \
and deep links (sorv:// addresses).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links to, and so its dependencies, are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl (with the first fetch) and libcrypto (with the first cipher) are loaded when first
# used, so dpkg-shlibdeps does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libssl3")
# --headless needs a virtual display and a session bus; Japanese pages need a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xvfb, xauth, dbus, fonts-noto-cjk")
include(CPack)
