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

# Notes the player's resident memory (kB), open descriptors and threads, one
# line every 5 s, each after the monotonic time (ns), until it ends; then the
# resident memory's parts (anonymous, mapped files, shared: the sound
# server's client keeps its pool there) and the machine's load.
sample_process() {
  local pid=$1 file=$2
  while kill -0 "$pid" 2>/dev/null; do
    local memory fds
    memory=$(awk '/^(VmRSS|Threads|RssAnon|RssFile|RssShmem):/ { v[$1] = $2 }
      END { print v["VmRSS:"], v["Threads:"], v["RssAnon:"], v["RssFile:"], v["RssShmem:"] }' \
      "/proc/$pid/status" 2>/dev/null) || break
    fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    read -r rss threads anon mapped shared <<<"$memory"
    [ -n "$rss" ] && echo "$("$probe" now) $rss $fds $threads $anon $mapped $shared $(cut -d' ' -f1 /proc/loadavg)" >>"$file"
    sleep 5
  done
}

# One line a loop of a looped play: its start (s into the soak), then, from
# the last sample before its end (every scene drawn once more), resident
# memory (kB), descriptors and threads; and the sound's offset: the median,
# over the loop, of the frame the sound server reports heard against the
# picture's clock (ms), and how many frames had a report; then that sample's
# resident parts (anonymous, file, shared, kB), the sound's underruns in the
# loop and the machine's highest load in it.
soak_table() {
  local frames=$1 samples=$2 origin=$3
  awk -v origin="$origin" -v samples="$samples" '
    BEGIN {
      while ((getline line < samples) > 0) {
        split(line, f, " "); n++; at[n] = f[1]; rss[n] = f[2]; fds[n] = f[3]; th[n] = f[4]
        anon[n] = f[5]; mapped[n] = f[6]; shared[n] = f[7]; load[n] = f[8]
      }
    }
    function median(count,   i, j, t) {
      for (i = 2; i <= count; i++) { t = off[i]; for (j = i - 1; j >= 1 && off[j] > t; j--) off[j + 1] = off[j]; off[j + 1] = t }
      return count ? off[int((count + 1) / 2)] : 0
    }
    function close_loop() {
      if (!loops) return
      for (s = n; s >= 1 && at[s] >= end; s--) ;
      busiest = 0
      for (k = 1; k <= n; k++) if (at[k] >= start && at[k] < end && load[k] > busiest) busiest = load[k]
      printf "loop %d: from %.0f s, rss %s kB, fds %s, threads %s, sound offset %.1f ms over %d frames;" \
        " anonymous %s, file %s, shared %s kB, %d underruns, load up to %s\n",
        loops, (start - origin) / 1e9, (s >= 1 ? rss[s] : "?"), (s >= 1 ? fds[s] : "?"), (s >= 1 ? th[s] : "?"),
        median(reports), reports, (s >= 1 ? anon[s] : "?"), (s >= 1 ? mapped[s] : "?"), (s >= 1 ? shared[s] : "?"),
        underruns - underrunsBefore, busiest
      underrunsBefore = underruns
    }
    $1 ~ /^[0-9]+$/ && NF >= 11 {
      if (!loops || $2 < last - 1000) { end = $1; close_loop(); loops++; start = $1; reports = 0 }
      last = $2
      underruns = $9
      if ($11 >= 0) off[++reports] = ($11 / 44100 - $8 / 10) * 1000
    }
    END { end = 9e18; close_loop() }' "$frames"
}

scenario_soak() {
  start_sound_server
  start_xvfb 800x600
  local limit=${seconds:-7200} kills=0 up
  local origin
  origin=$("$probe" now)
  start_player soak --loop
  sample_process "$player" "$work/soak.samples" &
  local sampler=$!
  pids+=("$sampler")
  local launched=$SECONDS
  server_round=-again
  while kill -0 "$player" 2>/dev/null && [ $((SECONDS - launched)) -lt "$limit" ]; do
    # A kill every 2 to 5 minutes.
    up=$((120 + RANDOM % 180))
    [ $((SECONDS - launched + up)) -lt "$limit" ] || break
    sleep "$up"
    kill -0 "$player" 2>/dev/null || break
    kill_for_a_moment
    kills=$((kills + 1))
  done
  sleep $((limit - (SECONDS - launched) > 0 ? limit - (SECONDS - launched) : 0))
  end_player soak
  stop "$sampler"
  local lost back
  lost=$(grep -c "the sound was lost" "$work/soak.out" || true)
  back=$(grep -c "the sound is back" "$work/soak.out" || true)
  note "played $((SECONDS - launched)) s looped; the server killed $kills times; quillane said" \
    "\"the sound was lost\" $lost times and \"the sound is back\" $back times"
  soak_table "$work/soak.frames" "$work/soak.samples" "$origin" | tee "$work/soak.table"
  if grep -Ei "corrupt|double free|free\(\)|Sanitizer|runtime error" "$work/soak.out"; then
    fail "quillane's output above speaks of a fault of memory or threads"
  fi
  [ "$back" -ge $((lost - 1)) ] || fail "only $back returns said for $lost losses"
  # The first loop and the last whole one, against each other.
  local verdict
  verdict=$(awk '
    { rss[NR] = $7; fds[NR] = $10; th[NR] = $12; sub(/,/, "", fds[NR]); sub(/,/, "", th[NR]); off[NR] = $15 }
    END {
      last = NR - 1 >= 1 ? NR - 1 : NR
      bad = ""
      if (NR < 2) bad = bad " fewer than two loops;"
      if (rss[last] - rss[1] >= 1024) bad = bad sprintf(" resident memory grew %d kB;", rss[last] - rss[1])
      for (i = 2; i <= last; i++) {
        if (fds[i] != fds[1]) bad = bad sprintf(" loop %d has %s descriptors, not %s;", i, fds[i], fds[1])
        if (th[i] != th[1]) bad = bad sprintf(" loop %d has %s threads, not %s;", i, th[i], th[1])
      }
      for (i = 1; i <= NR; i++) if (off[i] > 16.7 || off[i] < -16.7) bad = bad sprintf(" loop %d heard %s ms off;", i, off[i])
      print bad
    }' "$work/soak.table")
  [ -z "$verdict" ] || fail "$verdict"
  note "soak: PASS"
}
