# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads, which
# std::thread and Qt need). The toolchain's two parts in the cache (scripts/windows/toolchain.sh)
# come as cache variables: TARVENNA_QT_WINDOWS (Qt, sqlite3, zlib) and, once built,
# TARVENNA_LIBRERIE_WINDOWS (the other libraries).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVENNA_QT_WINDOWS TARVENNA_LIBRERIE_WINDOWS)
set(CMAKE_FIND_ROOT_PATH ${TARVENNA_QT_WINDOWS} ${TARVENNA_LIBRERIE_WINDOWS} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config finds the Windows libraries only. The build machine's programs that the project
# builds during its build start from the build's environment, which this does not change.
set(pkgconfig_windows "")
foreach(prefisso ${TARVENNA_QT_WINDOWS} ${TARVENNA_LIBRERIE_WINDOWS})
    string(APPEND pkgconfig_windows "${prefisso}/lib/pkgconfig:")
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfig_windows}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
