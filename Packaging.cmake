# The Debian package: both programs, the desktop entry, the icons, the man pages and the
# support files a working folder gets (report templates, help collection). Dependencies are
# computed from the binaries by dpkg-shlibdeps, never typed.
file(GLOB support_templates CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*.RPT ${PROJECT_SOURCE_DIR}/data/*.rpt)
if(support_templates)
    install(FILES ${support_templates} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvik)
endif()
# Generated support files (the help collection) land in the build tree's data folder.
install(DIRECTORY ${PROJECT_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvik OPTIONAL
        FILES_MATCHING PATTERN "*.qch" PATTERN "*.qhc")

# Debian wants manual pages and changelogs compressed, without a time stamp (-n).
find_program(GZIP gzip REQUIRED)

# Man pages from the programs' own --help, so that they never drift from the command table.
find_program(HELP2MAN help2man)
if(HELP2MAN)
    set(man_dir ${PROJECT_BINARY_DIR}/man)
    set(cli_sections ${man_dir}/tarvik-cli.commands)
    add_custom_command(OUTPUT ${cli_sections}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:tarvik-cli> -DOUT=${cli_sections}
                -P ${PROJECT_SOURCE_DIR}/cmake/ManCommands.cmake
        DEPENDS tarvik-cli ${PROJECT_SOURCE_DIR}/cmake/ManCommands.cmake
        VERBATIM)
    add_custom_command(OUTPUT ${man_dir}/tarvik-cli.1
        COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --version-string=${PROJECT_VERSION}
                "--name=command-line companion of Tarvik" --include=${cli_sections}
                --output=${man_dir}/tarvik-cli.1 $<TARGET_FILE:tarvik-cli>
        DEPENDS tarvik-cli ${cli_sections}
        VERBATIM)
    add_custom_command(OUTPUT ${man_dir}/tarvik.1
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
        COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --version-string=${PROJECT_VERSION}
                "--name=Cash Value Added analysis of business units"
                --output=${man_dir}/tarvik.1 $<TARGET_FILE:tarvik>
        DEPENDS tarvik
        VERBATIM)
    # Installed compressed, as Debian's policy wants manual pages.
    foreach(page tarvik tarvik-cli)
        add_custom_command(OUTPUT ${man_dir}/${page}.1.gz
            COMMAND ${GZIP} -9nkf ${man_dir}/${page}.1
            DEPENDS ${man_dir}/${page}.1
            VERBATIM)
    endforeach()
    add_custom_target(man ALL DEPENDS ${man_dir}/tarvik.1 ${man_dir}/tarvik-cli.1 ${man_dir}/tarvik.1.gz
                                      ${man_dir}/tarvik-cli.1.gz)
    install(FILES ${man_dir}/tarvik.1.gz ${man_dir}/tarvik-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Who answers for the package: its Maintainer field and its changelog's signature. The
# repository names no address of its own: set it for a package that is handed out.
set(TARVIK_MAINTAINER "Tarvik developers <packages@tarvik.invalid>" CACHE STRING
    "Maintainer of the Debian package, as Name <mail>")
# The package's copyright and changelog, in /usr/share/doc/tarvik as Debian's policy wants them.
set(doc_dir ${PROJECT_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/data/package/changelog ${doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
    COMMAND ${GZIP} -9nkf ${doc_dir}/changelog
    DEPENDS ${doc_dir}/changelog
    VERBATIM)
add_custom_target(package_doc ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VENDOR "Tarvik")
set(CPACK_PACKAGE_CONTACT "${TARVIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cash Value Added analysis of business units")
# Lines under 80 columns, as the control file's extended description wants them.
set(CPACK_PACKAGE_DESCRIPTION "Tarvik keeps the strategic investments, yearly operating figures, currencies
and CPI series of business units and computes their operating cash flow
demand, cash value added, CVA index, NPV developments and value drivers,
shown in grids, charts and reports. tarvik-cli runs the same calculations
headless.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt SQLite driver is a plugin, loaded at run time, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# The PostgreSQL driver, the same kind of plugin, is needed only for master data on a server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_STRIP_FILES ON)
include(CPack)
