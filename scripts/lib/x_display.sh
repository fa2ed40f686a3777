# Private X servers for the scripts: sourced, not run. The caller keeps x_pid (the server's
# process, to stop) and names private_dir (a 0700 folder for the server's files).

# Starts "$@" as an X server that writes its display number to fd 3; sets x_pid and DISPLAY.
start_x() {
  local fifo number=""
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # In a session of its own, so that Ctrl-C reaches the program but not its display; it is
  # stopped after the program.
  setsid "$@" 3>"$fifo" >/dev/null 2>&1 &
  x_pid=$!
  read -r -t 10 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    kill -TERM "$x_pid" 2>/dev/null || true
    wait "$x_pid" 2>/dev/null || true
    x_pid=""
    return 1
  fi
  export DISPLAY=":$number"
}

# Two monitors of WIDTHxHEIGHT ($1, default 1920x1080) at 60 Hz side by side: DUMMY0 at the left,
# DUMMY1 at the right.
start_two_monitors() {
  command -v Xorg >/dev/null && [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || return 1
  local size=${1:-1920x1080} w h
  w=${size%x*}
  h=${size#*x}
  # The blanking of the 1920 x 1080 CEA mode, around any size; the clock gives 60 Hz.
  local clock
  clock=$(awk -v w="$w" -v h="$h" 'BEGIN { printf "%.2f", (w + 280) * (h + 45) * 60 / 1e6 }')
  cat >"$private_dir/xorg.conf" <<CONF
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "$size" $clock $w $((w + 88)) $((w + 132)) $((w + 280)) $h $((h + 4)) $((h + 9)) $((h + 45)) +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $((2 * w)) $h
  EndSubSection
EndSection
CONF
  start_x Xorg -displayfd 3 -config "$private_dir/xorg.conf" -logfile "$private_dir/xorg.log" \
    -noreset -nolisten tcp || return 1
  xrandr --addmode DUMMY1 "$size" 2>/dev/null || true
  if ! xrandr --output DUMMY0 --mode "$size" --pos 0x0 --primary \
      --output DUMMY1 --mode "$size" --pos "${w}x0" 2>/dev/null; then
    kill -TERM "$x_pid" 2>/dev/null || true
    wait "$x_pid" 2>/dev/null || true
    x_pid=""
    return 1
  fi
  # A full query lets the server poll its outputs, so that readers of the current state see the
  # second head as connected.
  xrandr >/dev/null 2>&1 || true
}
