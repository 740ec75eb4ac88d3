# Judging a capture the way a viewer's player meets it. Sourced by bash scripts;
# needs ffprobe and ffmpeg.

# Prints what is wrong with a captured video: not H.264 with AAC, not FRAMES
# frames (when given), or not decoding cleanly. Prints nothing for a good one.
# usage: capture_problem VIDEO [FRAMES]
capture_problem() {
  local video=$1 expected=${2:-} streams frames errors
  streams=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$video" | sort | paste -sd' ')
  if [ "$streams" != "aac h264" ]; then
    echo "the capture holds '$streams', not H.264 and AAC"
    return
  fi
  if [ -n "$expected" ]; then
    frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$video")
    if [ "$frames" != "$expected" ]; then
      echo "the capture decodes to $frames frames, not $expected"
      return
    fi
  fi
  errors=$(ffmpeg -v error -i "$video" -f null - 2>&1)
  [ -z "$errors" ] || echo "the capture does not decode cleanly: $errors"
}
