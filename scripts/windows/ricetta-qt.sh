# Qt for Windows, with the sqlite3 and zlib it is built on: sourced by toolchain.sh, which sets
# PREFIX, LAVORO, JOBS, CROSS and the helpers passo, sorgente_debian and sorgente_upstream.
cp "$QUI/mingw.cmake" "$PREFIX/mingw.cmake"
TOOLCHAIN="$PREFIX/mingw.cmake"
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig"

p_zlib() {
    mkdir -p "$PREFIX/bin" "$PREFIX/lib/pkgconfig" "$PREFIX/include"
    cp /usr/$CROSS/include/zlib.h /usr/$CROSS/include/zconf.h "$PREFIX/include/"
    cp /usr/$CROSS/lib/libz.dll.a "$PREFIX/lib/"
    cp /usr/$CROSS/lib/zlib1.dll "$PREFIX/bin/"
    cat > "$PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$PREFIX
Name: zlib
Description: zlib compression library
Version: $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$PREFIX/include/zlib.h")
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
PC
}

# The amalgamation is made by the source's own build on this machine, then compiled as a DLL.
p_sqlite() {
    sorgente_debian sqlite3
    cd "$LAVORO/sqlite3"
    mkdir nativo && cd nativo
    ../configure --disable-tcl > /dev/null
    make -j"$JOBS" sqlite3.c sqlite3.h
    local opz=(-O2 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS5
        -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_THREADSAFE=1
        -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_DBSTAT_VTAB)
    $CROSS-gcc-posix "${opz[@]}" -shared sqlite3.c -o sqlite3.dll \
        -Wl,--out-implib,libsqlite3.dll.a
    cp sqlite3.dll "$PREFIX/bin/"
    cp libsqlite3.dll.a "$PREFIX/lib/"
    cp sqlite3.h ../src/sqlite3ext.h "$PREFIX/include/"
    cat > "$PREFIX/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$PREFIX
Name: SQLite
Description: SQL database engine
Version: $(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' sqlite3.h)
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
PC
}

# Debian's qtbase (its patches applied), with the host's Qt of the same version as host tools.
# The +dfsg tarball lacks wintab, hence no tablet events; TLS comes from Schannel.
p_qtbase() {
    sorgente_debian qt6-base
    mkdir "$LAVORO/qtbase-build" && cd "$LAVORO/qtbase-build"
    "$LAVORO/qt6-base/configure" -prefix "$PREFIX" -release -xplatform win32-g++ \
        -qt-host-path /usr -nomake examples -nomake tests \
        -no-feature-tabletevent -system-sqlite -system-zlib \
        -no-opengl -no-dbus -no-icu -no-openssl \
        -no-sql-odbc -no-sql-psql -no-sql-mysql -no-sql-ibase -no-sql-oci -no-sql-db2 \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DTARVENNA_QT_WINDOWS="$PREFIX" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DSQLite3_INCLUDE_DIR="$PREFIX/include" -DSQLite3_LIBRARY="$PREFIX/lib/libsqlite3.dll.a" \
        -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.dll.a"
    cmake --build . --parallel "$JOBS"
    cmake --install .
}

modulo_qt() {  # modulo_qt TARBALL NAME
    sorgente_upstream "$1" "$2"
    mkdir "$LAVORO/$2-build" && cd "$LAVORO/$2-build"
    "$PREFIX/bin/qt-cmake" -S "$LAVORO/$2" -B . -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTARVENNA_QT_WINDOWS="$PREFIX" -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    cmake --build . --parallel "$JOBS"
    cmake --install .
}
p_qtsvg() { modulo_qt qtsvg-6.4.2.tar.xz qtsvg; }
p_qtcharts() { modulo_qt qtcharts-6.4.2.tar.xz qtcharts; }

passo zlib p_zlib
passo sqlite3 p_sqlite
passo qtbase p_qtbase
passo qtsvg p_qtsvg
passo qtcharts p_qtcharts
