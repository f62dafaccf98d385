#!/usr/bin/env bash
# Builds the Debian package: dist/xiema_<version>_amd64.deb (the version is the project's, in
# CMakeLists.txt). Install it with `apt install ./dist/xiema_<version>_amd64.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --packaging

# Built with the flags Debian builds its own packages with (optimisation, hardening).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
# Only what the package holds is built: the tests and the benchmark stay out of this tree.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build build-package -j "$(nproc)" --target xiema xiema-cli xiema-radio xiema_install_files
rm -f build-package/xiema_*.deb
(cd build-package && cpack -G DEB >/dev/null)
mkdir -p dist
rm -f dist/xiema_*.deb
mv build-package/xiema_*.deb dist/
ls dist/xiema_*.deb
