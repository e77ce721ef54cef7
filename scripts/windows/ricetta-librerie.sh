# The libraries for Windows: sourced by toolchain.sh, which sets PREFIX, LAVORO, JOBS, CROSS,
# TARVENNA_QT_WINDOWS (where zlib is) and the helpers passo, sorgente_debian and
# sorgente_upstream.
TOOLCHAIN="$TARVENNA_QT_WINDOWS/mingw.cmake"
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig:$TARVENNA_QT_WINDOWS/lib/pkgconfig"
CMAKE_CROSS=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release
    -DTARVENNA_QT_WINDOWS="$TARVENNA_QT_WINDOWS" -DTARVENNA_LIBRERIE_WINDOWS="$PREFIX"
    -DCMAKE_INSTALL_PREFIX="$PREFIX")

p_sodium() {
    sorgente_debian libsodium
    cd "$LAVORO/libsodium"
    autoreconf -fi
    ./configure --host=$CROSS --prefix="$PREFIX" --disable-static --enable-shared \
        CC=$CROSS-gcc-posix
    make -j"$JOBS"
    make install
}

p_libzip() {
    sorgente_debian libzip
    cmake -S "$LAVORO/libzip" -B "$LAVORO/libzip-build" "${CMAKE_CROSS[@]}" \
        -DBUILD_SHARED_LIBS=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        -DZLIB_INCLUDE_DIR="$TARVENNA_QT_WINDOWS/include" \
        -DZLIB_LIBRARY="$TARVENNA_QT_WINDOWS/lib/libz.dll.a"
    cmake --build "$LAVORO/libzip-build" --parallel "$JOBS"
    cmake --install "$LAVORO/libzip-build"
}

p_pugixml() {
    sorgente_debian pugixml
    cmake -S "$LAVORO/pugixml" -B "$LAVORO/pugixml-build" "${CMAKE_CROSS[@]}" \
        -DBUILD_SHARED_LIBS=ON -DPUGIXML_BUILD_TESTS=OFF
    cmake --build "$LAVORO/pugixml-build" --parallel "$JOBS"
    cmake --install "$LAVORO/pugixml-build"
}

p_iconv() {
    sorgente_upstream win-iconv-0.0.10.tar.xz win-iconv
    cd "$LAVORO/win-iconv"
    mkdir -p "$PREFIX/bin" "$PREFIX/lib" "$PREFIX/include"
    $CROSS-gcc-posix -O2 -shared -o iconv.dll win_iconv.c -Wl,--out-implib,libiconv.dll.a
    cp iconv.dll "$PREFIX/bin/"
    cp libiconv.dll.a "$PREFIX/lib/"
    cp iconv.h "$PREFIX/include/"
}

# libtool's -no-undefined makes configure's own iconv link test fail against a DLL's import
# library: the answers, known for win-iconv, are given. Built in its own tree.
p_mdbtools() {
    sorgente_upstream mdbtools-1.0.0.tar.xz mdbtools
    cd "$LAVORO/mdbtools"
    autoreconf -fi
    ./configure --host=$CROSS --prefix="$PREFIX" --disable-glib --disable-static \
        --enable-shared --disable-man \
        CC=$CROSS-gcc-posix CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib" \
        am_cv_func_iconv=yes am_cv_lib_iconv=yes am_cv_func_iconv_works=yes LIBICONV=-liconv
    make -j"$JOBS" -C src/libmdb
    make -C src/libmdb install
    make -C include install
    mkdir -p "$PREFIX/lib/pkgconfig"
    cp libmdb.pc "$PREFIX/lib/pkgconfig/"
}

# For the code that signs and checks invoices; libraries only.
p_openssl() {
    sorgente_debian openssl
    cd "$LAVORO/openssl"
    ./Configure mingw64 --cross-compile-prefix=$CROSS- --prefix="$PREFIX" --libdir=lib \
        shared no-tests CC=gcc-posix CXX=g++-posix
    make -j"$JOBS" build_libs
    make install_dev install_runtime_libs
}

passo win-iconv p_iconv
passo libmdb p_mdbtools
passo libsodium p_sodium
passo libzip p_libzip
passo pugixml p_pugixml
passo openssl p_openssl
