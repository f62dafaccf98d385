#!/usr/bin/env bash
# Builds the Windows x64 release of xiema on this Debian machine: Qt for Windows from Debian's own
# source of the same Qt version (once, into a cache outside the clone), then xiema.exe and
# xiema-cli.exe from the same sources as Linux, then dist/xiema-<version>-windows-x64.zip and
# dist/xiema-<version>-setup.exe.
#
#   bash scripts/windows.sh            build everything (Qt only when its inputs changed)
#   bash scripts/windows.sh --packages install what the build needs (apt), nothing more
#   bash scripts/windows.sh --qt       build (or reuse) Qt for Windows only
#   bash scripts/windows.sh --test     build, then run the Windows smoke suite under wine
#
# XIEMA_WIN_CACHE names the cache (default /var/cache/xiema-win); XIEMA_WIN_JOBS the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${XIEMA_WIN_CACHE:-/var/cache/xiema-win}
jobs=${XIEMA_WIN_JOBS:-$(nproc)}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
build=$root/build-win
mingw_runtime=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

stage_start=0
stage() { stage_start=$(date +%s); echo "== $*"; }
stage_done() { echo "   ($(( $(date +%s) - stage_start )) s)"; }

# Qt's features that this tool does not use, or whose third-party sources Debian's tarball lacks.
qt_options=(-release -shared -xplatform win32-g++ -qt-host-path /usr
            -nomake examples -nomake tests -no-opengl -no-dbus -no-icu
            -sql-sqlite -system-sqlite -sql-psql -no-sql-odbc -no-sql-mysql -no-sql-ibase -no-sql-oci
            -no-sql-db2
            -no-feature-network -no-feature-accessibility -no-feature-tabletevent
            -no-feature-testlib -no-feature-concurrent -no-feature-xml
            -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz)

install_packages() {
  local packages=(build-essential cmake ninja-build dpkg-dev qt6-base-dev qt6-base-dev-tools
                  qt6-translations-l10n g++-mingw-w64-x86-64-posix wine64 xvfb xdotool
                  x11-apps imagemagick nsis zip unzip fonts-wqy-microhei tcl libz-mingw-w64-dev)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
}

# Qt's Windows build comes from Debian's source package of the Qt that Linux uses: a deb-src entry
# for the machine's own suites, in a file of its own.
add_source_entry() {
  local own=/etc/apt/sources.list.d/debian.sources
  local entry=/etc/apt/sources.list.d/xiema-deb-src.sources
  local list_entry=/etc/apt/sources.list.d/xiema-deb-src.list
  [ -f "$entry" ] || [ -f "$list_entry" ] && return
  if [ -f "$own" ]; then
    sed -e 's/^Types:.*/Types: deb-src/' "$own" | "${sudo_cmd[@]}" tee "$entry" >/dev/null
  elif grep -q '^deb ' /etc/apt/sources.list 2>/dev/null; then
    # An older machine with its suites in the one-line format.
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee "$list_entry" >/dev/null
  else
    echo "windows.sh: no Debian sources found; add a deb-src entry for qt6-base by hand" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" apt-get update -qq
}

source_version() {
  apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -1
}

# Downloads a source package into a folder of its own: the newest version the mirror serves whole
# (a security suite may list a version whose files are already gone). Prints the version fetched.
fetch_source() {
  local package=$1 folder=$2 version
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -Vru); do
    "${sudo_cmd[@]}" rm -rf "$folder"
    "${sudo_cmd[@]}" mkdir -p "$folder"
    if (cd "$folder" && "${sudo_cmd[@]}" apt-get source --download-only -qq "$package=$version" >/dev/null 2>&1); then
      echo "$version"
      return
    fi
  done
  echo "windows.sh: no version of the source package $package could be downloaded" >&2
  return 1
}

# OpenSSL for libpq's TLS, from Debian's own openssl source, as DLLs beside the programs: libpq's
# makefiles link only the libraries they name, and a static libcrypto also needs Windows' crypt32.
# Windows looks in the program's own folder first, so the shipped DLLs are the ones loaded.
build_openssl() {
  local version src
  stage "OpenSSL for Windows"
  version=$(fetch_source openssl "$cache/src/ssl")
  echo "   openssl $version into $cache/ssl"
  "${sudo_cmd[@]}" tar -xf "$(ls "$cache"/src/ssl/openssl_*.orig.tar.* | grep -v '\.asc$' | head -1)" -C "$cache/src/ssl"
  src=$(find "$cache/src/ssl" -maxdepth 1 -mindepth 1 -type d | head -1)
  (cd "$src" &&
    "${sudo_cmd[@]}" env CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib \
      RC=x86_64-w64-mingw32-windres ./Configure mingw64 shared no-tests no-module no-legacy \
      --prefix="$cache/ssl" --libdir=lib >"$cache/openssl.log" 2>&1 &&
    nice -n 10 "${sudo_cmd[@]}" make -j "$jobs" build_libs >>"$cache/openssl.log" 2>&1 &&
    "${sudo_cmd[@]}" make install_dev >>"$cache/openssl.log" 2>&1) || { tail -40 "$cache/openssl.log"; exit 1; }
  built_versions+="openssl $version"$'\n'
  stage_done
}

# libpq for Qt's PostgreSQL driver, from Debian's own source of the PostgreSQL client Linux uses.
build_libpq() {
  local version src
  stage "libpq for Windows"
  version=$(fetch_source postgresql-15 "$cache/src/pq")
  echo "   postgresql-15 $version (libpq) into $cache/pq"
  "${sudo_cmd[@]}" tar -xf "$(ls "$cache"/src/pq/postgresql-15_*.orig.tar.* | head -1)" -C "$cache/src/pq"
  src=$(find "$cache/src/pq" -maxdepth 1 -mindepth 1 -type d | head -1)
  (cd "$src" &&
    "${sudo_cmd[@]}" ./configure --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
      --without-readline --without-zlib --without-icu --with-ssl=openssl \
      --with-includes="$cache/ssl/include" --with-libraries="$cache/ssl/lib" --prefix="$cache/pq" \
      >"$cache/libpq.log" 2>&1 &&
    nice -n 10 "${sudo_cmd[@]}" make -j "$jobs" -C src/interfaces/libpq all-lib >>"$cache/libpq.log" 2>&1 &&
    # The check that libpq calls no exit() reads the DLL with the build machine's nm; the DLL is
    # not that nm's to read, so the check is marked done.
    "${sudo_cmd[@]}" touch src/interfaces/libpq/libpq-refs-stamp &&
    "${sudo_cmd[@]}" make -C src/interfaces/libpq install >>"$cache/libpq.log" 2>&1 &&
    "${sudo_cmd[@]}" make -C src/include install >>"$cache/libpq.log" 2>&1) || { tail -40 "$cache/libpq.log"; exit 1; }
  built_versions+="postgresql-15 $version"$'\n'
  stage_done
}

# Qt SQL's SQLite driver links SQLite from Debian's own source of the SQLite that Linux uses: the
# amalgamation is generated on this machine (it needs tclsh) and compiled for Windows as a static
# library the driver takes in whole, so no sqlite DLL travels with the release.
build_sqlite() {
  local version tarball src
  stage "SQLite for Windows"
  version=$(fetch_source sqlite3 "$cache/src/sqlite")
  echo "   sqlite3 $version into $cache/sqlite"
  "${sudo_cmd[@]}" mkdir -p "$cache/sqlite-build" "$cache/sqlite/include" "$cache/sqlite/lib"
  tarball=$(ls "$cache"/src/sqlite/sqlite3_*.orig.tar.* | grep -v -- -www | head -1)
  "${sudo_cmd[@]}" tar -xf "$tarball" -C "$cache/src/sqlite"
  src=$(find "$cache/src/sqlite" -maxdepth 1 -mindepth 1 -type d | head -1)
  (cd "$cache/sqlite-build" &&
    "${sudo_cmd[@]}" "$src/configure" --disable-tcl >"$cache/sqlite-configure.log" 2>&1 &&
    "${sudo_cmd[@]}" make sqlite3.c >>"$cache/sqlite-configure.log" 2>&1 &&
    nice -n 10 "${sudo_cmd[@]}" x86_64-w64-mingw32-gcc-posix -O2 -c sqlite3.c -o sqlite3.o \
      -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_OMIT_LOAD_EXTENSION \
      >>"$cache/sqlite-configure.log" 2>&1 &&
    "${sudo_cmd[@]}" x86_64-w64-mingw32-ar rcs "$cache/sqlite/lib/libsqlite3.a" sqlite3.o &&
    "${sudo_cmd[@]}" cp sqlite3.h sqlite3ext.h "$cache/sqlite/include/") ||
    { tail -40 "$cache/sqlite-configure.log"; exit 1; }
  "${sudo_cmd[@]}" rm -rf "$cache/sqlite-build"
  built_versions+="sqlite3 $version"$'\n'
  stage_done
}

# What the cache is built from: the newest source version of each package the mirror lists, the
# options, the toolchain file and the compiler. Any change rebuilds the cache.
cache_stamp_text() {
  local package version
  for package in qt6-base sqlite3 openssl postgresql-15; do
    version=$(source_version "$package")
    [ -n "$version" ] || { echo "windows.sh: no source package $package" >&2; exit 1; }
    echo "$package $version"
  done
  echo "${qt_options[*]}"
  sha256sum "$toolchain" | cut -d' ' -f1
  x86_64-w64-mingw32-g++-posix --version | head -1
}

build_qt() {
  add_source_entry
  local stamp_text stamp version tarball src
  stamp_text=$(cache_stamp_text)
  stamp=$(printf '%s' "$stamp_text" | sha256sum | cut -d' ' -f1)
  if [ -f "$cache/qt/stamp" ] && [ "$(cat "$cache/qt/stamp")" = "$stamp" ]; then
    echo "== Qt for Windows: reusing $cache/qt ($(grep -v '^qt6-base ' "$cache/qt/built.txt" 2>/dev/null | paste -sd, -))"
    return
  fi
  echo "== Qt for Windows: building SQLite, OpenSSL, libpq and qt6-base into $cache"
  "${sudo_cmd[@]}" mkdir -p "$cache"
  "${sudo_cmd[@]}" rm -rf "$cache/src" "$cache/qt-build" "$cache/qt" "$cache/sqlite" "$cache/sqlite-build" \
    "$cache/ssl" "$cache/pq"
  built_versions=
  build_sqlite
  build_openssl
  build_libpq
  stage "Qt for Windows: configuring and building qt6-base"
  version=$(fetch_source qt6-base "$cache/src/qt")
  echo "   qt6-base $version into $cache/qt"
  "${sudo_cmd[@]}" mkdir -p "$cache/qt-build"
  tarball=$(ls "$cache"/src/qt/qt6-base_*.orig.tar.* | head -1)
  "${sudo_cmd[@]}" tar -xf "$tarball" -C "$cache/src/qt"
  src=$(find "$cache/src/qt" -maxdepth 1 -mindepth 1 -type d | head -1)
  (cd "$cache/qt-build" &&
    "${sudo_cmd[@]}" "$src/configure" -prefix "$cache/qt" "${qt_options[@]}" -- \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DSQLite3_INCLUDE_DIR="$cache/sqlite/include" -DSQLite3_LIBRARY="$cache/sqlite/lib/libsqlite3.a" \
      -DPostgreSQL_INCLUDE_DIR="$cache/pq/include" -DPostgreSQL_LIBRARY="$cache/pq/lib/libpq.a" \
      -G Ninja >"$cache/configure.log" 2>&1) || { tail -40 "$cache/configure.log"; exit 1; }
  (cd "$cache/qt-build" &&
    nice -n 10 "${sudo_cmd[@]}" cmake --build . -j "$jobs" >"$cache/build.log" 2>&1 &&
    "${sudo_cmd[@]}" cmake --install . >"$cache/install.log" 2>&1) || { tail -40 "$cache/build.log"; exit 1; }
  local driver
  for driver in qsqlite qsqlpsql; do
    [ -f "$cache/qt/plugins/sqldrivers/$driver.dll" ] ||
      { echo "windows.sh: Qt for Windows was built without its $driver driver" >&2; exit 1; }
  done
  built_versions+="qt6-base $version"$'\n'
  printf '%s\n' "$stamp" | "${sudo_cmd[@]}" tee "$cache/qt/stamp" >/dev/null
  printf '%s\n' "$stamp_text" | "${sudo_cmd[@]}" tee "$cache/qt/stamp.txt" >/dev/null
  printf '%s' "$built_versions" | "${sudo_cmd[@]}" tee "$cache/qt/built.txt" >/dev/null
  "${sudo_cmd[@]}" rm -rf "$cache/qt-build" "$cache/src"
  stage_done
}

# libqrencode for the labels' QR codes, from Debian's own source of the one Linux uses, as a DLL
# beside the programs. It has a cache folder and a stamp of its own: adding or updating it never
# touches Qt's stamp, so it never rebuilds Qt.
qrencode_stamp_text() {
  local version
  version=$(source_version qrencode)
  [ -n "$version" ] || { echo "windows.sh: no source package qrencode" >&2; exit 1; }
  echo "qrencode $version"
  echo "-DWITH_TOOLS=NO -DWITHOUT_PNG=YES -DBUILD_SHARED_LIBS=YES"
  sha256sum "$toolchain" | cut -d' ' -f1
  x86_64-w64-mingw32-gcc-posix --version | head -1
}

build_qrencode() {
  local stamp_text stamp version tarball src work
  stamp_text=$(qrencode_stamp_text)
  stamp=$(printf '%s' "$stamp_text" | sha256sum | cut -d' ' -f1)
  if [ -f "$cache/qrencode/stamp" ] && [ "$(cat "$cache/qrencode/stamp")" = "$stamp" ]; then
    echo "== libqrencode for Windows: reusing $cache/qrencode"
    return
  fi
  stage "libqrencode for Windows"
  work=$cache/qrencode-work
  "${sudo_cmd[@]}" rm -rf "$work" "$cache/qrencode"
  "${sudo_cmd[@]}" mkdir -p "$work/src"
  version=$(source_version qrencode)
  # Only the upstream tarball is built: a mirror that lost the Debian part of the package still
  # serves it.
  (cd "$work/src" && "${sudo_cmd[@]}" apt-get source --download-only -qq "qrencode=$version" >/dev/null 2>&1) || true
  tarball=$(ls "$work"/src/qrencode_*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1)
  [ -n "$tarball" ] || { echo "windows.sh: the source of qrencode $version could not be downloaded" >&2; exit 1; }
  echo "   qrencode $version into $cache/qrencode"
  "${sudo_cmd[@]}" tar -xf "$tarball" -C "$work/src"
  src=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d | head -1)
  ("${sudo_cmd[@]}" cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DWITH_TOOLS=NO -DWITHOUT_PNG=YES -DBUILD_SHARED_LIBS=YES \
      -DCMAKE_INSTALL_PREFIX="$cache/qrencode" >"$cache/qrencode.log" 2>&1 &&
    nice -n 10 "${sudo_cmd[@]}" cmake --build "$work/build" -j "$jobs" >>"$cache/qrencode.log" 2>&1 &&
    "${sudo_cmd[@]}" cmake --install "$work/build" >>"$cache/qrencode.log" 2>&1) ||
    { tail -40 "$cache/qrencode.log"; exit 1; }
  printf '%s\n' "$stamp" | "${sudo_cmd[@]}" tee "$cache/qrencode/stamp" >/dev/null
  printf '%s\n' "$stamp_text" | "${sudo_cmd[@]}" tee "$cache/qrencode/stamp.txt" >/dev/null
  "${sudo_cmd[@]}" rm -rf "$work"
  stage_done
}

version() {
  sed -n 's/^project(xiema VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"
}

# xiema.exe, xiema-cli.exe and the checks the smoke suite runs, from the same sources as Linux.
build_programs() {
  stage "Programs: xiema.exe, xiema-cli.exe"
  # A build folder configured against another cache's Qt starts over: CMake keeps the Qt it found.
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^Qt6_DIR:PATH=$cache/qt/" "$build/CMakeCache.txt"; then
    rm -rf "$build"
  fi
  # The clone's own toolchain file: the one Qt was built with may belong to another clone.
  "$cache/qt/bin/qt-cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DXIEMA_QRENCODE_DIR="$cache/qrencode" >/dev/null
  nice -n 10 cmake --build "$build" -j "$jobs"
  stage_done
}

# The folder a dealer gets: the programs, Qt and the MinGW runtime, settings, caption, texts.
stage_release() {
  local v=$1 out=$2
  rm -rf "$out"
  mkdir -p "$out/platforms" "$out/styles" "$out/sqldrivers" "$out/translations" "$out/image"
  cp "$build/bin/xiema.exe" "$build/bin/xiema-cli.exe" "$out/"
  cp "$cache/qt/bin/Qt6Core.dll" "$cache/qt/bin/Qt6Gui.dll" "$cache/qt/bin/Qt6Widgets.dll" "$cache/qt/bin/Qt6Sql.dll" \
     "$cache/qt/bin/Qt6PrintSupport.dll" "$out/"
  # The labels' QR codes.
  cp "$cache/qrencode/lib/libqrencode.dll" "$out/"
  cp "$cache/qt/plugins/platforms/qwindows.dll" "$out/platforms/"
  # The records of operations are kept in SQLite (linked into the driver: no sqlite DLL).
  cp "$cache/qt/plugins/sqldrivers/qsqlite.dll" "$out/sqldrivers/"
  # Shared jobs and records on a server: Qt's PostgreSQL driver, libpq and its OpenSSL, the DLLs
  # beside the programs, where Windows looks for them first.
  cp "$cache/qt/plugins/sqldrivers/qsqlpsql.dll" "$out/sqldrivers/"
  cp "$cache/pq/bin/libpq.dll" "$cache"/ssl/bin/libcrypto-3-x64.dll "$cache"/ssl/bin/libssl-3-x64.dll "$out/"
  if [ -f "$cache/qt/plugins/styles/qwindowsvistastyle.dll" ]; then
    cp "$cache/qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
  fi
  cp "$mingw_runtime/libstdc++-6.dll" "$mingw_runtime/libgcc_s_seh-1.dll" \
     /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/"
  # Debian ships the MinGW runtime with its symbols (libstdc++ alone is 23 MB); the dealer needs none.
  x86_64-w64-mingw32-strip --strip-unneeded "$out"/lib*.dll "$out"/*.exe "$out"/sqldrivers/*.dll
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$out/translations/"
  # The Windows copy names the Windows places the settings are read from.
  cp "$root/packaging/windows/xiema.ini" "$out/"
  cp "$root/image/1.txt" "$out/image/"
  # Qt finds its plugins and translations beside the programs, wherever they are installed.
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$out/qt.conf"
  # Notepad opens UTF-8 with its byte order mark on every Windows version.
  { printf '\xEF\xBB\xBF'; sed -e "s/@VERSION@/$v/" -e 's/$/\r/' "$root/packaging/windows/readme.txt"; } \
    >"$out/说明.txt"
}

# The uninstaller's own list: every file of the release, then its folders deepest first, each
# removed only when empty, so nothing the setup did not put there is deleted.
write_uninstall_list() {
  local staged=$1 list=$2 path
  : >"$list"
  while IFS= read -r path; do
    printf '  Delete "$INSTDIR\\%s"\n' "${path//\//\\}" >>"$list"
  done < <(cd "$staged" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  while IFS= read -r path; do
    printf '  RMDir "$INSTDIR\\%s"\n' "${path//\//\\}" >>"$list"
  done < <(cd "$staged" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)
}

package() {
  local v
  v=$(version)
  stage "Release $v: dist/xiema-$v-windows-x64.zip and dist/xiema-$v-setup.exe"
  local folder="xiema-$v"
  local staged="$build/stage/$folder"
  stage_release "$v" "$staged"
  mkdir -p "$root/dist"
  rm -f "$root/dist/xiema-$v-windows-x64.zip" "$root/dist/xiema-$v-setup.exe"
  (cd "$build/stage" && zip -q -r -X "$root/dist/xiema-$v-windows-x64.zip" "$folder")
  write_uninstall_list "$staged" "$build/stage/uninstall-list.nsh"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$v" -DSTAGE="$staged" \
    -DFILE_LIST="$build/stage/uninstall-list.nsh" \
    -DOUTFILE="$root/dist/xiema-$v-setup.exe" "$root/packaging/windows/xiema.nsi"
  ls -l "$root/dist/xiema-$v-windows-x64.zip" "$root/dist/xiema-$v-setup.exe"
  stage_done
}

mode=${1:-all}
case "$mode" in
  all|--packages|--qt|--test) ;;
  *) echo "usage: bash scripts/windows.sh [--packages|--qt|--test]" >&2; exit 2 ;;
esac
started=$(date +%s)
stage "Packages"
install_packages
[ "$mode" = --packages ] && { add_source_entry; exit 0; }
stage_done
build_qt
[ "$mode" = --qt ] && exit 0
build_qrencode
build_programs
package
if [ "$mode" = --test ]; then
  stage "Linux build of the virtual radio and the reference command line"
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  nice -n 10 cmake --build "$root/build" -j "$jobs" --target xiema-radio xiema-cli
  stage_done
  v=$(version)
  XIEMA_WIN_RELEASE="$build/stage/xiema-$v" XIEMA_WIN_SETUP="$root/dist/xiema-$v-setup.exe" \
    XIEMA_WIN_CHECKS="$build/bin" XIEMA_LINUX_BIN="$root/build/bin" bash "$root/scripts/windows-smoke.sh"
fi
echo "== Windows: all done in $(( $(date +%s) - started )) s"
