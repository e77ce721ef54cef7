# Installation as a Linux user expects it: the programs and every file they expect beside
# themselves together under /opt/tarvenna (the program's own folder, which a user cannot write:
# what the program writes goes to the shared or settings folder), the two programs on the PATH
# through /usr/bin, the desktop entry, icons, AppStream data, manual pages and completion in the
# system's places. `cmake --build build --target package` makes the Debian package.
include(GNUInstallDirs)

set(TARVENNA_CARTELLA_INSTALLAZIONE "/opt/tarvenna")
set(TARVENNA_LINUX ${CMAKE_SOURCE_DIR}/resources/linux)

# Programs and the files beside them.
# The updater goes beside the program, where "Aggiornamento on line" looks for it; in this
# folder, which its user cannot write, it tells that the package manager owns the updates.
install(TARGETS tarvenna tarvenna-cli tarvenna-aggiorna
    RUNTIME DESTINATION ${TARVENNA_CARTELLA_INSTALLAZIONE})
foreach(programma tarvenna tarvenna-cli)
    install(CODE "
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/bin\")
        file(CREATE_LINK \"${TARVENNA_CARTELLA_INSTALLAZIONE}/${programma}\"
             \"\$ENV{DESTDIR}/usr/bin/${programma}\" SYMBOLIC)")
endforeach()
# Files the programs read from their own folder; each piece of the program that ships one adds
# it to this property.
get_property(TARVENNA_FILE_ACCANTO GLOBAL PROPERTY TARVENNA_FILE_ACCANTO)
if(TARVENNA_FILE_ACCANTO)
    install(FILES ${TARVENNA_FILE_ACCANTO} DESTINATION ${TARVENNA_CARTELLA_INSTALLAZIONE})
endif()
# The list, for the test of the installed tree.
string(REPLACE ";" "\n" elenco_accanto "${TARVENNA_FILE_ACCANTO}")
file(WRITE ${CMAKE_BINARY_DIR}/file_accanto_al_programma.txt "${elenco_accanto}\n")

# Desktop entry, icons, AppStream.
install(FILES ${TARVENNA_LINUX}/tarvenna.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icone/tarvenna.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
add_executable(svg_in_png ${TARVENNA_LINUX}/svg_in_png.cpp)
target_link_libraries(svg_in_png PRIVATE tarvenna_settings Qt6::Gui Qt6::Svg)
set(icone_png "")
foreach(lato 16 32 48 64 128 256)
    set(png ${CMAKE_BINARY_DIR}/icone/${lato}/tarvenna.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icone/${lato}
        COMMAND svg_in_png ${CMAKE_SOURCE_DIR}/resources/icone/tarvenna.svg ${png} ${lato}
        DEPENDS svg_in_png ${CMAKE_SOURCE_DIR}/resources/icone/tarvenna.svg VERBATIM)
    list(APPEND icone_png ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${lato}x${lato}/apps)
endforeach()
add_custom_target(icone_png ALL DEPENDS ${icone_png})
configure_file(${TARVENNA_LINUX}/it.tarvenna.Tarvenna.metainfo.xml
    ${CMAKE_BINARY_DIR}/it.tarvenna.Tarvenna.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/it.tarvenna.Tarvenna.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and completion. The command-line tool's page carries its own --help text.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/tarvenna-cli.1
    COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:tarvenna-cli>
        -DMODELLO=${TARVENNA_LINUX}/tarvenna-cli.1.in -DPAGINA=${CMAKE_BINARY_DIR}/man/tarvenna-cli.1
        -P ${CMAKE_SOURCE_DIR}/cmake/PaginaManualeCli.cmake
    DEPENDS tarvenna-cli ${TARVENNA_LINUX}/tarvenna-cli.1.in
        ${CMAKE_SOURCE_DIR}/cmake/PaginaManualeCli.cmake VERBATIM)
# Compressed as the system keeps them, where there is gzip to do it.
find_program(TARVENNA_GZIP gzip)
if(TARVENNA_GZIP)
    set(pagine "")
    foreach(pagina ${TARVENNA_LINUX}/tarvenna.1 ${CMAKE_BINARY_DIR}/man/tarvenna-cli.1)
        get_filename_component(nome ${pagina} NAME)
        set(compressa ${CMAKE_BINARY_DIR}/man/${nome}.gz)
        add_custom_command(OUTPUT ${compressa}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${TARVENNA_GZIP} ${pagina} ${compressa}
            DEPENDS ${pagina} VERBATIM)
        list(APPEND pagine ${compressa})
        install(FILES ${compressa} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
    add_custom_target(pagine_manuale ALL DEPENDS ${pagine})
endif()
install(FILES ${TARVENNA_LINUX}/tarvenna-cli.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tarvenna-cli)

# Package documents: copyright, changelog, and the one lintian tag the /opt layout raises.
configure_file(${TARVENNA_LINUX}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
install(FILES ${TARVENNA_LINUX}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvenna)
if(TARVENNA_GZIP)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
        COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${TARVENNA_GZIP}
            ${CMAKE_BINARY_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz
        DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
    add_custom_target(changelog_debian ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvenna)
endif()
install(FILES ${TARVENNA_LINUX}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME tarvenna)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvenna)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Programs go to /opt/tarvenna, an absolute place: the package is staged with DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_CONTACT "Tarvenna <assistenza@tarvenna.it>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvenna <assistenza@tarvenna.it>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scadenzario dei pagamenti e degli incassi")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvenna tiene lo scadenzario dei pagamenti e degli incassi di una piccola
 azienda: per ogni selezione di movimenti li elenca, li conta e ne totalizza
 incassi, pagamenti e saldo. Tiene anche l'anagrafica dei clienti e dei
 fornitori e la configurazione dell'azienda; stampa, esporta in un foglio di
 calcolo e fa copie di salvataggio. Più copie del programma possono usare lo
 stesso archivio da una cartella di rete.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so shlibdeps cannot see them: the SQLite driver, the Italian texts of Qt's
# own dialogs, the SVG icon loader and the fonts the forms are drawn with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-translations-l10n, libqt6svg6, qt6-qpa-plugins, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvenna.it")
include(CPack)
