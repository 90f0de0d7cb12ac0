# Sourced by the Windows program tests: finds a top-level window by title.
# xdotool's own --sync search ends with an error when a window it looks at
# vanishes meanwhile (a dialog closing), so this one asks again until the
# time is up.
wait_window() { # title-regex seconds -> window id on stdout; status 1 when none came
  local until=$((SECONDS + $2)) id
  while [ "$SECONDS" -lt "$until" ]; do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
