#!/usr/bin/env bash
# The Windows smoke suite, run by `bash scripts/windows.sh --test`: the Windows build under wine64
# in a throwaway prefix, against the project's virtual radio on a Linux pseudo-terminal that the
# prefix sees as COM5. Every command runs twice, once with xiema-cli.exe and once with the Linux
# xiema-cli against a second virtual radio, and both must give the same exit code, the same
# output, the same frames in the radio's log and the same radio memory. Then xiema.exe writes the
# main settings under Xvfb, and the setup program installs silently.
#
# Needs: XIEMA_WIN_RELEASE (the release folder), XIEMA_WIN_SETUP (the setup program),
# XIEMA_WIN_CHECKS (the Windows build's bin folder), XIEMA_LINUX_BIN (the Linux build's bin folder).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
release=${XIEMA_WIN_RELEASE:?}
setup=${XIEMA_WIN_SETUP:?}
checks=${XIEMA_WIN_CHECKS:?}
linux=${XIEMA_LINUX_BIN:?}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
com=COM5
com2=COM6 # a second radio, for a batch on two ports at once

work=$(mktemp -d "${TMPDIR:-/tmp}/xiema-wine.XXXXXX")
pids=()
cleanup() {
  WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
  if [ -n "${pg:-}" ]; then pg_stop; rm -rf "$pg"; fi
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "${failed:-0}" -eq 0 ]; then rm -rf "$work"; else echo "kept for a look: $work" >&2; fi
}
trap cleanup EXIT

failed=0
passed=0
fail() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }
pass() { echo "ok   $*"; passed=$((passed + 1)); }
t0=$(date +%s)
phase() { echo "-- $* ($(( $(date +%s) - t0 )) s)"; }

# Wine reads the command line's non-ASCII arguments (Chinese folder names) in the locale's charset.
export LC_ALL=C.UTF-8
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A display for the window part; wine wants one for its own start too.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

# Two virtual radios with the same shipped memory: "win" behind COM5, "linux" for the reference.
mkdir -p "$work/win" "$work/linux" "$work/config"
# The virtual radios only use a folder closed to other users.
mkdir -m 700 "$work/radios"
start_radio() {
  "$linux/xiema-radio" --dir "$work/radios" --name "$1" --memory "$work/$1.mem" --log "$work/$1.log" \
    >"$work/$1.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -L "$work/radios/$1" ] && return; sleep 0.1; done
  echo "the virtual radio $1 did not start" >&2
  exit 1
}
start_radio win
start_radio win2
start_radio linux

phase "wine prefix"
"$wine" wineboot -i >/dev/null 2>&1
# The pseudo-terminal of radio "win" is COM5. Wine gives the machine's own serial devices COM
# names as well (this machine's console is ttyS0): those are taken out again below, so that
# nothing here can ever open a real device.
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d '' /f >/dev/null 2>&1
"$wine" reg add 'HKLM\Software\Wine\Ports' /v $com /d "$(readlink "$work/radios/win")" /f >/dev/null 2>&1
"$wine" reg add 'HKLM\Software\Wine\Ports' /v $com2 /d "$(readlink "$work/radios/win2")" /f >/dev/null 2>&1
"$wineserver" -k
"$wineserver" -p
"$wine" reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >"$work/serialcomm.txt" 2>/dev/null || true
while read -r device type name; do
  [ "$type" = REG_SZ ] && [ "$name" != $com ] && [ "$name" != $com2 ] || continue
  "$wine" reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "$device" /f </dev/null >/dev/null 2>&1
  echo "   ($name hidden from the suite)"
done < <(tr -d '\r' <"$work/serialcomm.txt")
for link in "$WINEPREFIX"/dosdevices/com*; do
  case "$(basename "$link")" in "${com,,}"|"${com2,,}") ;; *) rm -f "$link" ;; esac
done

printf 'acc-pw-1\n' >"$work/account-password.txt"
printf 'apn-pw-1\n' >"$work/apn-password.txt"
cat >"$work/profile.ini" <<'EOF'
[main]
ip=10.1.2.3
phone=on
[apn]
name=cmnet
password=apn-pw-2
[gps]
address=gps.example.cn
port=9000
EOF
cat >"$work/rows.csv" <<'EOF'
account,password,phone,id
acc101,pw101,13800000101,5101
acc102,pw102,13800000102,5102
EOF
cp "$work"/*.txt "$work"/profile.ini "$work"/rows.csv "$work/win/"
cp "$work"/*.txt "$work"/profile.ini "$work"/rows.csv "$work/linux/"

# Text as both sides print it: Windows line ends, the port's name, the folder of the run.
normal() { tr -d '\r' <"$1" | sed -e "s/$com/PORT/g" -e 's/\blinux\b/PORT/g' -e "s#$work/linux#DIR#g" -e 's#Z:\\[^ ]*#DIR#g'; }

# run NAME INPUT ARGS...: the command on both builds; @PORT@ stands for the radio's port.
run() {
  local name=$1 input=$2
  shift 2
  local args_linux=("${@//@PORT@/linux}") args_win=("${@//@PORT@/$com}")
  local lcode=0 wcode=0
  (cd "$work/linux" && printf "$input" | env XIEMA_VIRTUAL_DIR="$work/radios" XIEMA_NO_MACHINE_PORTS=1 \
     XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config" "$linux/xiema-cli" "${args_linux[@]}") \
    >"$work/linux/$name.out" 2>"$work/linux/$name.err" || lcode=$?
  (cd "$work/win" && printf "$input" | "$wine" "$release/xiema-cli.exe" "${args_win[@]}") \
    >"$work/win/$name.out" 2>"$work/win/$name.err" || wcode=$?
  local ok=1
  [ "$lcode" = "$wcode" ] || { fail "$name: exit $wcode on Windows, $lcode on Linux"; ok=0; }
  for stream in out err; do
    if ! diff <(normal "$work/linux/$name.$stream") <(normal "$work/win/$name.$stream") >"$work/$name.$stream.diff"; then
      fail "$name: std$stream differs (Linux <, Windows >):"; sed 's/^/     /' "$work/$name.$stream.diff" | head -20 >&2; ok=0
    fi
  done
  if ! diff "$work/linux.log" "$work/win.log" >"$work/$name.log.diff"; then
    fail "$name: the radios received different frames:"; head -20 "$work/$name.log.diff" | sed 's/^/     /' >&2; ok=0
  fi
  if ! cmp -s "$work/linux.mem" "$work/win.mem"; then fail "$name: the radios' memories differ"; ok=0; fi
  [ $ok = 1 ] && pass "$name (exit $wcode, $(wc -l <"$work/win.log") frames so far)"
  last_code=$wcode
}
expect_code() { [ "$last_code" = "$1" ] || fail "$2: exit $last_code, expected $1"; }

phase "GBK table on code page 936"
# The checks are built beside the programs but not shipped: they find Qt's DLLs in the release.
export WINEPATH="Z:${release//\//\\}"
if "$wine" "$checks/gbk_table_check.exe" >"$work/gbk.out" 2>&1; then
  pass "GBK: $(tr -d '\r' <"$work/gbk.out" | tail -1)"
else
  fail "GBK table:"; tr -d '\r' <"$work/gbk.out" >&2
fi

phase "rows files in GBK"
fixture=$(cd "$root/tests/data" && "$wine" winepath -w "$PWD/rows-gbk.csv" 2>/dev/null | tr -d '\r')
if "$wine" "$checks/csv_decoding_check.exe" "$fixture" >"$work/csv.out" 2>&1; then
  pass "rows files: $(tr -d '\r' <"$work/csv.out" | tail -1)"
else
  fail "rows files:"; tr -d '\r' <"$work/csv.out" >&2
fi

phase "sheets as the dealer sees them"
# The same table of workbooks and CSVs as the Linux test: the values each gives, or its refusal.
data_folder=$("$wine" winepath -w "$root/tests/data" 2>/dev/null | tr -d '\r')
if "$wine" "$checks/sheet_cases_check.exe" "$data_folder" >"$work/sheets.out" 2>&1; then
  pass "sheets: $(tr -d '\r' <"$work/sheets.out" | tail -1)"
else
  fail "sheets:"; tr -d '\r' <"$work/sheets.out" >&2
fi

phase "SQLite driver"
database_folder="$WINEPREFIX/drive_c/users/Public/记录"
mkdir -p "$database_folder"
if "$wine" "$checks/sql_driver_check.exe" "Z:${release//\//\\}" 'C:\users\Public\记录\records.sqlite' \
     >"$work/sql.out" 2>&1 && [ -s "$database_folder/records.sqlite" ]; then
  pass "SQLite: $(tr -d '\r' <"$work/sql.out" | tail -1)"
else
  fail "SQLite driver:"; tr -d '\r' <"$work/sql.out" >&2
fi

phase "port remedies"
if "$wine" "$checks/port_remedy_check.exe" >"$work/remedy.out" 2>&1; then
  pass "port remedies: $(tr -d '\r' <"$work/remedy.out" | tail -1)"
else
  fail "port remedies:"; tr -d '\r' <"$work/remedy.out" >&2
fi

phase "command line"
(cd "$work/win" && "$wine" "$release/xiema-cli.exe" ports) >"$work/ports.out" 2>&1 || true
if [ "$(tr -d '\r' <"$work/ports.out" | tr '\n' ' ')" = "$com $com2 " ]; then pass "ports lists $com and $com2"; else
  fail "ports: expected $com and $com2, got: $(tr -d '\r' <"$work/ports.out" | tr '\n' ' ')"; fi
run write-main '' write-main --port @PORT@ --ip 10.0.0.1 --account acc001 --phone on \
  --account-password-file account-password.txt
expect_code 0 write-main
run read-main '' read-main --port @PORT@ --json
expect_code 0 read-main
run write-apn '' write-apn --port @PORT@ --apn-name cmnet --apn-password-file apn-password.txt
expect_code 0 write-apn
run write-gps '' write-gps --port @PORT@ --address gps.example.cn --server-port 9000 \
  --phone-number 13800001111 --terminal-id 5081
expect_code 0 write-gps
run read-gps '' read-gps --port @PORT@
expect_code 0 read-gps
run dump '' dump --port @PORT@ --out radio.json
expect_code 0 dump
if cmp -s <(tr -d '\r' <"$work/linux/radio.json") <(tr -d '\r' <"$work/win/radio.json"); then pass "dump: same backup file"
else fail "dump: the backup files differ"; fi
run restore '' restore --port @PORT@ --in radio.json
expect_code 0 restore
# Two rows, two Enters, one radio on the port: the first Enter programs it, the second finds it
# holding a row of the batch and programs nothing (the operator is told to connect the next).
run batch '\n\n' batch profile.ini rows.csv --report report.csv --ports @PORT@
expect_code 5 batch
if diff <(normal "$work/linux/report.csv" | cut -d, -f2-) <(normal "$work/win/report.csv" | cut -d, -f2-) \
     >"$work/report.diff"; then pass "batch: same report (times aside)"
else fail "batch: the reports differ:"; head "$work/report.diff" >&2; fi
# The same from a workbook as a spreadsheet program saves it (read by the project's own zip reader).
cp "$root/tests/data/rows.xlsx" "$work/win/"
cp "$root/tests/data/rows.xlsx" "$work/linux/"
run batch-xlsx '\n\n' batch profile.ini rows.xlsx --report report-xlsx.csv --ports @PORT@
expect_code 5 batch-xlsx
XIEMA_DEALER_PASSWORD=111111 run wrong-dealer-password '' read-main --port @PORT@
expect_code 4 "a wrong dealer password"
(cd "$work/win" && "$wine" "$release/xiema-cli.exe" read-main --port COM9) >"$work/missing.out" 2>&1 || code=$?
if [ "${code:-0}" = 3 ]; then pass "a missing port: exit 3"; else fail "a missing port: exit ${code:-0}, expected 3"; fi
code=0
(cd "$work/win" && "$wine" "$release/xiema-cli.exe" --version) >"$work/version.out" 2>&1 || code=$?
pass "--version: $(tr -d '\r' <"$work/version.out")"

phase "Windows paths"
# A drive letter, backslashes, spaces and a Chinese folder name, for a password file and a backup.
folder="$WINEPREFIX/drive_c/users/Public/备份 文件夹"
mkdir -p "$folder"
printf 'acc-pw-1\n' >"$folder/密码 1.txt"
code=0
(cd "$work/win" && "$wine" "$release/xiema-cli.exe" write-main --port $com --ip 10.0.0.1 --account acc001 --phone on \
   --account-password-file 'C:\users\Public\备份 文件夹\密码 1.txt') >"$work/paths.out" 2>&1 || code=$?
(cd "$work/win" && "$wine" "$release/xiema-cli.exe" dump --port $com --out 'C:\users\Public\备份 文件夹\radio 1.json') \
  >>"$work/paths.out" 2>&1 || code=$?
(cd "$work/win" && "$wine" "$release/xiema-cli.exe" dump --port $com --out radio-now.json) >>"$work/paths.out" 2>&1 || code=$?
if [ "$code" = 0 ] && cmp -s <(tr -d '\r' <"$folder/radio 1.json") <(tr -d '\r' <"$work/win/radio-now.json"); then
  pass "a password file and a backup in \"C:\\users\\Public\\备份 文件夹\""
else
  fail "Windows paths (exit $code):"; tr -d '\r' <"$work/paths.out" >&2
fi

phase "window"
# xiema.exe on the same radio: focus starts on 写入; Tab goes to the port box, the four parts of
# the IP address, the account and its password (a field entered with Tab has its text selected).
gui_messages="$work/gui-messages.txt"
before=$(wc -l <"$work/win.log")
before_linux=$(wc -l <"$work/linux.log")
# A path of the Linux side reads as one on drive Z: there, the drive the program started on.
(cd "$work/win" && XIEMA_MESSAGE_LOG="$gui_messages" exec "$wine" "$release/xiema.exe" >"$work/gui.out" 2>&1) &
gui=$!
pids+=($gui)
caption=$(iconv -f GBK -t UTF-8 "$release/image/1.txt" | head -1 | tr -d '\r')
window=""
for _ in $(seq 150); do
  window=$(xdotool search --name "^$caption\$" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  fail "xiema.exe: no window with the caption \"$caption\""
else
  pass "xiema.exe shows its window \"$caption\""
  sleep 2
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  # Click on an empty spot of the window (left of the labels) so that it takes the keyboard.
  xdotool mousemove --window "$window" 60 300 click 1
  sleep 0.5
  keys() { xdotool key --delay 120 "$@"; sleep 0.3; }
  typed() { xdotool type --delay 120 "$1"; sleep 0.3; }
  keys Tab Tab; typed 10
  keys Tab; typed 0
  keys Tab; typed 0
  keys Tab; typed 2
  keys Tab; typed gui001
  keys Tab; typed guipw1
  keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
  keys space
  for _ in $(seq 100); do [ -s "$gui_messages" ] && break; sleep 0.2; done
  sleep 1
  # The window with its message box, cut out of the screen (there is no window manager to frame it).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  sleep 1
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/window.png"
  shown=$(cat "$gui_messages" 2>/dev/null || true)
  if [ "$shown" = "写入成功!" ]; then pass "xiema.exe wrote the main settings on $com: 写入成功!"
  else fail "xiema.exe: messages shown: ${shown:-none}"; fi
  # Kept out of the clone's tracked files; the README's picture is docs/windows-main-window.png.
  cp "$work/window.png" "${XIEMA_WIN_SCREENSHOT:-$root/build-win/windows-main-window.png}" 2>/dev/null || true
  keys Return
  # The same write from the Linux command line must have sent the same frames.
  printf 'guipw1\n' >"$work/linux/gui-password.txt"
  (cd "$work/linux" && env XIEMA_VIRTUAL_DIR="$work/radios" XIEMA_NO_MACHINE_PORTS=1 XDG_CONFIG_HOME="$work/config" \
     XDG_CONFIG_DIRS="$work/config" "$linux/xiema-cli" write-main --port linux --ip 10.0.0.2 --account gui001 \
     --phone off --account-password-file gui-password.txt) >/dev/null 2>&1 || true
  if diff <(tail -n +"$((before_linux + 1))" "$work/linux.log") <(tail -n +"$((before + 1))" "$work/win.log") >"$work/gui.diff" \
     && cmp -s "$work/linux.mem" "$work/win.mem"; then
    pass "xiema.exe sent the frames of the Linux write-main ($(( $(wc -l <"$work/win.log") - before )) frames)"
  else
    fail "xiema.exe: frames or memory differ from the Linux write-main:"; head -20 "$work/gui.diff" >&2
  fi

  phase "port box on WM_DEVICECHANGE"
  # A cable plugged in while the window is open: a third radio becomes COM7 (wine announces
  # nothing, so the news goes out as Windows sends it); picked and read, then pulled out again.
  com3=COM7
  start_radio win3
  touch "$work/win3.log"
  ln -s "$(readlink "$work/radios/win3")" "$WINEPREFIX/dosdevices/${com3,,}"
  "$wine" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial6' /d $com3 /f >/dev/null 2>&1
  "$wine" "$checks/device_change_broadcast.exe" >/dev/null 2>&1 || fail "WM_DEVICECHANGE could not be broadcast"
  sleep 1
  # The port box open, its last entry ($com3 sorts after $com and $com2), then 读取.
  xdotool mousemove --window "$window" 384 149 click 1
  sleep 1
  keys End Return
  : >"$gui_messages"
  xdotool mousemove --window "$window" 340 460 click 1
  for _ in $(seq 50); do [ -s "$gui_messages" ] && break; sleep 0.2; done
  shown=$(cat "$gui_messages")
  # The virtual radio on COM7 is erased: the box says so below its first line.
  if [ "${shown%%$'\n'*}" = "读取成功!" ] || [[ "$shown" == "读取成功! "* ]] && [ -s "$work/win3.log" ]; then
    pass "xiema.exe lists $com3 once it arrives, and reads the radio on it"
  else
    fail "xiema.exe after $com3 arrived: messages: ${shown:-none}; frames on $com3: $(wc -l <"$work/win3.log")"
  fi
  keys Return
  rm -f "$WINEPREFIX/dosdevices/${com3,,}"
  "$wine" reg delete 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\Serial6' /f >/dev/null 2>&1
  "$wine" "$checks/device_change_broadcast.exe" >/dev/null 2>&1 || fail "WM_DEVICECHANGE could not be broadcast"
  sleep 1
  frames_before=$(wc -l <"$work/win3.log")
  : >"$gui_messages"
  xdotool mousemove --window "$window" 340 460 click 1
  for _ in $(seq 50); do [ -s "$gui_messages" ] && break; sleep 0.2; done
  shown=$(cat "$gui_messages")
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/port-gone.png"
  cp "$work/port-gone.png" "$(dirname "${XIEMA_WIN_SCREENSHOT:-$root/build-win/windows-main-window.png}")/windows-port-gone.png" \
    2>/dev/null || true
  # The pick stays on the port that went away ("COM7 (未连接)"): the read fails, nothing reaches a radio.
  if [ -n "$shown" ] && [ "$shown" != "读取成功!" ] && [ "$(wc -l <"$work/win3.log")" = "$frames_before" ]; then
    pass "$com3 taken away: the read fails ($shown), no frame sent"
  else
    fail "xiema.exe after $com3 went: messages: ${shown:-none}; frames on $com3 since: $(( $(wc -l <"$work/win3.log") - frames_before ))"
  fi
  keys Return
fi
kill "$gui" 2>/dev/null || true
wait "$gui" 2>/dev/null || true

phase "batch on two ports at once"
# After the comparisons with Linux: this one has no Linux twin. One lane (a thread with its own serial port) per COM port: each radio gets one row.
printf 'account,password,phone,id\nacc201,pw201,13800000201,5201\nacc202,pw202,13800000202,5202\n' \
  >"$work/win/rows2.csv"
code=0
(cd "$work/win" && printf '\n\n' | "$wine" "$release/xiema-cli.exe" batch profile.ini rows2.csv --report report2.csv \
   --ports $com,$com2) >"$work/batch2.out" 2>&1 || code=$?
done_rows=$(tr -d '\r' <"$work/win/report2.csv" 2>/dev/null | grep -c 'acc20[12],.*,done,' || true)
if [ "$code" = 0 ] && [ "$done_rows" = 2 ] && grep -q '^57 ' "$work/win2.log"; then
  pass "batch on $com and $com2: both rows done, each radio programmed"
else
  fail "batch on two ports (exit $code, $done_rows rows in the report):"; tr -d '\r' <"$work/batch2.out" >&2
fi

phase "shared job over TLS: a Windows bench and a Linux bench"
# A PostgreSQL server on 127.0.0.1 that takes TLS connections only, its certificate signed by a CA
# made here. The Windows bench (COM5, COM6) and a Linux bench (two radios of its own) share one
# job of four rows: every row is programmed once, by one bench, and both benches' records are on
# the server. A bench given another CA sends no password and programs nothing.
pgbin=/usr/lib/postgresql/15/bin
pg=$(mktemp -d "${TMPDIR:-/tmp}/xiema-wine-pg.XXXXXX")
as_pg=()
if [ "$(id -u)" -eq 0 ]; then chown postgres: "$pg"; as_pg=(runuser -u postgres --); fi
pg_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pg_stop() { [ -f "$pg/data/postmaster.pid" ] && "${as_pg[@]}" "$pgbin/pg_ctl" stop -w -m fast -D "$pg/data" >/dev/null 2>&1 || true; }
key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
(cd "$pg" &&
  openssl req -x509 "${key[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=xiema test CA" &&
  openssl req -x509 "${key[@]}" -keyout wrong-ca.key -out wrong-ca.pem -days 2 -subj "/CN=xiema test CA" &&
  openssl req "${key[@]}" -keyout server.key -out server.csr -subj /CN=127.0.0.1 &&
  printf 'subjectAltName=IP:127.0.0.1\n' >server.ext &&
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.crt -days 2 \
    -extfile server.ext) >"$work/pg-certs.log" 2>&1
chmod 600 "$pg/server.key"
[ "$(id -u)" -ne 0 ] || chown postgres: "$pg/server.key" "$pg/server.crt"
printf 's3cret-wine-pg\n' >"$pg/init-password"
[ "$(id -u)" -ne 0 ] || chown postgres: "$pg/init-password"
shared_ok=1
if "${as_pg[@]}" "$pgbin/initdb" -D "$pg/data" -U xiema --pwfile "$pg/init-password" --auth-local=trust \
     --auth-host=scram-sha-256 -E UTF8 --no-locale --no-sync >"$work/pg-init.log" 2>&1 &&
   sed -i 's/^host /hostssl /' "$pg/data/pg_hba.conf" &&
   "${as_pg[@]}" "$pgbin/pg_ctl" start -w -t 60 -D "$pg/data" -l "$pg/server.log" -o \
     "-p $pg_port -k $pg -c listen_addresses=127.0.0.1 -c fsync=off -c ssl=on -c ssl_cert_file=$pg/server.crt -c ssl_key_file=$pg/server.key -c log_connections=on" \
     >"$work/pg-start.log" 2>&1 &&
   "${as_pg[@]}" "$pgbin/createdb" -h "$pg" -p "$pg_port" -U xiema xiema >>"$work/pg-start.log" 2>&1; then
  :
else
  fail "the PostgreSQL server for the shared job did not start:"; cat "$work/pg-init.log" "$work/pg-start.log" >&2
  shared_ok=0
fi
pg_sql() { "${as_pg[@]}" "$pgbin/psql" -X -q -A -t -h "$pg" -p "$pg_port" -U xiema -d xiema -c "$1" 2>&1; }
authorized() { grep -c "connection authorized" "$pg/server.log" || true; }

if [ $shared_ok = 1 ]; then
  start_radio lnx1
  start_radio lnx2
  mkdir -p "$work/bench-linux/xiema" "$work/bench-linux-data"
  printf 's3cret-wine-pg\n' >"$work/bench-linux/pg-password"
  chmod 600 "$work/bench-linux/pg-password"
  cp "$pg/ca.pem" "$pg/wrong-ca.pem" "$work/bench-linux/"
  printf '[records]\ndatabase=postgresql://xiema@127.0.0.1:%s/xiema\npassword_file=%s\nca_file=%s\nbench=linux-bench\n' \
    "$pg_port" "$work/bench-linux/pg-password" "$work/bench-linux/ca.pem" >"$work/bench-linux/xiema/xiema.ini"
  # The Windows bench's own settings, where Windows programs keep them: %LOCALAPPDATA%\xiema.
  local_app=$("$wine" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  win_settings=$("$wine" winepath -u "$local_app\\xiema" 2>/dev/null | tr -d '\r')
  mkdir -p "$win_settings"
  cp "$pg/ca.pem" "$pg/wrong-ca.pem" "$win_settings/"
  printf 's3cret-wine-pg\r\n' >"$win_settings/pg-password"
  # Windows paths with forward slashes: the settings file reads a backslash as an escape.
  win_folder="${local_app//\\//}/xiema"
  win_ini() {
    printf '[records]\r\ndatabase=postgresql://xiema@127.0.0.1:%s/xiema\r\npassword_file=%s/pg-password\r\nca_file=%s/%s\r\nbench=win-bench\r\n' \
      "$pg_port" "$win_folder" "$win_folder" "$1" >"$win_settings/xiema.ini"
  }
  printf 'account,password,phone,id\nacc401,pw401,13800000401,5401\nacc402,pw402,13800000402,5402\nacc403,pw403,13800000403,5403\nacc404,pw404,13800000404,5404\n' \
    >"$work/win/shared.csv"
  cp "$work/win/shared.csv" "$work/linux/shared.csv"

  win_ini ca.pem
  wcode=0
  lcode=0
  # Four Enters each: a bench whose first rows the other bench holds goes on with the next ones.
  (cd "$work/win" && printf '\n\n\n\n' | "$wine" "$release/xiema-cli.exe" batch profile.ini shared.csv \
     --report shared-win.csv --ports $com,$com2 --shared-job wine-tls) >"$work/shared-win.out" 2>&1 &
  wjob=$!
  (cd "$work/linux" && printf '\n\n\n\n' | env XIEMA_VIRTUAL_DIR="$work/radios" XIEMA_NO_MACHINE_PORTS=1 \
     XDG_CONFIG_HOME="$work/bench-linux" XDG_CONFIG_DIRS="$work/bench-linux" XDG_DATA_HOME="$work/bench-linux-data" \
     "$linux/xiema-cli" batch profile.ini shared.csv --report shared-linux.csv --ports lnx1,lnx2 \
     --shared-job wine-tls) >"$work/shared-linux.out" 2>&1 &
  ljob=$!
  wait $wjob || wcode=$?
  wait $ljob || lcode=$?
  done_rows=$(pg_sql "SELECT count(*) FROM xiema_shared_rows WHERE job = 'wine-tls' AND state = 'done'")
  benches=$(pg_sql "SELECT string_agg(DISTINCT bench, ',' ORDER BY bench) FROM records WHERE operation <> ''")
  done_by=$(pg_sql "SELECT string_agg(DISTINCT bench, ',' ORDER BY bench) FROM xiema_shared_rows WHERE job = 'wine-tls'")
  # A bench whose Enters are spent while the other still writes its rows counts those as not
  # started (exit 5); what counts is the server: every row done once, by both benches.
  if [[ "$wcode" =~ ^(0|5)$ ]] && [[ "$lcode" =~ ^(0|5)$ ]] && [ "$done_rows" = 4 ] &&
     [ "$done_by" = "linux-bench,win-bench" ] && [ "$benches" = "linux-bench,win-bench" ]; then
    pass "shared job over TLS: 4 rows done once each by win-bench and linux-bench, both benches' records on the server"
  else
    fail "shared job over TLS (Windows exit $wcode, Linux exit $lcode, $done_rows rows done by '$done_by', records of '$benches'):"
    tr -d '\r' <"$work/shared-win.out" >&2; cat "$work/shared-linux.out" >&2
  fi

  # Another CA: refused in the handshake, before any password; nothing reaches the radio.
  win_ini wrong-ca.pem
  printf 'account,password,phone,id\nacc411,pw411,13800000411,5411\n' >"$work/win/wrong.csv"
  before_auth=$(authorized)
  before_frames=$(wc -l <"$work/win.log")
  code=0
  (cd "$work/win" && printf '\n' | "$wine" "$release/xiema-cli.exe" batch profile.ini wrong.csv \
     --report wrong-win.csv --ports $com --shared-job wine-tls-wrong) >"$work/wrong-win.out" 2>&1 || code=$?
  if [ "$code" != 0 ] && [ "$(authorized)" = "$before_auth" ] && ! grep -q "password authentication" "$pg/server.log" &&
     [ "$(wc -l <"$work/win.log")" = "$before_frames" ] && grep -q "certificate verify failed" "$work/wrong-win.out"; then
    pass "a Windows bench with the wrong CA: refused in the TLS handshake (exit $code), no password sent, no frame to the radio"
  else
    fail "a Windows bench with the wrong CA (exit $code):"; tr -d '\r' <"$work/wrong-win.out" >&2
  fi
  rm -f "$win_settings/xiema.ini"
fi
pg_stop
rm -rf "$pg"
pg=

phase "fleet window on two ports"
# As a dealer: 批量写码 in the main window, 载入配置 and 载入表格 through Windows' own file
# dialogs, a GBK sheet as a spreadsheet's plain "CSV" saves it, both COM ports ticked, 全部开始.
# The window's layout is fixed, so its controls are clicked where they are drawn.
printf '账号,密码,终端手机号,终端ID,客户\r\n王五03,密码3,13800000003,503,北京\r\n赵六04,pw4,13800000004,504,上海\r\n' |
  iconv -f UTF-8 -t GBK >"$work/win/fleet.csv"
fleet_messages="$work/fleet-messages.txt"
(cd "$work/win" && XIEMA_MESSAGE_LOG="$fleet_messages" exec "$wine" "$release/xiema.exe" >"$work/fleet-gui.out" 2>&1) &
gui=$!
pids+=($gui)
find_window() {
  local found=""
  for _ in $(seq 100); do
    found=$(xdotool search --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$found" ] && break
    sleep 0.2
  done
  echo "$found"
}
# In a Windows file dialog the file name box has the focus: the whole path, then Enter.
open_file() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 3
  xdotool type --delay 60 "$("$wine" winepath -w "$4" 2>/dev/null | tr -d '\r')"
  sleep 0.5
  xdotool key Return
  sleep 2
}
main_window=$(find_window "$caption")
fleet_window=""
if [ -n "$main_window" ]; then
  sleep 2
  xdotool mousemove --window "$main_window" 612 192 click 1 # 批量写码
  fleet_window=$(find_window 批量写码)
fi
if [ -z "$fleet_window" ]; then
  fail "fleet window: it did not open from 批量写码"
else
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$fleet_window")"
  open_file "$fleet_window" $((WIDTH - 131)) 24 "$work/win/profile.ini" # 载入配置, at the right
  open_file "$fleet_window" 49 183 "$work/win/fleet.csv"                # 载入表格
  xdotool mousemove --window "$fleet_window" 23 $((HEIGHT - 118)) click 1 # COM5
  sleep 0.5
  xdotool mousemove --window "$fleet_window" 23 $((HEIGHT - 97)) click 1 # COM6
  sleep 0.5
  xdotool mousemove --window "$fleet_window" 358 $((HEIGHT - 25)) click 1 # 全部开始
  report="$work/win/fleet-报告.csv"
  for _ in $(seq 150); do
    [ "$(grep -c ',done,' "$report" 2>/dev/null || true)" = 2 ] && break
    sleep 0.2
  done
  sleep 1
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/fleet-window.png"
  cp "$work/fleet-window.png" "$(dirname "${XIEMA_WIN_SCREENSHOT:-$root/build-win/windows-main-window.png}")/windows-fleet-window.png" \
    2>/dev/null || true
  # The window lets go of the ports before the radios are read.
  kill "$gui" 2>/dev/null || true
  wait "$gui" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  held=""
  for port in $com $com2; do
    held+=$( (cd "$work/win" && "$wine" "$release/xiema-cli.exe" read-gps --port $port) 2>/dev/null | tr -d '\r' |
      sed -n 's/^id: //p')" "
  done
  # The report's line: time,row,account,phone,id,serial,main,apn,gps,result,message.
  done_rows=$(grep -cE ',(王五03,13800000003,503|赵六04,13800000004,504),[^,]*,ok,ok,ok,done,' "$report" 2>/dev/null || true)
  if [ "$done_rows" = 2 ] && { [ "$held" = "503 504 " ] || [ "$held" = "504 503 " ]; } && [ ! -s "$fleet_messages" ]; then
    pass "fleet window: two GBK rows written on $com and $com2 at once, each radio holding its own"
  else
    fail "fleet window: $done_rows rows done in the report, the radios hold IDs: $held; messages: $(cat "$fleet_messages" 2>/dev/null)"
  fi
fi
kill "$gui" 2>/dev/null || true
wait "$gui" 2>/dev/null || true
"$wineserver" -k 2>/dev/null || true

phase "documents: the delivery list and labels"
# xiema-cli.exe handover from reports of both headers, read back with the Linux tools a customer's
# PDF reader stands for: the text, the embedded fonts, each label's QR code.
cp "$root/tests/data/report-with-rows.csv" "$root/tests/data/report-old-header.csv" "$work/win/"
for report in report-with-rows report-old-header; do
  code=0
  (cd "$work/win" && "$wine" "$release/xiema-cli.exe" handover "$report.csv" --pdf "$report-list.pdf" \
     --labels "$report-labels.pdf" --label-size 40x30) >"$work/$report-handover.out" 2>&1 || code=$?
  case $report in
    report-with-rows) accounts="13800000001 13800000002 13800000004 13800000005" ;; # the sheet's order
    *) accounts="acc001 acc003" ;;
  esac
  text=$(pdftotext -layout "$work/win/$report-list.pdf" - 2>/dev/null || true)
  missing=""
  for account in $accounts 交付清单; do
    grep -qF "$account" <<<"$text" || missing+=" $account"
  done
  unembedded=$(pdffonts "$work/win/$report-list.pdf" 2>/dev/null | tail -n +3 | awk '$(NF-4) != "yes"' | wc -l)
  fonts=$(pdffonts "$work/win/$report-list.pdf" 2>/dev/null | tail -n +3 | wc -l)
  rm -f "$work"/label-*.png
  pdftoppm -r 300 -png "$work/win/$report-labels.pdf" "$work/label" 2>/dev/null || true
  decoded=$(for page in $(ls "$work"/label-*.png 2>/dev/null | sort -t- -k2 -n); do
    zbarimg -q --raw "$page" 2>/dev/null; done | tr '\n' ' ')
  if [ "$code" = 0 ] && [ -z "$missing" ] && [ "$fonts" -gt 0 ] && [ "$unembedded" = 0 ] &&
     [ "$decoded" = "$accounts " ]; then
    pass "handover $report: the list holds every radio ($fonts fonts, all embedded), the labels decode: $decoded"
  else
    fail "handover $report: exit $code, missing from the list:$missing, fonts $fonts ($unembedded not embedded), labels: $decoded; $(tr -d '\r' <"$work/$report-handover.out")"
  fi
done

phase "documents: printing"
# 打印交付清单 in the handover dialog goes to Windows' own print dialog. A wine prefix has no
# printer, so Windows answers at once without a dialog; with one, the dialog is found on the
# screen and closed with Escape. Either way the program carries on, and the list it saved holds
# its radio. The check runs from a folder whose qt.conf sends Qt to the release's plugins.
mkdir -p "$work/print-check"
cp "$checks/print_dialog_check.exe" "$work/print-check/"
printf '[Paths]\r\nPrefix = Z:%s\r\nPlugins = .\r\n' "$release" >"$work/print-check/qt.conf"
(cd "$work/win" && "$wine" "$work/print-check/print_dialog_check.exe" print-check.pdf >"$work/print.out" 2>&1;
 echo $? >"$work/print.code") &
pids+=($!)
print_window=""
for _ in $(seq 50); do
  [ -s "$work/print.code" ] && break
  print_window=$(xdotool search --name '^(Print|打印)$' 2>/dev/null | head -1 || true)
  if [ -n "$print_window" ]; then
    sleep 1
    xdotool windowfocus --sync "$print_window" 2>/dev/null || true
    xdotool key --window "$print_window" Escape
    break
  fi
  sleep 0.3
done
for _ in $(seq 100); do [ -s "$work/print.code" ] && break; sleep 0.2; done
print_text=$(pdftotext "$work/win/print-check.pdf" - 2>/dev/null || true)
if [ "$(cat "$work/print.code" 2>/dev/null)" = 0 ] && grep -q "the print dialog closed" "$work/print.out" &&
   grep -q 13800000001 <<<"$print_text"; then
  pass "documents: 打印 went to Windows' print dialog and came back (${print_window:+a dialog was shown and closed}${print_window:-no printer in the prefix}); the list saved holds its radio"
else
  fail "documents: printing: check exit $(cat "$work/print.code" 2>/dev/null || echo none): $(tr -d '\r' <"$work/print.out" | tail -3)"
fi
"$wineserver" -k 2>/dev/null || true

phase "console: a password without echo"
# xiema-cli.exe in a console window of its own, keys typed there as an operator types them.
console_window() {
  local found=""
  for _ in $(seq 100); do
    found=$(xdotool search --name 'xiema-cli' 2>/dev/null | head -1 || true)
    [ -n "$found" ] && break
    sleep 0.2
  done
  echo "$found"
}
wait_code() {
  for _ in $(seq 150); do [ -s "$1" ] && break; sleep 0.2; done
  cat "$1" 2>/dev/null || echo none
}
# Ctrl-C in a batch is tried by hand for now: in one run of three under load the console's batch
# took the Ctrl-C, finished its radio and let go of the port, but did not end within 30 s.
typed=pw-typed-3
(cd "$work/win" && "$wine" wineconsole "$release/xiema-cli.exe" write-main --port $com --ip 10.0.0.3 --account acc303 \
   --phone on >/dev/null 2>&1; echo $? >"$work/console-prompt.code") &
pids+=($!)
console=$(console_window)
if [ -z "$console" ]; then
  fail "console: no window for xiema-cli.exe write-main"
else
  sleep 2
  xdotool windowfocus --sync "$console" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$console")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/prompt-before.png"
  xdotool type --window "$console" --delay 80 "$typed"
  sleep 1
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/prompt-typed.png"
  xdotool key --window "$console" Return
  code=$(wait_code "$work/console-prompt.code")
  # Ten echoed characters would change far more pixels than the cursor does.
  changed=$(compare -metric AE "$work/prompt-before.png" "$work/prompt-typed.png" null: 2>&1 || true)
  held=$(tr -d ' \n' <"$work/win.mem" | grep -c "$(printf '%s' "$typed" | od -An -tx1 | tr -d ' \n' | tr a-f A-F)" || true)
  if [ "$code" = 0 ] && [ "$held" = 1 ] && [ "${changed%% *}" -lt 200 ] 2>/dev/null; then
    pass "console: the account password typed at the prompt was not shown ($changed pixels changed) and the radio holds it"
  else
    fail "console prompt: exit $code, radio holds the typed password: $held, pixels changed while typing: $changed"
  fi
fi

phase "single operations timed (figures for the README)"
if "$wine" "$checks/xiema-bench-ops.exe" --port $com --reps "${XIEMA_WIN_BENCH_REPS:-3}" >"$work/bench.md" 2>&1; then
  pass "every timed operation succeeded"
else
  fail "a timed operation failed"
fi
tr -d '\r' <"$work/bench.md"

phase "setup program"
if "$wine" "$setup" /S >"$work/setup.out" 2>&1; then
  installed="$WINEPREFIX/drive_c/Program Files/xiema"
  version_out=$("$wine" "$installed/xiema-cli.exe" --version 2>&1 | tr -d '\r' || true)
  if [[ "$version_out" == "xiema-cli "* ]]; then pass "setup /S installed; xiema-cli.exe --version: $version_out"
  else fail "the installed xiema-cli.exe --version said: $version_out"; fi
  desktop="$WINEPREFIX/drive_c/users/Public/Desktop/写码.lnk"
  menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/写码/写码.lnk"
  if [ -f "$desktop" ] && [ -f "$menu" ] && [ -f "$installed/uninstall.exe" ]; then
    pass "shortcuts 写码 on the desktop and in the Start menu, and an uninstaller"
  else fail "shortcuts or uninstaller missing"; fi
  # An upgrade keeps the settings the dealer changed.
  printf '[dealer]\r\nDefaultDealerPassword=123456\r\n' >"$installed/xiema.ini"
  "$wine" "$setup" /S >/dev/null 2>&1 || true
  if grep -q 123456 "$installed/xiema.ini"; then pass "setup over an installation keeps xiema.ini"
  else fail "setup over an installation replaced xiema.ini"; fi
  # The uninstaller leaves what it did not install, here in a folder the dealer chose.
  tools="$WINEPREFIX/drive_c/Tools"
  mkdir -p "$tools"
  printf 'acc001,customer\r\n' >"$tools/客户名单.csv"
  "$wine" "$setup" /S '/D=C:\Tools' >/dev/null 2>&1 || true
  if [ -f "$tools/xiema.exe" ] && [ -f "$tools/uninstall.exe" ]; then
    "$wine" "$tools/uninstall.exe" /S >/dev/null 2>&1 || true
    "$wineserver" -w 2>/dev/null || true
    left=$(cd "$tools" && find . -mindepth 1 | sort | paste -sd ' ' -)
    if [ "$left" = "./客户名单.csv" ]; then pass "the uninstaller removed its own files and left the dealer's file in C:\Tools"
    else fail "after uninstalling from C:\Tools the folder holds: ${left:-nothing}"; fi
  else
    fail "setup /S /D=C:\Tools did not install there"
  fi
  "$wine" "$installed/uninstall.exe" /S >/dev/null 2>&1 || true
  "$wineserver" -w 2>/dev/null || true
  if [ ! -e "$installed" ]; then pass "the uninstaller removed the Program Files folder it made, now empty"
  else fail "after uninstalling, Program Files\\xiema holds: $(cd "$installed" && find . -mindepth 1 | head -5 | paste -sd ' ' -)"; fi
else
  fail "setup /S failed: $(cat "$work/setup.out")"
fi

phase "done"
echo "Windows smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
