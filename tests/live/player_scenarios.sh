# The live rig's plays of quillane as a player: looped, steered by the
# viewer's keys, and looped for hours while the sound server dies now and
# then. Sourced by live_rig.sh, whose servers, probe and helpers they use.
#
#   loop      --loop --start 210 in a window for SECONDS (40), across the
#             wrap at 225 s: two parts of the soundtrack, each heard whole at
#             one offset and within a frame of the picture's clock
#   keys      in a window from 100 s, the keys through xdotool: Space, 3 s
#             paused, Space, Right, Left, Home; after each, the sound heard
#             whole and within a frame of the picture from 0.5 s on; the
#             paused stretch silent and its picture still
#   soak      --loop in a window for SECONDS (7200), the sound server killed
#             and started again every 2 to 5 minutes; at each loop the
#             program's resident memory, descriptors and threads and the
#             sound's offset; memory growth under 1 MiB from the first loop
#             to the last, descriptors and threads constant, every loop in
#             step, status 0 and no word of a fault (not in CI: hours)

# Starts the recorder of the sink's monitor with its clock notes, for a play
# of $1; sets recorder. It settles before the play starts.
start_recorder() {
  "${realtime[@]}" "$probe" record live_rig.monitor "$work/$1.raw" "$work/$1.stamps" 900 &
  recorder=$!
  pids+=("$recorder")
  # A recorder's latency reports waver over its first seconds (see sync).
  sleep 7
}

stop_recorder() {
  sleep 0.5
  kill -INT "$recorder"
  wait "$recorder" || true
  forget "$recorder"
}

# Starts the program in a window with the frame log $1.frames; sets player.
start_player() {
  local name=$1
  shift
  local player_env=()
  read -ra player_env <<<"${RIG_PLAYER_ENV:-}"
  env "${player_env[@]}" "${play_command[@]}" -C "$(media_dir "$name")" --windowed \
    --frame-log "$work/$name.frames" "$@" >"$work/$name.out" 2>&1 &
  player=$!
  pids+=("$player")
}

# Ends the player by SIGTERM and fails unless it ended with status 0.
end_player() {
  kill -TERM "$player" 2>/dev/null || true
  wait_end "$player" 60
  [ "$ended" = 0 ] || fail "quillane ended with status $ended: $(tail -n 20 "$work/$1.out")"
}

# The parts of the play judged against the soundtrack, with the machine's
# stalls beside them.
judge_parts() {
  local name=$1 verdict=0
  shift
  "$probe" check-parts "$build/data/morvane.mp3" "$work/$name.raw" "$work/$name.stamps" "$work/$name.frames" "$@" |
    tee "$work/$name.check" || verdict=$?
  stall_summary "$work/$name.stalls" "$play_started_ns" "into the play"
  frame_gaps "$work/$name.frames" "$play_started_ns" "into the play"
  return "$verdict"
}

watch_machine() {
  "$probe" watch-stalls "$work/$1.stalls" "$stall_minimum_ms" &
  stall_watcher=$!
  pids+=("$stall_watcher")
  play_started_ns=$("$probe" now)
}

scenario_loop() {
  start_sound_server
  start_xvfb 800x600
  start_recorder loop
  watch_machine loop
  start_player loop --loop --start 210
  sleep "${seconds:-40}"
  end_player loop
  stop "$stall_watcher"
  stop_recorder
  note "played ${seconds:-40} s from 210 s, looped; quillane said: $(tr '\n' ' ' <"$work/loop.out")"
  judge_parts loop --parts 2
}

scenario_keys() {
  start_sound_server
  start_xvfb 800x600
  start_recorder keys
  watch_machine keys
  start_player keys --start 100
  local window
  window=$(find_window "velmora - quillane") || fail "no window to press keys in"
  sleep 4
  press_key "$window" space || fail "the window took no key"
  # The picture holds while paused: the screen is grabbed twice, a second apart.
  sleep 1
  "$probe" check-still 1 | tee "$work/keys.still" || fail "the picture moved while paused"
  sleep 1
  local key
  for key in space Right Left Home; do
    press_key "$window" "$key" || fail "the window took no $key"
    sleep 3
  done
  end_player keys
  stop "$stall_watcher"
  stop_recorder
  note "played from 100 s with Space, 3 s paused, Space, Right, Left and Home 3 s apart"
  # Before the pause, after it, after Right, after Left, after Home.
  judge_parts keys --parts 5 --pauses-silent
}
