# The Debian package of what `cmake --install` puts in place: morvel.so and morvel-host.
# Built with `cpack` in the build tree (CPackConfig.cmake); the package file lands there.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "morvel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(MORVEL_PACKAGE_MAINTAINER "Morvel developers <morvel@example.org>" CACHE STRING
    "The Maintainer field of the Debian package (packaging/changelog names it too)")
# Trees configured before kept the earlier default, an address at localhost that lintian refuses.
if(MORVEL_PACKAGE_MAINTAINER STREQUAL "Morvel developers <morvel@localhost>")
  set_property(CACHE MORVEL_PACKAGE_MAINTAINER PROPERTY VALUE "Morvel developers <morvel@example.org>")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VAT code conversion plugin for a back-office host")
# The long description under the summary; CPack indents its lines (at most 79 characters
# each once indented).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "morvel.so lists the products of the host's database with their VAT codes,
lets the user choose new codes and applies them in one transaction, converting
the prices without tax so that prices with tax stay the same. It reaches the
database through unixODBC. morvel-host loads any such plugin and calls its
entry points. morvel-convert applies a conversion plan without the window, at
the hour a rate changes, and reverts a recorded conversion exactly.")
# The linked libraries (Qt 6 widgets, gui, core, xml, the C++ runtime) come from
# dpkg-shlibdeps, run by PackageDepends.cmake. libodbc.so.2 is opened at run time, out of
# its sight, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libodbc2")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake")
# The ODBC tools (isql to try a data source, odbcinst to register one), the drivers of the
# databases the plugin knows, and Qt's own Portuguese texts for its dialogs. The platform
# plugins that open a window (xcb, offscreen) come with libqt6gui6, a dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "unixodbc, odbcinst, odbc-postgresql, libsqliteodbc, qt6-translations-l10n")
include(CPack)
