#!/usr/bin/env bash
# Records real-server streams into tests/data/streams while the screen changes: a photo-like
# background, an xterm scrolling coloured text, a clock and eyes that follow a moving pointer,
# windows moved every few frames. Then writes each stream's reference frame with libvncclient
# and checks it against the server's own screen (xwd -root), pixel for pixel: a static stream
# ("still") records one full update of the background alone; a busy one is frozen (its
# programs stopped) two seconds before the recording ends. Xvnc draws the pointer into what it
# sends and xwd leaves it out, so the pixels around the pointer are not compared.
#
#   scripts/record-streams.sh BUILD_DIR [NAME ...]    (default: every stream below)
#
# BUILD_DIR holds a build with -DCORVEX_BENCH=ON (corvex-record-stream,
# corvex-stream-reference and corvex-bench-photo-desktop built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$(cd "$1" && pwd)/bin"
shift
out="$root/tests/data/streams"

# name server encoding bpp seconds scene
streams=(
  "xvnc-zrle-32 xvnc zrle 32 8 busy"
  "xvnc-zrle-8 xvnc zrle 8 8 busy"
  "x11vnc-zrle-32 x11vnc zrle 32 8 busy"
  "xvnc-zrle-photo-32 xvnc zrle 32 0.5 still"
  "xvnc-zrle-photo-8 xvnc zrle 8 0.5 still"
  "xvnc-tight-32 xvnc tight 32 8 busy"
  "xvnc-tight-photo-32 xvnc tight 32 0.5 still"
)

pids=()
scene_pids=()
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    kill -CONT "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
  scene_pids=()
}

free_display() {
  local d
  for d in $(seq 370 399); do
    if [[ ! -e /tmp/.X11-unix/X$d && ! -e /tmp/.X$d-lock ]]; then
      echo "$d"
      return
    fi
  done
  echo "no free display" >&2
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() { # a command, up to 30 s
  for _ in $(seq 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $*" >&2
  exit 1
}

port_open() { python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $1)).close()"; }

start_server() { # kind display port
  local kind=$1 display=$2 port=$3
  if [[ $kind == xvnc ]]; then
    Xvnc ":$display" -geometry 1024x768 -depth 24 -rfbport "$port" -localhost -nolisten tcp \
      -AlwaysShared -SecurityTypes None -desktop none >/dev/null 2>&1 &
    pids+=($!)
  else
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    wait_for test -e "/tmp/.X11-unix/X$display"
    x11vnc -display ":$display" -rfbport "$port" -localhost -forever -shared -norc -quiet \
      -noxdamage -nowf -nowcr -nocursor -noxfixes -noxrecord -nosel -nobell -nopw -desktop x11vnc \
      >/dev/null 2>&1 &
    pids+=($!)
  fi
  wait_for port_open "$port"
}

start_background() {
  "$bin/corvex-bench-photo-desktop" >"$scratch/photo.out" &
  pids+=($!)
  wait_for grep -q ready "$scratch/photo.out"
}

# Keeps the screen busy until it is killed.
drive() {
  local t=0 x y
  while :; do
    x=$((200 + (t * 13) % 600))
    y=$((100 + (t * 7) % 400))
    xdotool search --name corvex-clock windowmove "$x" "$y" >/dev/null 2>&1 || true
    if ((t % 10 == 0)); then
      xdotool search --name corvex-scroll windowmove $((40 + (t * 3) % 300)) $((380 + t % 120)) \
        >/dev/null 2>&1 || true
    fi
    xdotool mousemove $((512 + (t * 37) % 400 - 200)) $((384 + (t * 23) % 300 - 150)) || true
    t=$((t + 1))
    sleep 0.05
  done
}

start_busy_scene() {
  # The loop is the xterm's shell's to expand.
  # shellcheck disable=SC2016
  xterm -T corvex-scroll -geometry 70x20+60+400 -bg '#101010' -fg white -e sh -c \
    'i=0; while :; do i=$((i+1)); printf "\033[3%dm%06d the quick brown fox jumps over the lazy dog %s\n" $((i%7+1)) $i "$(printf "%*s" $((i%30)) "" | tr " " "#")"; sleep 0.02; done' &
  scene_pids+=($!)
  xclock -update 1 -name corvex-clock -title corvex-clock -geometry 160x160+600+100 &
  scene_pids+=($!)
  xeyes -geometry 200x120+780+560 &
  scene_pids+=($!)
  wait_for xdotool search --name corvex-scroll
  wait_for xdotool search --name corvex-clock
  drive &
  scene_pids=($! "${scene_pids[@]}")
  pids+=("${scene_pids[@]}")
}

freeze_scene() { # the driver first, so that no window moves after the rest has stopped
  kill -STOP "${scene_pids[0]}"
  sleep 0.3
  kill -STOP "${scene_pids[@]:1}"
}

check_against_screen() { # name bpp kind
  local options=()
  [[ $2 == 8 ]] && options+=(--eight-bit)
  if [[ $3 == xvnc ]]; then
    eval "$(xdotool getmouselocation --shell)"
    options+=(--pointer-at "$X,$Y")
  fi
  xwd -root -silent >"$scratch/root.xwd"
  if python3 "$root/scripts/check-reference.py" "$out/$1.final.ppm.xz" "$scratch/root.xwd" \
    "${options[@]}"; then
    echo "$1: the reference frame equals the server's screen"
  else
    echo "$1: the reference frame DIFFERS from the server's screen" >&2
    exit 1
  fi
}

record() { # name kind encoding bpp seconds scene
  local name=$1 kind=$2 encoding=$3 bpp=$4 seconds=$5 scene=$6
  local display port
  display=$(free_display)
  port=$(free_port)
  export DISPLAY=":$display"
  start_server "$kind" "$display" "$port"
  start_background
  if [[ $scene == busy ]]; then
    start_busy_scene
    sleep 1
  fi
  "$bin/corvex-record-stream" --port "$port" --encoding "$encoding" --bpp "$bpp" \
    --seconds "$seconds" --label "$name" --out "$out" &
  local recorder=$!
  if [[ $scene == busy ]]; then
    sleep $((seconds - 2))
    freeze_scene
  fi
  wait "$recorder"
  "$bin/corvex-stream-reference" --streams "$out" --name "$name"
  check_against_screen "$name" "$bpp" "$kind"
  stop_all
}

scratch=$(mktemp -d)
trap 'stop_all; rm -rf "$scratch"' EXIT
wanted=("$@")
for entry in "${streams[@]}"; do
  read -r name kind encoding bpp seconds scene <<<"$entry"
  if ((${#wanted[@]} == 0)) || [[ " ${wanted[*]} " == *" $name "* ]]; then
    record "$name" "$kind" "$encoding" "$bpp" "$seconds" "$scene"
  fi
done
