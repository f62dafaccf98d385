#!/usr/bin/env bash
# Builds the Debian package and checks it as a user would meet it: lintian, the desktop file and
# metainfo validators, then installs it on this machine, runs the installed programs against a
# virtual radio and the window offscreen, and purges it again, leaving no file behind.
# Installs as root, through sudo when run as another user.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/package.sh >/dev/null
deb=$(ls dist/xiema_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)
work=$(mktemp -d)
radio=
installed=
cleanup() {
  [ -z "$radio" ] || { kill "$radio" 2>/dev/null; wait "$radio" 2>/dev/null || true; }
  # A check that failed half-way leaves no package behind either.
  [ -z "$installed" ] || "${apt_get[@]}" purge xiema >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package check: $*" >&2; exit 1; }

echo "package check: $deb"
lintian --fail-on error "$deb" \
  || fail "lintian reports errors"

# A package of the same version left from an earlier run would be kept instead of this one.
if dpkg-query -W -f='${Status}' xiema 2>/dev/null | grep -q "ok installed"; then
  "${apt_get[@]}" purge xiema >/dev/null
fi
installed=yes
"${apt_get[@]}" install "./$deb" >/dev/null || fail "installing $deb"
dpkg-query -L xiema >"$work/files"

desktop=$(grep '^/usr/share/applications/.*\.desktop$' "$work/files")
metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/files")
desktop-file-validate "$desktop" || fail "$desktop"
appstreamcli validate --no-net "$metainfo" >"$work/appstream" || { cat "$work/appstream"; fail "$metainfo"; }
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo names another version than $version"
grep -qx '/lib/udev/rules.d/60-xiema.rules' "$work/files" || fail "no udev rule for programming cables"

[ "$(/usr/bin/xiema-cli --version)" = "xiema-cli $version" ] || fail "xiema-cli --version: $(/usr/bin/xiema-cli --version)"
[ "$(/usr/bin/xiema --version)" = "xiema $version" ] || fail "xiema --version: $(/usr/bin/xiema --version)"

# The installed programs against an installed virtual radio, with no settings but the shipped ones:
# the dealer password comes from /usr/share/xiema/xiema.ini.
export XIEMA_VIRTUAL_DIR="$work/ports" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config"
export XIEMA_NO_MACHINE_PORTS=1 XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XIEMA_VIRTUAL_DIR" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
# Virtual radios are only trusted in a folder closed to other users.
chmod 700 "$XDG_RUNTIME_DIR" "$XIEMA_VIRTUAL_DIR"
touch "$work/stamp"
/usr/bin/xiema-radio --name package-radio --memory "$work/radio.mem" >/dev/null 2>"$work/radio.log" &
radio=$!
for _ in $(seq 50); do [ -e "$XIEMA_VIRTUAL_DIR/package-radio" ] && break; sleep 0.1; done
[ "$(/usr/bin/xiema-cli ports)" = package-radio ] || fail "xiema-cli ports: $(/usr/bin/xiema-cli ports)"
/usr/bin/xiema-cli read-main --port package-radio >"$work/read-main" 2>&1 \
  || { cat "$work/read-main"; fail "xiema-cli read-main with the shipped dealer password"; }

# The window, offscreen: it shows the caption from /usr/share/xiema and quits.
caption=$(head -n 1 /usr/share/xiema/image/1.txt | tr -d '\r' | iconv -f GBK -t UTF-8)
title=$(QT_QPA_PLATFORM=offscreen XIEMA_QUIT_WHEN_SHOWN=1 timeout 30 /usr/bin/xiema) || fail "xiema did not show its window"
[ "$title" = "$caption" ] || fail "window title \"$title\", caption \"$caption\""
[ -z "$(find /usr/share/xiema /usr/bin -newer "$work/stamp" -print -quit)" ] || fail "xiema wrote into /usr"
kill "$radio"; wait "$radio" 2>/dev/null || true; radio=

"${apt_get[@]}" purge xiema >/dev/null || fail "purging xiema"
installed=
left=()
while read -r path; do
  [ -d "$path" ] || [ ! -e "$path" ] || left+=("$path")
done <"$work/files"
[ -e /usr/share/xiema ] && left+=(/usr/share/xiema)
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
echo "package check: xiema $version built, validated, installed, run and purged"
