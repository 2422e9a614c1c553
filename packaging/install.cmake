# Installation and the Debian package.
#
#   cmake --install build --prefix P   the programs into P/bin, the README and
#                                      an example settings file into
#                                      P/share/doc/tarnel-maintenance
#   cd build && cpack -G DEB           the same under /usr, plus the
#                                      configuration file /etc/tarnel/tarnel.ini
#                                      (mode 0600, no password)
include(GNUInstallDirs)

install(TARGETS schema-upgrade tariff-remap tariff-revise persons-editor
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES README.md config/tarnel.ini.example
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)

# The system-wide settings file belongs to the package only: a plain
# `cmake --install` must never write into the machine's /etc.
install(FILES config/tarnel.ini.example
        DESTINATION /etc/tarnel RENAME tarnel.ini
        PERMISSIONS OWNER_READ OWNER_WRITE
        COMPONENT settings EXCLUDE_FROM_ALL)
# Debian asks every package for a copyright file and a changelog.
install(FILES packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}
        COMPONENT package EXCLUDE_FROM_ALL)
set(changelog ${CMAKE_BINARY_DIR}/changelog)
configure_file(packaging/changelog.Debian.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND gzip -n -9 -c ${changelog} > ${changelog}.gz
  DEPENDS ${changelog})
add_custom_target(debian-changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}
        COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Tarnel II")
set(CPACK_PACKAGE_CONTACT "Tarnel II maintenance <maintenance@tarnel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maintenance programs of the Tarnel II database")
set(CPACK_PACKAGE_DESCRIPTION
    "Four desktop programs that maintain the MySQL database of the Tarnel II
customs-warehouse, inward-processing and invoicing application: the schema
upgrade, the 2022 tariff remap and revision, and the persons editor.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs settings package)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The server's own dump client writes the backups before a run's first change.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "mariadb-client | default-mysql-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
