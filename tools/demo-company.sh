#!/usr/bin/env bash
# The domestic company lookup against the replica trade bureau page.
#
# Puts a copy of the tool into a fresh run directory with a sample Tovrin.ini (Section TovrinTWCO,
# written in CP950 as the brokerage application writes it) and a settings.ini that points
# CompanyBasic at the replica's form with a picture code, as the live form has one, and runs it.
# The dialog fills in the business number; the picture code and the query are the user's. With a
# usable display you type the code shown, start the query on the page and confirm with "確 定".
# Without one it runs under Xvfb and does what a user would: waits for the page, reads the code
# (from the replica, where the picture came from), types it and starts the query from the
# keyboard, waits for the reading (the run's support trace, trace.log, says when), saves a
# screenshot and clicks "確 定". Either way it then prints what the tool wrote into section
# TovrinTWCO and checks that no other line changed.
#
# Environment: TOVRIN_BUILD_DIR (default: build), TOVRIN_DEMO_BAN (business number, default
# 90000015: all 15 rows; 90000022 holds line breaks and quotes, 90000011 has no e-mail row),
# TOVRIN_DEMO_SHOT (screenshot path; the form with its picture goes beside it, as NAME-form.png).
set -euo pipefail
me=demo-company
. "$(dirname "$0")/common.sh"

# wait_for_trace TEXT SECONDS: until the support trace of the run (trace.log) holds the text.
wait_for_trace() {
  for _ in $(seq 1 $(($2 * 5))); do
    grep -qF -- "$1" trace.log 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  die "no '$1' in the trace"
}

# picture_code PORT: the code of the picture the replica served last (its /api/picCode), read
# with bash alone.
picture_code() {
  local reply
  exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET /api/picCode HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  reply=$(cat <&3)
  exec 3<&-
  printf '%s' "$reply" | sed -n 's/.*"code":"\([0-9]*\)".*/\1/p'
}

# Inside Xvfb (second stage): the display is ours, the run directory and server already exist.
if [ "${1:-}" = "--under-xvfb" ]; then
  run=$2
  shot=$3
  port=$4
  cd "$run"
  start_window_manager
  ./tovrin-lookup 2>"$run/tool.err" &
  pid=$!
  wait_for_window "$pid"
  # The support trace tells when the number has been filled in (browser start and page load vary).
  wait_for_trace "completion fill the number:" 60
  # The first page shown can give the dialog a new native window.
  wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
  # The picture code's input has the keyboard focus as the form comes up: the code as the picture
  # shows it, then Return sends the form.
  code=$(picture_code "$port") || true
  [ -n "$code" ] || { kill "$pid" 2>/dev/null || true; die "no picture code from the replica"; }
  echo "picture code: $code"
  # The form as the user finds it: the number filled in, the picture to read.
  import -window root "${shot%.png}-form.png"
  echo "screenshot of the form: ${shot%.png}-form.png"
  focus_dialog
  xdotool type --delay 80 "$code"
  press_keys Return
  # Result page, row count, the basic-data view and the reads 600 ms later.
  wait_for_trace " values " 30
  sleep 1
  import -window root "$shot"
  echo "screenshot: $shot"
  # "確 定": the left one of the two buttons at the bottom right.
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH - 134)) $((HEIGHT - 18)) click 1
  wait_for_exit "$pid" 20
  echo "tool exit code: $rc"
  exit "$rc"
fi

ban=${TOVRIN_DEMO_BAN:-90000015}
case "$ban" in '' | *[!0-9A-Za-z-]*) die "TOVRIN_DEMO_BAN must be a business number" ;; esac

new_run_dir company
shot=${TOVRIN_DEMO_SHOT:-$run/company.png}
start_replica "$run"

printf '[System]\r\nSection=TovrinTWCO\r\nDelayTime=1\r\n\r\n[TovrinTWCO]\r\nTWCOCode=%s\r\n\r\n[Other]\r\nNote=%s\r\n' \
  "$ban" "$(printf '報關行備註' | iconv -f UTF-8 -t CP950)" >"$run/Tovrin.ini"
printf '[Pages]\nCompanyBasic=http://127.0.0.1:%s/fb/web/queryBasicf.do?picCode=1\n\n[Exchange]\nEncoding=CP950\n\n[Trace]\nFile=trace.log\n' \
  "$port" >"$run/settings.ini"
cp "$run/Tovrin.ini" "$run/Tovrin.ini.before"

echo "run directory: $run"
echo "replica pages: http://127.0.0.1:$port/"
echo "lookup: TWCOCode=$ban"

rc=0
if display_usable; then
  echo "The dialog opens on $DISPLAY: type the picture code, press 查詢 on the page, then 確 定 (or 取 消)."
  unset QT_QPA_PLATFORM
  (cd "$run" && ./tovrin-lookup) || rc=$?
  echo "tool exit code: $rc"
else
  echo "No usable display: running under Xvfb; the picture code is typed, the query started from the keyboard and 確 定 clicked."
  rerun_under_xvfb "$run" "$shot" "$port" || rc=$?
fi

echo
echo "Section TovrinTWCO of $run/Tovrin.ini (CP950) now holds:"
iconv -f CP950 -t UTF-8 "$run/Tovrin.ini" >"$run/Tovrin.utf8.ini"
print_section "$run/Tovrin.utf8.ini" TovrinTWCO

written='^(CName|EName|Boss|CAddress|EAddress|TelNo1|TelNo2|FaxNo|EMail|ModalResult)='
if cmp -s <(grep -av -E "$written" "$run/Tovrin.ini") <(grep -av -E "$written" "$run/Tovrin.ini.before"); then
  echo "every other line of the exchange file unchanged"
else
  echo "exchange file: OTHER LINES CHANGED" >&2
  rc=1
fi
exit "$rc"
