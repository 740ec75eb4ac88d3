#!/usr/bin/env bash
# The live rig: plays quillane as a viewer does, on a virtual display with a
# sound server whose only output is a null sink, records what the sink
# played, and measures it against what was meant to play.
#
#   [RIG_SOUND_SERVER=pulseaudio|pipewire] [RIG_SDL_AUDIO=[sdl,]pulseaudio|pipewire]
#   [RIG_PLAYER_ENV="NAME=VALUE ..."] [RIG_PLAYER_ROOT=DIR RIG_PLAYER=PROGRAM]
#   [RIG_WINE_EXE=quillane.exe [RIG_WINE_PREFIX=DIR]]
#   live_rig.sh BUILD_DIR sound|sync|restart|restarts|ways-out|wayland|windows|loop|keys|soak [SECONDS]
#
#   sound     the whole presentation full screen (800x600 switched from a
#             1024x768 desktop); every 10 ms of the soundtrack heard, at one
#             constant offset; the desktop's mode back at the end
#   sync      the whole presentation in a window on an 800x600 screen, with a
#             timing soundtrack of tone bursts in the logo's spectrum entry;
#             the picture against the sound, from the program's frame log
#   restart   as sync, with the sound server killed (kill -9) 60 s in
#             (RIG_RESTART_AT; with SECONDS, at most a third of them) and
#             started again 2 s later: the run's end, the clock's pace through
#             the gap, the sound heard again within 3 s and within 50 ms of the
#             picture from then on, one message of each on standard error
#   restarts  in a window, the sound server killed and started again and
#             again (every 2 to 8 s, down up to 2.6 s) for SECONDS (240): the
#             program ends with status 0, tells its losses and returns, and
#             reports no fault of memory or threads (not in CI: a search)
#   ways-out  every way out of full screen gives the desktop its mode back;
#             no 800x600 mode; the owner of a message box
#   wayland   on Weston's 1024x600 output, natively and through Xwayland:
#             full screen at 4:3 between black bars with the output's mode
#             kept, Escape, closing the window; the frame rate in a window
#   loop, keys, soak
#             a player's plays: see player_scenarios.sh
#   windows   quillane.exe under Wine: no data gives one message box and
#             status 1; full screen switches to 800x600 and back, left by
#             Escape and by closing; a minute (or SECONDS) in a window is heard
#             at one constant offset and Escape ends it with status 0
#
# SECONDS shortens the plays of sound, sync and restart (then judged on what
# played).
# RIG_STALL_AT=SECONDS stalls the whole machine that far into a sound or sync
# play, for RIG_STALL_MS (150) ms (live_probe stall-machine): a loss it
# causes lies within a measured stall.
# RIG_LOAD=1 plays sound and sync beside a load: two CPU-bound
# processes and a disk writer that syncs, at nice 10, while the play lasts.
# RIG_SOUND_SERVER picks the sound server (PulseAudio by default, or PipeWire
# with WirePlumber and pipewire-pulse on a bus of their own); RIG_SDL_AUDIO
# sets the program's SDL_AUDIODRIVER, which picks its sound output ("sdl,"
# first: SDL's own driver of that name, not the program's client).
# RIG_PLAYER_ENV gives variables to the program alone, not to the servers or
# the recorders (PULSE_LATENCY_MSEC=40 would also change how parec records).
# RIG_PLAYER_ROOT plays another system's way: the program RIG_PLAYER (a path
# inside that root, as the portable release is unpacked there) runs inside the
# Debian root DIR, which sees this machine's /tmp (the X and sound servers'
# sockets, the rig's folders) and the build; it needs root.
# RIG_WINE_EXE plays the Windows program under Wine (64-bit) instead, in the
# Wine prefix RIG_WINE_PREFIX (made when missing; the default is a fresh one
# in the rig's folder), with Wine's sound queued RIG_WINE_PULSE_MS (60) ms deep
# ("default": as Wine queues it by itself). Windows has no signals: a timed play is ended by
# Escape, and the ways out by signals are left out.
# Everything started here is stopped here, by process id.
set -euo pipefail

sound_server=${RIG_SOUND_SERVER:-pulseaudio}
sdl_audio=${RIG_SDL_AUDIO:-pulseaudio}
case $sound_server in
  pulseaudio | pipewire) ;;
  *) echo "rig: FAIL: RIG_SOUND_SERVER is '$sound_server'; it is pulseaudio or pipewire"; exit 1 ;;
esac
case $sdl_audio in
  pulseaudio | pipewire | sdl,pulseaudio | sdl,pipewire) ;;
  *) echo "rig: FAIL: RIG_SDL_AUDIO is '$sdl_audio'; it is [sdl,]pulseaudio or [sdl,]pipewire"; exit 1 ;;
esac
# SDL's PipeWire driver would look for a server in the user's session.
if [ "${sdl_audio#sdl,}" = pipewire ] && [ "$sound_server" != pipewire ]; then
  echo "rig: FAIL: RIG_SDL_AUDIO=pipewire needs RIG_SOUND_SERVER=pipewire"
  exit 1
fi

build=$(cd "$1" && pwd)
scenario=$2
seconds=${3:-}

# This machine is shared: a stall of the whole machine (measured beside every
# play) can fail a play with nothing wrong in it. A sound play whose every
# loss lies within such a stall is played again, at most twice (on this
# machine such stalls came several times a play, and PipeWire's small graph
# cycles lose sound in each); a sync play whose every burst out of a frame
# was heard within one, once. Neither when the program itself failed to
# supply sound (its frame log counts that apart). Each replay
# says so; a failure past them fails. RIG_ONCE=1 plays once; Wine's plays are
# the Windows check's.
# Every replay is written down, and why, in BUILD_DIR/replays/ (one file per
# test, as ctest names it, removed when it plays through without one), where
# CI and scripts/test.sh print it.
if [ -z "${RIG_ONCE:-}" ] && [ -z "${RIG_WINE_EXE:-}" ] && { [ "$scenario" = sound ] || [ "$scenario" = sync ]; }; then
  replays=$build/replays
  replay_record=$replays/live_$scenario.txt
  [ "$sound_server" != pipewire ] || replay_record=$replays/live_${scenario}_pipewire.txt
  mkdir -p "$replays"
  rm -f "$replay_record"
  plays_allowed=2
  [ "$scenario" != sound ] || plays_allowed=3
  first=$(mktemp /tmp/quillane-rig-first.XXXXXX)
  for ((play = 1; ; play++)); do
    if RIG_ONCE=1 bash "$0" "$@" | tee "$first"; then
      rm -f "$first"
      exit 0
    fi
    # A play is played again only when what failed it lies within measured
    # stalls of the machine, and the program lost nothing of its own.
    if [ "$play" -ge "$plays_allowed" ] || ! grep -qE '^rig: the (losses|failures) lie within the machine' "$first"; then
      rm -f "$first"
      exit 1
    fi
    why="the play failed on its measurement ($(grep -E '^(sound: dropouts|sound: heard|sync: picture|sync: logo|sync: frame|sync: out of|rig: the machine|rig: the (losses|failures))' "$first" | tr '\n' ';'))"
    echo "$(basename "$replay_record" .txt): play $play: $why" >>"$replay_record"
    echo "rig: $why; playing it once more"
  done
fi

quillane=$build/src/driver/quillane
play_command=("$quillane")
if [ -n "${RIG_PLAYER_ROOT:-}" ]; then
  [ -n "${RIG_PLAYER:-}" ] || { echo "rig: FAIL: RIG_PLAYER_ROOT needs RIG_PLAYER, the program inside it"; exit 1; }
  play_command=(bash "$(dirname "$0")/../../scripts/lib/in-root.sh" "$RIG_PLAYER_ROOT" --bind /tmp:/tmp
    --bind "$build:$build" -- "$RIG_PLAYER")
fi
wine=""
if [ -n "${RIG_WINE_EXE:-}" ]; then
  wine=/usr/lib/wine/wine64
  play_command=("$wine" "$RIG_WINE_EXE")
fi
probe=$build/tests/live/live_probe
work=$(mktemp -d /tmp/quillane-live.XXXXXX)
pids=()
# Seconds between starting a recorder and starting the play it records.
recorder_settle=0.5

cleanup() {
  local status=$?
  # Last started first, each gone before the next is asked: the program and
  # recorders before their sound and X servers, the servers before their bus.
  # A program that lost its servers while ending was seen to hang: 5 s each.
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    stop "${pids[i]}"
  done
  # Wine's server and its programs outlive the player by a few seconds.
  if [ -n "$wine" ]; then wineserver -k 2>/dev/null || true; fi
  if [ "$status" -eq 0 ] && [ -z "${QUILLANE_LIVE_KEEP:-}" ]; then rm -rf "$work"; else echo "rig: files kept in $work"; fi
  exit "$status"
}
trap cleanup EXIT

# Ends a child of this shell: SIGTERM, then SIGKILL if it still runs after 5 s
# (one that ended already is only collected).
stop() {
  local pid=$1
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do
      running "$pid" || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}
running() { local state; state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]; }

# A child collected here is no longer the cleanup's to stop.
forget() {
  local kept=() pid
  for pid in "${pids[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  pids=("${kept[@]}")
}

note() { echo "rig: $*"; }
load() { sed 's/.*load average: //' /proc/loadavg 2>/dev/null || uptime; }
fail() { echo "rig: FAIL: $*"; exit 1; }

# The tests run with SDL kept offscreen and silent; the rig plays for real.
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
export SDL_AUDIODRIVER=$sdl_audio
# Nothing of the user's own sound session or bus may reach the rig's servers,
# its recorders or the program.
unset PULSE_SERVER PULSE_SINK PULSE_SOURCE PULSE_COOKIE PULSE_CLIENTCONFIG PULSE_RUNTIME_PATH PULSE_STATE_PATH \
  PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PIPEWIRE_CONFIG_DIR PIPEWIRE_CONFIG_NAME PIPEWIRE_CONFIG_PREFIX \
  PIPEWIRE_NODE PIPEWIRE_PROPS WIREPLUMBER_CONFIG_DIR WIREPLUMBER_DATA_DIR DBUS_SESSION_BUS_ADDRESS

if [ -n "$wine" ]; then
  # SDL for Windows picks Windows' own sound driver (WASAPI), which Wine plays
  # through the sound server: as a user's Windows does, nothing is named.
  unset SDL_AUDIODRIVER
  export WINEPREFIX=${RIG_WINE_PREFIX:-$work/wine-prefix} WINEDEBUG=${WINEDEBUG:--all}
  # No .NET or HTML engine to offer to install.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine's PulseAudio driver keeps a few of its 10 ms periods queued in the
  # server, and its threads get no priority over the renderer's: on two busy
  # cores they starve for longer (seen: 1 to 24 ms lost in most minutes).
  # Its users' usual remedy, a longer queue, is the program's alone.
  if [ "${RIG_WINE_PULSE_MS:-60}" != default ]; then
    RIG_PLAYER_ENV="PULSE_LATENCY_MSEC=${RIG_WINE_PULSE_MS:-60} ${RIG_PLAYER_ENV:-}"
  fi
  # Wine gives a Windows program the raw monotonic clock for its performance
  # counter: the recorder's stamps are read from the same.
  export LIVE_PROBE_CLOCK=raw
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || fail "Wine could not make its prefix (see $work/wineboot.log)"
  fi
  wineserver -w
fi

# Ends Wine's server (it keeps the display and sound server it first met for
# a few seconds after the player), so the next play meets the servers started since.
wine_done() {
  if [ -n "$wine" ]; then wineserver -w; fi
}

start_sound_server() {
  case $sound_server in
    pulseaudio) start_pulse ;;
    pipewire) start_pipewire ;;
  esac
  local name version
  name=$(pactl info | sed -n 's/^Server Name: //p')
  version=$(pactl info | sed -n 's/^Server Version: //p')
  note "sound server $sound_server ($(server_versions); answering as $name $version), SDL audio driver ${SDL_AUDIODRIVER:-as SDL chooses}"
  note "recorders started ${realtime[*]:-at no real-time priority (not granted here)}; the server's data thread: $(server_priority)"
}

# The scheduling of the sound server's data threads, as the kernel has it.
server_priority() {
  local pid=${pulse_pid:-${pipewire_pids[0]:-}} task policies
  [ -n "$pid" ] || { echo unknown; return; }
  policies=$(for task in /proc/"$pid"/task/*; do
    awk '{ print $41 ":" $40 }' "$task/stat" 2>/dev/null
  done | sort | uniq -c | awk '{ printf "%s%s threads at %s", (NR > 1 ? ", " : ""), $1, $2 }')
  echo "${policies:-unknown} (policy:priority, 0 ordinary, 1 FIFO, 2 RR)"
}

server_versions() {
  case $sound_server in
    pulseaudio) pulseaudio --version ;;
    pipewire)
      echo "pipewire $(pipewire --version | sed -n 's/^Linked with libpipewire //p')," \
        "wireplumber $(wireplumber --version | sed -n 's/^Linked with libwireplumber //p')," \
        "pipewire-pulse $(pipewire-pulse --version | sed -n 's/^Linked with libpipewire //p')"
      ;;
  esac
}

# Logs of a sound server started again are kept apart: "-again" is added.
server_round=""

# The servers' data threads and the recorders run at a real-time priority
# above the program's own sound thread (10), where the rig may set one, so
# that a loss of theirs does not pass for the program's. PipeWire raises its
# own (88); PulseAudio is told to, and the recorders are started so.
realtime=()
if chrt -f 20 true 2>/dev/null; then realtime=(chrt -f 20); fi

# Sets pulse_pid.
start_pulse() {
  mkdir -p "$work/home/.config/pulse" "$work/pulse"
  printf 'realtime-scheduling = yes\nrealtime-priority = 20\n' >"$work/home/.config/pulse/daemon.conf"
  HOME=$work/home PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=file:"$work/pulse$server_round.log" \
    --load="module-null-sink sink_name=live_rig" \
    --load="module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" &
  pulse_pid=$!
  pids+=("$pulse_pid")
  export PULSE_SERVER=unix:$work/pulse.sock
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the PulseAudio server did not start (see $work/pulse$server_round.log)"
}

# PipeWire as a desktop runs it: the server, WirePlumber to link streams to
# sinks, pipewire-pulse for PulseAudio's clients (the recorders among them).
# All of them get a runtime directory, home and session bus of the rig's own:
# WirePlumber gives up without a session bus, and then nothing links the
# program's stream.
start_pipewire() {
  start_session_bus
  start_pipewire_services
}

# Sets session_bus.
start_session_bus() {
  mkdir -p "$work/home" "$work/run"
  chmod 700 "$work/run"
  export XDG_RUNTIME_DIR=$work/run
  # No service activation: nothing but what the rig starts runs on this bus.
  cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
  pids+=("$!")
  session_bus=unix:path=$work/bus
  wait_for 100 dbus-send --bus="$session_bus" --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId ||
    fail "the session bus did not start (see $work/dbus.log)"
}

# PipeWire, WirePlumber and pipewire-pulse on the session bus, with live_rig
# the default sink; sets pipewire_pids (all three).
start_pipewire_services() {
  # Without a display: PipeWire's bell module would open the user's X server.
  local private=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    XDG_STATE_HOME="$work/home/.local/state" XDG_DATA_HOME="$work/home/.local/share" DBUS_SESSION_BUS_ADDRESS="$session_bus")
  local pipewire_log=$work/pipewire$server_round.log wireplumber_log=$work/wireplumber$server_round.log
  local pulse_log=$work/pipewire-pulse$server_round.log
  # The graph runs at the smallest cycle any client asks for, and the
  # recorders' small fragments would set it (512 frames), not the program's
  # own request (1024 at 44.1 kHz) that is under test: with
  # pipewire_min_quantum set, no cycle is shorter.
  if [ -n "${pipewire_min_quantum:-}" ]; then
    mkdir -p "$work/home/.config/pipewire/pipewire.conf.d"
    echo "context.properties = { default.clock.min-quantum = $pipewire_min_quantum }" \
      >"$work/home/.config/pipewire/pipewire.conf.d/rig.conf"
  fi
  "${private[@]}" pipewire >"$pipewire_log" 2>&1 &
  pipewire_pids=("$!")
  pids+=("$!")
  wait_for 100 timeout 5 pw-cli info 0 || fail "PipeWire did not start (see $pipewire_log)"
  "${private[@]}" wireplumber >"$wireplumber_log" 2>&1 &
  local wireplumber=$!
  pipewire_pids+=("$wireplumber")
  pids+=("$wireplumber")
  "${private[@]}" pipewire-pulse >"$pulse_log" 2>&1 &
  pipewire_pids+=("$!")
  pids+=("$!")
  export PULSE_SERVER=unix:$work/run/pulse/native
  wait_for 200 pactl info || fail "pipewire-pulse does not answer (see $pulse_log)"
  # The default sink is kept in WirePlumber's metadata: no default without it.
  local tries=0
  until wireplumber_connected; do
    kill -0 "$wireplumber" 2>/dev/null || fail "WirePlumber ended (see $wireplumber_log)"
    [ $((tries += 1)) -le 200 ] || fail "WirePlumber did not connect to PipeWire (see $wireplumber_log)"
    sleep 0.1
  done

  pactl load-module module-null-sink sink_name=live_rig >/dev/null ||
    fail "pipewire-pulse made no null sink (see $pulse_log)"
  pactl set-default-sink live_rig || fail "live_rig cannot be made the default sink (see $pulse_log and $wireplumber_log)"
  # The default is WirePlumber's to announce: seeing it also shows that
  # WirePlumber runs and will link streams to it.
  wait_for 200 default_sink_is live_rig ||
    fail "live_rig is not the default sink but '$(default_sink)' (see $wireplumber_log)"
}

wireplumber_connected() { pactl list short clients 2>/dev/null | cut -f3 | grep -qx wireplumber; }
default_sink() { pactl info 2>/dev/null | sed -n 's/^Default Sink: //p'; }
default_sink_is() { pactl list short sinks 2>/dev/null | cut -f2 | grep -qx "$1" && [ "$(default_sink)" = "$1" ]; }

# Runs the command every 0.1 s until it succeeds, at most $1 times.
wait_for() {
  local tries=$1
  shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Xvfb with one screen of the given size.
start_xvfb() {
  local size=$1
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/xvfb-$size.display" >"$work/xvfb-$size.log" 2>&1 &
  pids+=("$!")
  local number=""
  for _ in $(seq 200); do
    number=$(cat "$work/xvfb-$size.display")
    [ -n "$number" ] && break
    sleep 0.1
  done
  [ -n "$number" ] || fail "Xvfb did not start"
  export DISPLAY=:$number
  # Under load a program started as soon as the number was written found no
  # X server there (SDL went on to Wayland and gave up): wait for an answer.
  for _ in $(seq 100); do
    xwininfo -root >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on :$number does not answer (see $work/xvfb-$size.log)"
}

# A real X server whose desktop runs at 1024x768 and which can switch to
# 800x600 (and back), as a monitor can. Xvfb cannot switch modes.
start_xorg() {
  cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-100.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "800x600"
    Virtual 1024 768
  EndSubSection
EndSection
CONF
  local number
  for number in $(seq 70 99); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  Xorg ":$number" -noreset -nolisten tcp -config "$work/xorg.conf" -logfile "$work/xorg.log" \
    -novtswitch -sharevts >"$work/xorg.out" 2>&1 &
  pids+=("$!")
  export DISPLAY=:$number
  for _ in $(seq 100); do
    xrandr >/dev/null 2>&1 && break
    sleep 0.1
  done
  [ "$(current_mode)" = 1024x768 ] || fail "Xorg did not start at 1024x768 (see $work/xorg.log)"
}

current_mode() { xrandr 2>/dev/null | sed -n 's/.* connected.* \([0-9]*x[0-9]*\)+0+0.*/\1/p' | head -1; }

# A directory to run in: the build's media, with any file replaced or removed.
media_dir() {
  local dir=$work/$1
  mkdir -p "$dir/data"
  for f in "$build"/data/*; do ln -sf "$f" "$dir/data/"; done
  echo "$dir"
}

# Waits for the pid (a child of this shell) to end, at most $2 s; sets
# ended to its exit status, or to "timeout" after killing it.
wait_end() {
  local pid=$1 limit=$2
  for _ in $(seq $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    ended=timeout
    forget "$pid"
    return
  fi
  ended=0
  wait "$pid" || ended=$?
  forget "$pid"
}

wait_for_mode() {
  for _ in $(seq 300); do
    [ "$(current_mode)" = "$1" ] && return 0
    sleep 0.1
  done
  echo "rig: no window \"$1\" among: $(xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*": ' | tr -d ':' | tr '\n' ' ')" >&2
  return 1
}

# The streams the process with this pid plays, one a line: the sink input's
# index, the sink's name (empty when it is linked to none) and the API it came
# by ("pipewire-pulse" for PulseAudio's protocol on PipeWire, "-" otherwise).
streams_of() {
  local clients
  clients=$(pactl list clients 2>/dev/null | awk -v pid="\"$1\"" '
    /^Client #/ { id = substr($2, 2) }
    $1 == "application.process.id" && $3 == pid { print id }' | tr '\n' ' ') || return 0
  [ -n "$clients" ] || return 0
  local sinks
  sinks=$(pactl list short sinks 2>/dev/null) || return 0
  pactl list sink-inputs 2>/dev/null | awk -v clients=" $clients" -v sinks="$sinks" '
    function emit() {
      if (input != "" && index(clients, " " client " ")) {
        name = ""
        n = split(sinks, lines, "\n")
        for (i = 1; i <= n; i++) { split(lines[i], f, "\t"); if (f[1] == sink) name = f[2] }
        print input "\t" name "\t" (api == "" ? "-" : api)
      }
    }
    /^Sink Input #/ { emit(); input = substr($3, 2); sink = client = api = "" }
    $1 == "Sink:" { sink = $2 }
    $1 == "Client:" { client = $2 }
    $1 == "client.api" { api = $3; gsub(/"/, "", api) }
    END { emit() }' || true
}

# Watches where the player (a pid) plays until it ends, writing each sighting
# of its stream (seconds since the start, then as streams_of) to the file:
# often until the stream is seen on live_rig (again, after the sound server
# came back), then every 5 s, lightly, as the play is being measured. It ends
# within 0.2 s of the player.
watch_streams() {
  local player=$1 file=$2
  local start=${EPOCHREALTIME/[.,]/} next=0 every=0
  while kill -0 "$player" 2>/dev/null; do
    local now=$(((${EPOCHREALTIME/[.,]/} - start) / 1000))
    if [ "$now" -ge "$next" ]; then
      local line
      every=0
      while IFS= read -r line; do
        [ -n "$line" ] || continue
        printf '%d.%d\t%s\n' $((now / 1000)) $((now % 1000 / 100)) "$line" >>"$file"
        if [ "$(cut -f2 <<<"$line")" = live_rig ]; then every=5000; fi
      done < <(streams_of "$player")
      next=$((now + every))
    fi
    sleep 0.2
  done
}

# Fails unless the player's stream was seen on live_rig, and only there; with
# FROM and TO, as seen from FROM s after the start until TO s (a stream
# opened again on a sound server that came back is judged afresh).
judge_streams() {
  local file=$1 from=${2:-0} to=${3:-1e9}
  local seen
  seen=$(awk -F'\t' -v from="$from" -v to="$to" '$1 + 0 >= from + 0 && $1 + 0 < to + 0' "$file")
  local first
  first=$(awk -F'\t' '$3 == "live_rig" { print; exit }' <<<"$seen")
  [ -n "$first" ] || fail "quillane's stream never reached live_rig; seen: $(tr '\t\n' ' ;' <<<"$seen")"
  # Before WirePlumber links it a new stream plays on no sink for a moment.
  local elsewhere
  elsewhere=$(awk -F'\t' -v t="$(cut -f1 <<<"$first")" '$1 + 0 > t + 0 && $3 != "live_rig"' <<<"$seen")
  [ -z "$elsewhere" ] || fail "quillane's stream left live_rig: $(tr '\t\n' ' ;' <<<"$elsewhere")"
  local api
  api=$(cut -f4 <<<"$first")
  if [ "$sound_server" = pipewire ]; then
    local wanted=-
    [ "${sdl_audio#sdl,}" = pulseaudio ] && wanted=pipewire-pulse
    [ "$api" = "$wanted" ] || fail "quillane's stream came by '$api', not as SDL's $sdl_audio driver does"
  fi
  local last
  last=$(awk -F'\t' '$3 == "live_rig"' <<<"$seen" | tail -1)
  note "quillane's stream (sink input #$(cut -f2 <<<"$first"), API $api) on live_rig $(cut -f1 <<<"$first") s after the start;" \
    "seen there $(awk -F'\t' '$3 == "live_rig"' <<<"$seen" | wc -l) times, last at $(cut -f1 <<<"$last") s"
}

# Plays quillane with the given arguments while the recorder (a pid) runs,
# ends the play after SECONDS when given, then stops the recorder. Fails when
# quillane ended with another status than 0; its output is in $work/NAME.out.
# Its stream must reach live_rig and stay there.
# With RIG_LOAD=1, a viewer's busy machine beside the play: two CPU-bound
# processes and a disk writer that syncs every 16 MiB, all at nice 10. Sets
# loaders to their pids.
start_load() {
  loaders=()
  [ -n "${RIG_LOAD:-}" ] || return 0
  local i
  for i in 1 2; do
    nice -n 10 bash -c 'while :; do :; done' &
    loaders+=("$!")
  done
  nice -n 10 bash -c "while :; do dd if=/dev/zero of='$work/load.bin' bs=1M count=16 conv=fsync status=none; done" &
  loaders+=("$!")
  pids+=("${loaders[@]}")
  note "load beside the play: two CPU-bound processes and a disk writer that syncs, at nice 10"
}
stop_load() {
  local pid
  for pid in "${loaders[@]}"; do
    stop "$pid"
    forget "$pid"
  done
  rm -f "$work/load.bin"
}

# What the program said of its own sound: the underruns it counted (said at
# the end when there were any), a loss and a return.
said_of_sound() {
  local said
  said=$(grep -E 'underruns|the sound (was lost|is back)' "$1" | tr '\n' ' ') || true
  note "quillane's own sound account: ${said:-no underruns}"
}

# The machine's stalls measured beside a play ($1, as live_probe watch-stalls
# wrote them): how many, and the longest five at their times in seconds since
# the moment $2 (ns on the probe's clock), which is "$3".
stall_summary() {
  local file=$1 origin=$2 what=$3 count longest
  if grep -q '^# ' "$file"; then note "the stall watcher: $(sed -n 's/^# //p' "$file")"; fi
  count=$(grep -vc '^#' "$file") || true
  longest=$(grep -v '^#' "$file" | sort -k2,2gr | head -5 |
    awk -v o="$origin" '{ printf "%s%.0f ms at %.2f s", (NR > 1 ? ", " : ""), $2, ($1 - o) / 1e9 }') || true
  note "the machine's stalls (a real-time thread's 1 ms sleep, on each processor, woken $stall_minimum_ms ms late or more): $count${longest:+; the longest $longest $what}"
}
stall_minimum_ms=4

# The picture's own gaps in a frame log ($1): passes of the main loop 50 ms
# or more apart, how many, and the longest three at their times since the
# moment $2 (ns), which is "$3". Printed beside the stalls: a gap with no
# stall under it is the program's own slowness.
frame_gaps() {
  local log=$1 origin=$2 what=$3 gaps
  gaps=$(awk '$1 ~ /^[0-9]+$/ { if (last) print $1 - last, last; last = $1 }' "$log" |
    awk '$1 >= 50e6' | sort -k1,1gr |
    awk -v o="$origin" '{ n++; if (n <= 3) list = list sprintf("%s%.0f ms at %.2f s", (n > 1 ? ", " : ""), $1 / 1e6, ($2 - o) / 1e9) }
      END { printf "%d%s", n, (n ? "; the longest " list : "") }') || true
  note "the picture's gaps of 50 ms or more between frames: ${gaps:-0} $what"
}

play_while_recording() {
  local name=$1 recorder=$2
  shift 2
  sleep "$recorder_settle"
  start_load
  "$probe" watch-stalls "$work/$name.stalls" "$stall_minimum_ms" &
  local stall_watcher=$!
  pids+=("$stall_watcher")
  note "load before: $(load)"
  local started=$SECONDS
  local player_env=()
  read -ra player_env <<<"${RIG_PLAYER_ENV:-}"
  play_started_ns=$("$probe" now)
  env "${player_env[@]}" "${play_command[@]}" "$@" >"$work/$name.out" 2>&1 &
  local player=$!
  pids+=("$player")
  if [ -n "${RIG_STALL_AT:-}" ]; then
    (sleep "$RIG_STALL_AT" && "$probe" stall-machine "${RIG_STALL_MS:-150}") &
    pids+=("$!")
    note "the machine will be stalled for ${RIG_STALL_MS:-150} ms, $RIG_STALL_AT s into the play"
  fi
  : >"$work/$name.streams"
  watch_streams "$player" "$work/$name.streams" &
  local watcher=$!
  pids+=("$watcher")
  if [ -n "$seconds" ]; then
    sleep "$seconds"
    if [ -n "$wine" ]; then
      press_key "$(find_window "velmora - quillane")" Escape || fail "no window to end the play by Escape"
    else
      kill -TERM "$player"
    fi
  fi
  wait_end "$player" 300
  local status=$ended
  note "played $((SECONDS - started)) s, exit status $status; load after: $(load)"
  stop_load
  stop "$stall_watcher"
  forget "$stall_watcher"
  said_of_sound "$work/$name.out"
  sleep 0.5
  kill -INT "$recorder"
  wait "$recorder" || true
  wait "$watcher" || true
  forget "$player"
  forget "$recorder"
  forget "$watcher"
  wine_done
  [ "$status" = 0 ] || fail "quillane ended with status $status: $(cat "$work/$name.out")"
  judge_streams "$work/$name.streams"
}

scenario_sound() {
  # A whole-machine stall (seen: several a play, up to 52 ms) costs
  # PipeWire's timer-driven null sink the cycles it spans; the program's own
  # cycle, not the recorder's, sets how many.
  pipewire_min_quantum=1024
  start_sound_server
  start_xorg
  local dir
  dir=$(media_dir sound)
  # Small fragments: with parec's defaults the recording began after the
  # soundtrack had started (seen: 21 ms into it).
  "${realtime[@]}" parec -d live_rig.monitor --latency-msec=20 --format=s16le --rate=44100 --channels=2 --raw "$work/sound.raw" &
  pids+=("$!")
  # The frame log places the soundtrack's start on the probe's clock, so the
  # machine's stalls can be set beside the losses.
  play_while_recording sound $! -C "$dir" --frame-log "$work/sound-frames.log"
  [ "$(current_mode)" = 1024x768 ] || fail "the desktop was left at $(current_mode)"
  note "the desktop is back at 1024x768"
  local whole=() verdict=0
  [ -n "$seconds" ] || whole=(--whole)
  "$probe" check-sound "$build/data/morvane.mp3" "$work/sound.raw" "${whole[@]}" | tee "$work/sound.check" ||
    verdict=$?
  # The stalls at the soundtrack's times, as its dropouts are given: its start
  # is the first frame's moment less the time of the sound heard then.
  local origin
  origin=$(awk '$1 ~ /^[0-9]+$/ && $3 > 0 { printf "%.0f", $1 - $3 / 44100 * 1e9; exit }' "$work/sound-frames.log")
  stall_summary "$work/sound.stalls" "$origin" "into the soundtrack"
  frame_gaps "$work/sound-frames.log" "$origin" "into the soundtrack"
  [ "$verdict" -eq 0 ] || losses_within_stalls "$work/sound.check" "$work/sound.stalls" "$origin" "$work/sound-frames.log"
  return "$verdict"
}

# Says whether every loss the sound check timed (a dropout, or the sound heard
# later from some moment on) lies within a stall of the machine measured
# beside the play ($2, times from the ns $3): one that began from 1.5 s before
# it (a stall is heard once the queue has run dry) to 0.5 s after; a move of
# the sound is placed only to the quarter second it was found in, so from
# 1.75 s before it.
# Only such a play is played again; a failure with no loss timed (no sound,
# a recording that stops early) or with a loss outside any stall is the
# program's or its server's, and fails at once.
losses_within_stalls() {
  local check=$1 stalls=$2 origin=$3 frame_log=$4 losses outside
  program_supplied_all "$frame_log" || return 0
  # "drop" or "move" before each time.
  losses=$({
    sed -n 's/^sound: dropouts [0-9]* ([0-9]* ms lost): //p' "$check" | tr ',' '\n' |
      sed -n 's/^ *\([0-9.]*\) s:.*/drop:\1/p'
    sed -n 's/^sound: heard .* ms later from \([0-9.]*\) s on$/move:\1/p' "$check"
  } | sort -u | paste -sd' ')
  if [ -z "${losses// /}" ] || grep -q '^sound: FAIL: ' "$check"; then
    note "no loss of sound timed, or the recording is short: not a stall of the machine; no replay"
    return 0
  fi
  outside=$(grep -v '^#' "$stalls" | awk -v o="$origin" -v losses="$losses" '
    BEGIN {
      n = split(losses, loss, " ")
      for (i = 1; i <= n; i++) { split(loss[i], part, ":"); kind[i] = part[1]; at[i] = part[2] }
    }
    {
      s = ($1 - o) / 1e9
      for (i = 1; i <= n; i++) {
        earliest = at[i] - (kind[i] == "move" ? 1.75 : 1.5)
        if (s >= earliest && s <= at[i] + 0.5) within[i] = 1
      }
    }
    END { for (i = 1; i <= n; i++) if (!within[i]) printf "%s%s s (%s)", (c++ ? ", " : ""), at[i], kind[i] }') || true
  if [ -z "$outside" ]; then
    note "the losses lie within the machine's stalls ($losses s into the soundtrack)"
  else
    note "losses outside any stall of the machine, at $outside into the soundtrack: the program's or its server's; no replay"
  fi
}

# Whether the program supplied every frame it was asked for: its frame log's
# last line counts those it could not (its decoder behind), a loss of its own
# that no stall of the machine or the server excuses.
program_supplied_all() {
  local unsupplied
  unsupplied=$(awk '$1 ~ /^[0-9]+$/ { n = $12 } END { print n + 0 }' "$1")
  [ "$unsupplied" -gt 0 ] || return 0
  note "the program failed to supply $((unsupplied * 1000 / 44100)) ms of sound itself (its decoder behind): its own loss; no replay"
  return 1
}

# Says whether every moment the sync check judged out of a frame (a burst,
# or a run of frames taken as heard) lies within the reach of a stall of the
# machine measured beside the play ($2): one that began from 1.5 s before it,
# and earlier by twenty times its length (the clock takes back what a stall
# cost at 5% of its pace), to 0.5 s after. A failure that belongs to no moment
# (the drift alone, too few bursts) is not the machine's. Only such a play is
# played again.
failures_within_stalls() {
  local check=$1 stalls=$2 frame_log=$3 moments outside
  program_supplied_all "$frame_log" || return 0
  moments=$(sed -n 's/^sync: out of a frame at \([0-9]*\) ns: .*/\1/p' "$check" | sort -u | paste -sd' ')
  if [ -z "$moments" ] || grep -qE '^sync: (FAIL: |not placed in time)' "$check"; then
    note "a failure that no burst places in time: not a stall of the machine; no replay"
    return 0
  fi
  outside=$(grep -v '^#' "$stalls" | awk -v o="$play_started_ns" -v moments="$moments" '
    BEGIN { n = split(moments, at, " ") }
    { for (i = 1; i <= n; i++) if ($1 >= at[i] - 1.5e9 - 20 * $2 * 1e6 && $1 <= at[i] + 0.5e9) within[i] = 1 }
    END { for (i = 1; i <= n; i++) if (!within[i]) printf "%s%.2f s", (c++ ? ", " : ""), (at[i] - o) / 1e9 }') || true
  if [ -z "$outside" ]; then
    note "the failures lie within the machine's stalls"
  else
    note "bursts out of a frame outside any stall of the machine, at $outside into the play: the program's or its server's; no replay"
  fi
}

scenario_sync() {
  start_sound_server
  start_xvfb 800x600
  local dir
  dir=$(media_dir sync)
  rm -f "$dir/data/morvane.mp3"
  "$probe" burst-track "$dir/data/morvane.mp3"
  "${realtime[@]}" "$probe" record live_rig.monitor "$work/sync.raw" "$work/sync.stamps" 600 &
  pids+=("$!")
  # A recorder's latency reports waver over its first seconds (by 10 ms on
  # PipeWire's PulseAudio service): the timed play starts after them.
  recorder_settle=7
  play_while_recording sync $! -C "$dir" --windowed --frame-log "$work/frames.log"
  local whole=() verdict=0
  [ -n "$seconds" ] || whole=(--whole)
  "$probe" check-sync "$work/sync.raw" "$work/sync.stamps" "$work/frames.log" "${whole[@]}" |
    tee "$work/sync.check" || verdict=$?
  stall_summary "$work/sync.stalls" "$play_started_ns" "into the play"
  frame_gaps "$work/frames.log" "$play_started_ns" "into the play"
  [ "$verdict" -eq 0 ] || failures_within_stalls "$work/sync.check" "$work/sync.stalls" "$work/frames.log"
  return "$verdict"
}

# Seconds, to a tenth, since a stamp of EPOCHREALTIME's microseconds.
since() {
  local us=$((${EPOCHREALTIME/[.,]/} - $1))
  printf '%d.%d' $((us / 1000000)) $((us % 1000000 / 100000))
}

restart_fail() {
  echo "restart: FAIL: $*"
  exit 1
}

# Kills the sound server hard, as a crash does. PipeWire's service restarted
# after an update takes WirePlumber and pipewire-pulse with it (they are bound
# to it): all three go at once. The session bus stays.
kill_sound_server() {
  local gone=() pid
  case $sound_server in
    pulseaudio) gone=("$pulse_pid") ;;
    pipewire) gone=("${pipewire_pids[@]}") ;;
  esac
  # Collected with standard error aside: bash reports each killed job.
  {
    kill -9 "${gone[@]}" || note "a process of the sound server had ended before the kill"
    for pid in "${gone[@]}"; do
      wait "$pid" || true
    done
  } 2>/dev/null
  for pid in "${gone[@]}"; do forget "$pid"; done
}

# Starts the killed sound server again the same way (its sockets, live_rig
# the default sink); its logs named by server_round.
start_sound_server_again() {
  case $sound_server in
    pulseaudio) start_pulse ;;
    pipewire) start_pipewire_services ;;
  esac
}

# Kills the sound server and starts it again 0.1 to 2.6 s later, at random.
kill_for_a_moment() {
  local down=$((10 + RANDOM % 250))
  kill_sound_server
  sleep "$((down / 100)).$(printf '%02d' $((down % 100)))"
  start_sound_server_again
}

# The timing soundtrack in a window, as sync plays it; partway through, the
# sound server is killed and started again 2 s later the same way (its
# sockets, live_rig the default sink). The program must carry the picture on
# at the system clock's pace and bring the sound back in step with it; a
# recorder started once the server is back times the sound against the
# frame log.
scenario_restart() {
  start_sound_server
  start_xvfb 800x600
  local dir
  dir=$(media_dir restart)
  rm -f "$dir/data/morvane.mp3"
  "$probe" burst-track "$dir/data/morvane.mp3"
  local restart_at=${RIG_RESTART_AT:-60}
  if [ -z "${RIG_RESTART_AT:-}" ] && [ -n "$seconds" ] && [ $((seconds / 3)) -lt 60 ]; then
    restart_at=$((seconds / 3))
  fi

  note "load before: $(load)"
  local player_env=()
  read -ra player_env <<<"${RIG_PLAYER_ENV:-}"
  env "${player_env[@]}" "${play_command[@]}" -C "$dir" --windowed --frame-log "$work/frames.log" \
    >"$work/restart.out" 2>&1 &
  local player=$!
  pids+=("$player")
  local launched=${EPOCHREALTIME/[.,]/}
  : >"$work/restart.streams"
  watch_streams "$player" "$work/restart.streams" &
  local watcher=$!
  pids+=("$watcher")

  sleep "$restart_at"
  kill -0 "$player" 2>/dev/null || restart_fail "quillane ended before the kill: $(cat "$work/restart.out")"
  local kill_ns killed_at
  kill_ns=$("$probe" now)
  killed_at=$(since "$launched")
  kill_sound_server
  note "the sound server killed $killed_at s into the play; load $(load)"
  sleep 2
  server_round=-again
  local again_ns return_ns returned_at
  again_ns=$("$probe" now)
  start_sound_server_again
  return_ns=$("$probe" now)
  returned_at=$(since "$launched")
  echo "kill $kill_ns again $again_ns return $return_ns" >"$work/restart.times"

  note "the sound server started again $(((again_ns - kill_ns) / 1000000)) ms after the kill; it answered, live_rig" \
    "its default sink, $(((return_ns - again_ns) / 1000000)) ms later, $returned_at s into the play"
  # The program and its watcher end before the servers they use.
  forget "$player"
  forget "$watcher"
  pids+=("$player" "$watcher")
  "${realtime[@]}" "$probe" record live_rig.monitor "$work/restart.raw" "$work/restart.stamps" 600 &
  local recorder=$!
  pids+=("$recorder")

  if [ -n "$seconds" ]; then
    local left=$((seconds * 1000 - (${EPOCHREALTIME/[.,]/} - launched) / 1000))
    if [ "$left" -gt 0 ]; then sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"; fi
    if [ -n "$wine" ]; then
      press_key "$(find_window "velmora - quillane")" Escape || restart_fail "no window to end the play by Escape"
    else
      kill -TERM "$player"
    fi
  fi
  wait_end "$player" 300
  local status=$ended
  wine_done
  note "played $(since "$launched") s, exit status $status; load after: $(load)"
  sleep 0.5
  kill -INT "$recorder" 2>/dev/null || true
  local recorded=0
  wait "$recorder" || recorded=$?
  wait "$watcher" || true
  forget "$player"
  forget "$recorder"
  forget "$watcher"

  note "quillane said: $(grep '^quillane:' "$work/restart.out" | tr '\n' ' ')"
  local whole=() verdict=0
  [ -n "$seconds" ] || whole=(--whole)
  "$probe" check-restart "$work/restart.raw" "$work/restart.stamps" "$work/frames.log" "$kill_ns" "$return_ns" \
    "${whole[@]}" || verdict=$?
  [ "$status" = 0 ] || restart_fail "quillane ended with status $status: $(cat "$work/restart.out")"
  [ "$recorded" = 0 ] || restart_fail "the recorder after the return failed (status $recorded)"
  local said
  for said in "the sound was lost" "the sound is back"; do
    local times
    times=$(grep -c "$said" "$work/restart.out" || true)
    [ "$times" = 1 ] || restart_fail "quillane said \"$said\" $times times, not once"
  done
  judge_streams "$work/restart.streams" 0 "$killed_at"
  judge_streams "$work/restart.streams" "$returned_at"
  return "$verdict"
}

# The presentation in a window while the sound server is killed and started
# again and again: up 2 to 8 s, down 0.1 to 2.6 s each time, for SECONDS
# (240: the whole play). Nothing is recorded: the program must end by itself
# (or by SIGTERM after SECONDS) with status 0, say each loss and each return,
# and say nothing of corrupted memory or a sanitizer's report; RIG_PLAYER_ENV
# gives it glibc's heap checks or a sanitizer's options.
scenario_restarts() {
  start_sound_server
  start_xvfb 800x600
  local dir
  dir=$(media_dir restarts)
  local player_env=()
  read -ra player_env <<<"${RIG_PLAYER_ENV:-}"
  env "${player_env[@]}" "${play_command[@]}" -C "$dir" --windowed >"$work/restarts.out" 2>&1 &
  local player=$!
  pids+=("$player")
  local launched=$SECONDS limit=${seconds:-240} kills=0 up
  server_round=-again
  while kill -0 "$player" 2>/dev/null && [ $((SECONDS - launched)) -lt "$limit" ]; do
    up=$((200 + RANDOM % 600))
    sleep "$((up / 100)).$(printf '%02d' $((up % 100)))"
    kill -0 "$player" 2>/dev/null || break
    kill_for_a_moment
    kills=$((kills + 1))
  done
  if kill -0 "$player" 2>/dev/null; then kill -TERM "$player"; fi
  wait_end "$player" 60
  local status=$ended
  forget "$player"
  local lost back
  lost=$(grep -c "the sound was lost" "$work/restarts.out" || true)
  back=$(grep -c "the sound is back" "$work/restarts.out" || true)
  note "played $((SECONDS - launched)) s, exit status $status; the server killed $kills times; quillane said" \
    "\"the sound was lost\" $lost times and \"the sound is back\" $back times"
  [ "$status" = 0 ] || fail "quillane ended with status $status: $(tail -n 20 "$work/restarts.out")"
  if grep -Ei "corrupt|double free|free\(\)|Sanitizer|runtime error" "$work/restarts.out"; then
    fail "quillane's output above speaks of a fault of memory or threads"
  fi
  # A kill while the program was still connecting loses nothing it had; only
  # the last loss may have had no time to come back.
  [ "$lost" -ge 1 ] && [ "$lost" -le "$kills" ] || fail "$lost losses said for $kills kills"
  [ "$back" -ge $((lost - 1)) ] || fail "only $back returns said for $lost losses"
}

# Plays full screen until the display has switched, then leaves by $1.
leave_by() {
  local way=$1 dir=$2
  # A background job of a script starts with SIGINT ignored; a viewer's
  # Ctrl+C reaches a program that has it at its default.
  env --default-signal=INT "${play_command[@]}" -C "$dir" >"$work/$way.out" 2>&1 &
  local player=$!
  pids+=("$player")
  wait_for_mode 800x600 || fail "$way: the display never switched to 800x600"
  sleep 3
  case $way in
    escape) press_key "$(find_window "velmora - quillane")" Escape || fail "escape: no window to press Escape in" ;;
    close) "$probe" close-window "velmora - quillane" ;;
    sigint) kill -INT "$player" ;;
    sigterm) kill -TERM "$player" ;;
  esac
  wait_end "$player" 30
  wine_done
  [ "$ended" = 0 ] || fail "$way: quillane ended with status $ended: $(cat "$work/$way.out")"
  [ "$(current_mode)" = 1024x768 ] || fail "$way: the desktop was left at $(current_mode)"
  note "$way: status 0, the desktop back at 1024x768"
}

# Presses a key in the window with this id, as a viewer's keyboard does:
# focus it, then type through XTEST without naming a window. A key that ends
# the program destroys its window between the press and the release, which is
# the outcome wanted; xdotool's chained "windowfocus ... key" sends both to the
# window itself and fails with BadWindow when it is already gone.
press_key() {
  local window=$1 key=$2
  # A window is listed from its creation, and focus fails (BadMatch) until
  # it is shown: seen with Wine's message box.
  for _ in $(seq 100); do
    xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && break
    sleep 0.1
  done
  timeout 10 xdotool windowfocus --sync "$window" || return 1
  xdotool key "$key"
}

# Waits for a window with this exact title; prints its id.
find_window() {
  for _ in $(seq 300); do
    local id
    # xdotool's search passes over windows without a class, as SDL's boxes are.
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\": " | awk '{print $1; exit}') || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "rig: no window \"$1\" among: $(xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*": ' | tr -d ':' | tr '\n' ' ')" >&2
  return 1
}

scenario_ways_out() {
  start_sound_server
  start_xorg
  local dir
  dir=$(media_dir ways)
  local ways=(escape close sigint sigterm)
  [ -z "$wine" ] || ways=(escape close)
  for way in "${ways[@]}"; do
    leave_by "$way" "$dir"
  done

  # A JPEG the library cannot decode ends the process from inside loading.
  dir=$(media_dir fatal)
  rm "$dir/data/blue.jpg"
  printf 'not a picture' >"$dir/data/blue.jpg"
  "${play_command[@]}" -C "$dir" >"$work/fatal.out" 2>&1 &
  local player=$!
  pids+=("$player")
  wait_end "$player" 60
  [ "$ended" = 1 ] || fail "fatal JPEG: quillane ended with status $ended: $(cat "$work/fatal.out")"
  grep -q "Not a JPEG file" "$work/fatal.out" || fail "fatal JPEG: no library message: $(cat "$work/fatal.out")"
  [ "$(current_mode)" = 1024x768 ] || fail "fatal JPEG: the desktop was left at $(current_mode)"
  note "fatal JPEG: status 1 with the library's message, the desktop back at 1024x768"

  # No 800x600 mode: the display stays in its closest larger mode, nothing is
  # refused, the presentation plays. (With a window manager the window covers
  # that mode and the picture is scaled into it; without one, as here, SDL
  # leaves the window at 800x600 in the corner.)
  start_xvfb 1024x768
  dir=$(media_dir larger)
  "${play_command[@]}" -C "$dir" >"$work/larger.out" 2>&1 &
  player=$!
  pids+=("$player")
  local window
  window=$(find_window "velmora - quillane") || fail "no 800x600 mode: no window: $(cat "$work/larger.out")"
  sleep 4
  local geometry
  geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
  press_key "$window" Escape || fail "no 800x600 mode: the window went before Escape"
  wait_end "$player" 30
  [ "$ended" = 0 ] || fail "no 800x600 mode: status $ended: $(cat "$work/larger.out")"
  if grep -q "Unable to switch to fullscreen" "$work/larger.out"; then fail "no 800x600 mode: refused"; fi
  note "no 800x600 mode: played full screen on a 1024x768-only display, window $geometry, status 0"

  # A message box belongs to the presentation's window.
  start_xvfb 800x600
  dir=$(media_dir owner)
  rm "$dir/data/red.jpg"
  "${play_command[@]}" -C "$dir" >"$work/owner.out" 2>&1 &
  player=$!
  pids+=("$player")
  local box presentation owner
  box=$(find_window "data/red.jpg") || fail "message box: none shown: $(cat "$work/owner.out")"
  presentation=$(find_window "velmora - quillane") || fail "message box: no presentation window"
  owner=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
  [ "$((owner))" = "$((presentation))" ] || fail "message box: owned by '$owner', not the presentation's $presentation"
  press_key "$box" Return || fail "message box: it went before Return"
  sleep 3
  kill -0 "$player" 2>/dev/null || fail "message box: the presentation did not go on"
  press_key "$presentation" Escape || fail "message box: the presentation's window went before Escape"
  wait_end "$player" 30
  [ "$ended" = 0 ] || fail "message box: status $ended"
  note "message box: owned by the presentation's window; the presentation went on"
}

# Weston with its x11 backend, one output of the given size drawn into one
# window of an Xvfb of that size, and Xwayland. Its own runtime folder and
# configuration; never idle. Sets weston_pid, weston_size, wayland_runtime (for
# XDG_RUNTIME_DIR), xwayland_display and outer_display (the Xvfb's).
start_weston() {
  local size=$1
  start_xvfb "$size"
  outer_display=$DISPLAY
  wayland_runtime=$work/wayland-runtime
  mkdir -m 0700 "$wayland_runtime"
  cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
xwayland=true
[shell]
panel-position=none
locking=false
# A closed window fading out would show one play's picture in the next.
close-animation=none
startup-animation=none
focus-animation=none
animation=none
# Not black, so that black bars are the program's own.
background-color=0xff205080
INI
  XDG_RUNTIME_DIR=$wayland_runtime weston --config="$work/weston.ini" --backend=x11-backend.so --xwayland \
    --socket=live-rig --width="${size%x*}" --height="${size#*x}" --log="$work/weston.log" >"$work/weston.out" 2>&1 &
  weston_pid=$!
  weston_size=$size
  pids+=("$weston_pid")
  for _ in $(seq 200); do
    XDG_RUNTIME_DIR=$wayland_runtime WAYLAND_DISPLAY=live-rig weston-info >/dev/null 2>&1 && break
    sleep 0.1
  done
  XDG_RUNTIME_DIR=$wayland_runtime WAYLAND_DISPLAY=live-rig weston-info >/dev/null 2>&1 ||
    fail "Weston does not answer (see $work/weston.log)"
  # Weston names the display it listens on for Xwayland once it is ready.
  xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
  [ -n "$xwayland_display" ] || fail "Weston opened no display for Xwayland (see $work/weston.log)"
  [ "$(output_mode)" = "$size" ] || fail "Weston's output is $(output_mode), not $size"
  [ "$(xwayland_mode)" = "$size" ] || fail "Xwayland's screen is $(xwayland_mode), not $size"
  note "Weston on $outer_display at $size, Xwayland on $xwayland_display"
}

# The current mode of Weston's output, as a Wayland client sees it.
output_mode() {
  XDG_RUNTIME_DIR=$wayland_runtime WAYLAND_DISPLAY=live-rig weston-info 2>/dev/null |
    awk '/width: [0-9]+ px, height: [0-9]+ px/ { mode = $2 "x" $5 } /flags:.*current/ && mode { print mode; exit }'
}

xwayland_mode() { DISPLAY=$xwayland_display current_mode; }

# Starts quillane on Weston with the given arguments, natively or through
# Xwayland; sets player to its pid. Its output goes to $work/NAME.out.
start_on_weston() {
  local way=$1 name=$2
  shift 2
  if [ "$way" = native ]; then
    env -u DISPLAY XDG_RUNTIME_DIR="$wayland_runtime" WAYLAND_DISPLAY=live-rig SDL_VIDEODRIVER=wayland \
      "${play_command[@]}" "$@" >"$work/$name.out" 2>&1 &
  else
    env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$wayland_runtime" DISPLAY="$xwayland_display" SDL_VIDEODRIVER=x11 \
      "${play_command[@]}" "$@" >"$work/$name.out" 2>&1 &
  fi
  player=$!
  # A check that fails leaves it playing; the rig's end stops it.
  pids+=("$player")
}

# Fails after stopping the play: a client whose display has gone may not
# end by itself, and the rig's end would wait for it.
fail_playing() {
  kill -TERM "$player" 2>/dev/null || true
  wait_end "$player" 10
  fail "$@"
}

# Waits until the screen shows the picture at 4:3 between black bars, then
# looks twice more: the bars stay black. Grabs are kept in $work.
wait_for_bars() {
  local name=$1 result=3 shown=0
  sleep 2
  for _ in $(seq 60); do
    kill -0 "$player" 2>/dev/null || fail_playing "$name: quillane ended early: $(cat "$work/$name.out")"
    result=0
    DISPLAY=$outer_display "$probe" check-bars "$work/$name.ppm" >"$work/$name-bars.txt" || result=$?
    if [ "$result" = 0 ]; then
      shown=$((shown + 1))
      [ "$shown" = 3 ] && { note "$name: $(cat "$work/$name-bars.txt")"; return 0; }
    elif [ "$shown" -gt 0 ] && [ "$result" = 1 ]; then
      fail_playing "$name: the bars lit up after the picture was shown: $(cat "$work/$name-bars.txt") ($work/$name.ppm)"
    fi
    sleep 1
  done
  fail_playing "$name: no 4:3 picture between black bars: $(cat "$work/$name-bars.txt") ($work/$name.ppm)"
}

# Frames per second over the frame log's last 80 % (the first fifth holds
# the loading and the first frames).
frame_rate() {
  awk 'NR > 1 && $1 ~ /^[0-9]+$/ { t[n++] = $1 }
       END { s = int(n / 5); if (n - s < 2) { print "no"; exit }
             printf "%.1f", (n - 1 - s) / ((t[n - 1] - t[s]) / 1e9) }' "$1"
}

# Types a key as a viewer does on Weston: the keyboard reaches Weston through
# its window on the outer display, and a click in the middle of the output
# gives the window there Weston's keyboard focus (once, a full-screen Xwayland
# window did not have it and never saw the key).
press_on_weston() {
  local key=$1
  DISPLAY=$outer_display timeout 10 xdotool windowfocus --sync "$weston_window" || return 1
  DISPLAY=$outer_display xdotool mousemove --window "$weston_window" --sync \
    "$((${weston_size%x*} / 2))" "$((${weston_size#*x} / 2))" click 1 || return 1
  sleep 0.5
  DISPLAY=$outer_display xdotool key "$key"
}

# Full screen on Weston's wide output: the picture at 4:3 with black bars,
# the output's mode as it was, and Escape (typed on the outer display, as the
# keyboard reaches Weston) ends it with status 0.
full_screen_on_weston() {
  local way=$1 dir=$2 size=$3
  start_on_weston "$way" "$way-full" -C "$dir"
  wait_for_bars "$way-full"
  [ "$(output_mode)" = "$size" ] || fail_playing "$way full screen: Weston's output went to $(output_mode)"
  [ "$(xwayland_mode)" = "$size" ] || fail_playing "$way full screen: Xwayland's screen went to $(xwayland_mode)"
  press_on_weston Escape || fail_playing "$way full screen: Weston's window is gone"
  wait_end "$player" 30
  [ "$ended" = 0 ] || fail "$way full screen: Escape: quillane ended with status $ended: $(cat "$work/$way-full.out")"
  [ "$(output_mode)" = "$size" ] || fail "$way full screen: Weston's output was left at $(output_mode)"
  [ "$(xwayland_mode)" = "$size" ] || fail "$way full screen: Xwayland's screen was left at $(xwayland_mode)"
  note "$way full screen: 4:3 between black bars; Escape: status 0, the output still $size"
}

# In a window for ten seconds; leaves it running. The frame log reaches its
# file in large writes, whole only once the program has ended.
windowed_on_weston() {
  local way=$1 dir=$2
  start_on_weston "$way" "$way-window" -C "$dir" --windowed --frame-log "$work/$way-frames.log"
  sleep 10
  kill -0 "$player" 2>/dev/null || fail "$way window: quillane ended early: $(cat "$work/$way-window.out")"
}

# After the window's play has ended: it presented frames; notes how fast.
windowed_frames() {
  local way=$1 frames
  frames=$(grep -c '^[0-9]' "$work/$way-frames.log" || true)
  [ "$frames" -gt 10 ] || fail "$way window: $frames frames presented"
  note "$way window: $frames frames, $(frame_rate "$work/$way-frames.log") a second after the first fifth"
}

scenario_wayland() {
  local size=1024x600
  start_sound_server
  start_weston "$size"
  weston_window=$(DISPLAY=$outer_display find_window "Weston Compositor - screen0") || fail "no window of Weston's"
  local dir
  dir=$(media_dir wayland)

  full_screen_on_weston xwayland "$dir" "$size"
  full_screen_on_weston native "$dir" "$size"

  windowed_on_weston xwayland "$dir"
  DISPLAY=$xwayland_display find_window "velmora - quillane" >/dev/null || fail_playing "xwayland window: none on $xwayland_display"
  DISPLAY=$xwayland_display "$probe" close-window "velmora - quillane" || fail_playing "xwayland window: nothing to close"
  wait_end "$player" 30
  [ "$ended" = 0 ] || fail "xwayland window: closed: quillane ended with status $ended: $(cat "$work/xwayland-window.out")"
  note "xwayland window: closed, status 0"
  windowed_frames xwayland

  # A native window has nothing to close it by here: Weston draws no title
  # bar (no server-side decorations), SDL finds no libdecor plugin for one of
  # its own, and Weston binds no key to close a window. The way a viewer's
  # session closes it is the compositor going away; that comes last.
  windowed_on_weston native "$dir"
  kill -TERM "$weston_pid"
  wait_end "$player" 30
  [ "$ended" = 0 ] || fail "native window: Weston ended: quillane ended with status $ended: $(cat "$work/native-window.out")"
  note "native window: Weston ended under it, status 0"
  windowed_frames native
}

# quillane.exe under Wine, as a Windows desktop meets it.
scenario_windows() {
  [ -n "$wine" ] || fail "the windows scenario plays quillane.exe: set RIG_WINE_EXE"
  start_sound_server
  start_xorg

  # No data beside the program nor where it runs: one message, status 1.
  mkdir -p "$work/alone" "$work/nowhere"
  cp "$RIG_WINE_EXE" "$work/alone/quillane.exe"
  (cd "$work/nowhere" && exec "$wine" "$work/alone/quillane.exe") >"$work/nodata.out" 2>&1 &
  local player=$!
  pids+=("$player")
  local box
  box=$(find_window "quillane") || fail "no data: no message box: $(cat "$work/nodata.out")"
  press_key "$box" Return || fail "no data: the box went before Return"
  wait_end "$player" 30
  wine_done
  [ "$ended" = 1 ] || fail "no data: quillane ended with status $ended: $(cat "$work/nodata.out")"
  if xwininfo -root -tree | grep -qF '"quillane": '; then fail "no data: a second box"; fi
  note "no data: one message box, then status 1"

  local dir
  dir=$(media_dir windows)
  leave_by escape "$dir"
  leave_by close "$dir"

  # A minute in a window, heard, ended by Escape.
  [ -n "$seconds" ] || seconds=60
  "${realtime[@]}" parec -d live_rig.monitor --latency-msec=20 --format=s16le --rate=44100 --channels=2 --raw "$work/windowed.raw" &
  pids+=("$!")
  play_while_recording windowed $! -C "$dir" --windowed --frame-log "$work/windowed-frames.log"
  note "windowed: $(grep -c '^[0-9]' "$work/windowed-frames.log") frames, $(frame_rate "$work/windowed-frames.log") a second after the first fifth"
  # Wine gives SDL's sound thread no priority over the renderer's: on a busy
  # machine its first and last moments may starve (seen: up to 34 ms within
  # 0.3 s of the start, 10 ms at the close). Those are listed, not judged;
  # every 10 ms between must be heard at one offset.
  local verdict=0
  "$probe" check-sound "$build/data/morvane.mp3" "$work/windowed.raw" --edges 0.5 || verdict=$?
  stall_summary "$work/windowed.stalls" "$play_started_ns" "into the play"
  return "$verdict"
}

# The plays of a player: loop, keys, soak.
. "$(dirname "$0")/player_scenarios.sh"

case "$scenario" in
  sound) scenario_sound ;;
  windows) scenario_windows ;;
  sync) scenario_sync ;;
  restart) scenario_restart ;;
  restarts) scenario_restarts ;;
  ways-out) scenario_ways_out ;;
  wayland) scenario_wayland ;;
  loop) scenario_loop ;;
  keys) scenario_keys ;;
  soak) scenario_soak ;;
  *) fail "no scenario '$scenario'" ;;
esac
