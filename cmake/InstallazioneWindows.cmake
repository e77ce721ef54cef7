# Installation on Windows: everything in one folder, as Windows programs are laid out. The
# programs, the files they read beside themselves, the DLLs they load (Qt, its plugins, the
# libraries, the compiler's runtime) and qt.conf, which tells Qt that its plugins and
# translations are in that folder too. The installer (scripts/windows/compila.sh) packs this tree.
# The release tool stays out: it is for whoever publishes the updates.
install(TARGETS tarvenna tarvenna-cli tarvenna-aggiorna RUNTIME DESTINATION .)
get_property(TARVENNA_FILE_ACCANTO GLOBAL PROPERTY TARVENNA_FILE_ACCANTO)
install(FILES ${TARVENNA_FILE_ACCANTO} DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/resources/windows/qt.conf DESTINATION .)

# Qt (with sqlite3 and zlib) and the libraries come from the toolchain's two parts, the
# compiler's runtime from mingw.
set(dll_qt Core Gui Widgets Sql Svg Network PrintSupport Charts)
foreach(modulo ${dll_qt})
    install(FILES ${TARVENNA_QT_WINDOWS}/bin/Qt6${modulo}.dll DESTINATION .)
endforeach()
file(GLOB dll_librerie
    ${TARVENNA_QT_WINDOWS}/bin/sqlite3.dll ${TARVENNA_QT_WINDOWS}/bin/zlib1.dll
    ${TARVENNA_LIBRERIE_WINDOWS}/bin/libsodium*.dll ${TARVENNA_LIBRERIE_WINDOWS}/bin/libzip*.dll
    ${TARVENNA_LIBRERIE_WINDOWS}/bin/libpugixml*.dll ${TARVENNA_LIBRERIE_WINDOWS}/bin/iconv.dll
    ${TARVENNA_LIBRERIE_WINDOWS}/bin/libmdb*.dll
    # OpenSSL's libcrypto, for the invoices' signatures.
    ${TARVENNA_LIBRERIE_WINDOWS}/bin/libcrypto*.dll)
install(FILES ${dll_librerie} DESTINATION .)
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE percorso OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${percorso}" OR NOT EXISTS "${percorso}")
        find_file(percorso_${runtime} ${runtime} PATHS /usr/x86_64-w64-mingw32/lib
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
        set(percorso ${percorso_${runtime}})
    endif()
    install(FILES ${percorso} DESTINATION .)
endforeach()

# The plugins the programs load: the platform, the style, SQLite, the image and icon formats,
# the TLS backend of Windows itself.
set(TARVENNA_PLUGIN_QT
    platforms/qwindows styles/qwindowsvistastyle sqldrivers/qsqlite imageformats/qsvg
    imageformats/qico imageformats/qjpeg imageformats/qgif iconengines/qsvgicon
    tls/qschannelbackend tls/qcertonlybackend networkinformation/qnetworklistmanager)
foreach(plugin ${TARVENNA_PLUGIN_QT})
    get_filename_component(cartella ${plugin} DIRECTORY)
    set(file ${TARVENNA_QT_WINDOWS}/plugins/${plugin}.dll)
    if(EXISTS ${file})
        install(FILES ${file} DESTINATION plugins/${cartella})
    endif()
endforeach()

# Italian texts of Qt's own dialogs, taken from the build machine's Qt of the same version.
find_file(TARVENNA_QTBASE_IT qtbase_it.qm
    PATHS /usr/share/qt6/translations ${TARVENNA_QT_WINDOWS}/translations
    NO_CMAKE_FIND_ROOT_PATH)
if(TARVENNA_QTBASE_IT)
    install(FILES ${TARVENNA_QTBASE_IT} DESTINATION translations)
endif()

# The installer script, with the project's version.
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/tarvenna.nsi.in
    ${CMAKE_BINARY_DIR}/tarvenna.nsi @ONLY)
