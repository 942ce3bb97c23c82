# The Debian package of what `cmake --install` puts in place: morvel.so and morvel-host.
# Built with `cpack` in the build tree (CPackConfig.cmake); the package file lands there.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "morvel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(MORVEL_PACKAGE_MAINTAINER "Morvel developers <morvel@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VAT code conversion plugin for a back-office host")
# The long description under the summary; CPack indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "morvel.so lists the products of the host's database with their VAT codes, lets
the user choose new codes and applies them in one transaction, converting the
prices without tax so that prices with tax stay the same. It reaches the database
through unixODBC. morvel-host loads any such plugin and calls its entry points.")
# The linked libraries (Qt 6 widgets, gui, core, xml, the C++ runtime) come from
# dpkg-shlibdeps. libodbc.so.2 is opened at run time, out of its sight, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libodbc2")
# The ODBC tools (isql to try a data source, odbcinst to register one), the drivers of the
# databases the plugin knows, the platform plugins that let morvel-host open a window, and
# Qt's own translations (the dialogs' buttons and file dialog in Portuguese).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "unixodbc, odbcinst, odbc-postgresql, libsqliteodbc, qt6-qpa-plugins, qt6-translations-l10n")
include(CPack)
