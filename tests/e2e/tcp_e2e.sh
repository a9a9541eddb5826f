#!/usr/bin/env bash
# lcdsim over TCP, as a Windows program reaches it: lcdsim --listen against the
# real driver library with MORVANE_DEVICE=tcp:..., and the socket's guards on
# TCP. One case per run:
#   tcp_e2e.sh CASE LCDSIM DRIVE_DISPLAY BUS_NOISE
set -euo pipefail
case_name=$1 lcdsim=$2 drive=$3 noise=$4
# shellcheck source=tests/e2e/prologue.sh
source "$(dirname "$0")/prologue.sh"
# The user's private folder, where lcdsim leaves the link to its lock file.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=$XDG_RUNTIME_DIR/lcd.sock
# A port nothing listens on (the system's choice, let go at once).
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
tcp=tcp:127.0.0.1:$port
export MORVANE_DEVICE=$tcp
# Whether a line of the kernel's table has this local address in hex (0100007F:PORT).
listening_on() { awk -v a="$1" '$2 == a && $4 == "0A"' /proc/net/tcp | grep -q .; }
port_hex=$(printf '%04X' "$port")

case $case_name in
five_operations)
    start --listen "tcp:$port"
    grep -q "answers on $socket and on $tcp" "$work/err" || fail "the start line: $(cat "$work/err")"
    "$drive" init print:Hello pos:64 print:World cursor:1 2>"$work/driver"
    [ ! -s "$work/driver" ] || fail "the library said: $(cat "$work/driver")"
    expect_frame "|Hello           |"$'\n'"|World           |"$'\n'"cursor 1,5 underline display on"
    # The same display on its socket meanwhile.
    MORVANE_DEVICE=$socket "$drive" init print:again
    expect_frame "|again           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"
    ;;
only_when_asked)
    # Without --listen, no port; tcp:PORT is loopback alone.
    start
    listening_on "0100007F:$port_hex" && fail "listening unasked"
    "$drive" init print:x 2>"$work/driver"
    [ "$(cat "$work/driver")" = "morvane: $tcp: cannot connect for the display at 0x38: Connection refused" ] ||
        fail "the library said: $(cat "$work/driver")"
    stop_simulator
    start --listen "tcp:$port"
    listening_on "0100007F:$port_hex" || fail "not on 127.0.0.1:$port"
    listening_on "00000000:$port_hex" && fail "on every address"
    for refused in "tcp:0|the port is not a number from 1 to 65535" "7840|not tcp:HOST:PORT nor tcp:PORT" \
        "tcp:[::1|an IPv6 address is written [ADDRESS]:PORT"; do
        code=0
        "$lcdsim" --no-window --socket "$work/run/x" --listen "${refused%%|*}" 2>"$work/refused" || code=$?
        [ "$code" -eq 2 ] && grep -qF "${refused#*|}" "$work/refused" ||
            fail "--listen ${refused%%|*}: exit code $code, said $(cat "$work/refused")"
    done
    # A port taken: the line says so, and the socket is not left behind.
    code=0
    "$lcdsim" --no-window --socket "$work/run/y" --listen "tcp:$port" 2>"$work/taken" || code=$?
    [ "$code" -eq 1 ] && grep -q "cannot listen on $tcp: Address already in use" "$work/taken" ||
        fail "a taken port: exit code $code, said $(cat "$work/taken")"
    [ ! -e "$work/run/y" ] || fail "the socket was left behind"
    ;;
own_user_only)
    # On loopback another user's program is refused, as the socket's folder
    # refuses it; on an address named, anyone who reaches it is served.
    [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null || { echo "skipped: not root"; exit 77; }
    as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    chmod 755 "$work"
    start --listen "tcp:$port"
    answer=$(as_nobody "$noise" "$tcp" talk 7008 2>/dev/null) && fail "another user heard $answer"
    grep -q "lcdsim: a connection over TCP from user 65534 refused: only user $(id -u)'s programs are served on loopback" \
        "$work/err" || fail "lcdsim said: $(cat "$work/err")"
    expect_output 00 "$noise" "$tcp" talk 7008
    stop_simulator
    start --listen "tcp:0.0.0.0:$port"
    grep -q "answers on $socket and on tcp:0.0.0.0:$port" "$work/err" || fail "the start line: $(cat "$work/err")"
    expect_output 00 as_nobody "$noise" "$tcp" talk 7008
    ;;
survives_garbage_and_floods)
    start --listen "tcp:$port"
    "$noise" "$tcp" flood 20000
    "$noise" "$tcp" flood 20000 &
    other=$!
    "$noise" "$socket" flood 20000  # one on each side at once
    wait "$other"
    # A length no request has ends that connection alone, and nothing of it lands.
    python3 -c 'import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(bytes([0xff, 0xff]) + bytes([0x70, 0x0c]) * 64)
answer = s.recv(16)
print(answer.hex(), s.recv(16) == b"")' "$port" >"$work/broken"
    [ "$(cat "$work/broken")" = "010002 True" ] || fail "a broken stream got: $(cat "$work/broken")"
    # One that sends half a request and stalls holds nobody up.
    python3 -c 'import socket, sys, time
s = socket.create_connection(("127.0.0.1", int(sys.argv[1]))); s.sendall(bytes([0x05, 0x00, 0x70])); time.sleep(5)' "$port" &
    staller=$!
    kill -0 "$simulator" || fail "lcdsim died"
    timeout 10 "$drive" init print:alive
    expect_frame "|alive           |"$'\n'"$blank16"$'\n'"cursor 0,5 off display on"
    kill "$staller" 2>/dev/null || true
    rss=$(awk '/VmHWM/ { print $2 }' "/proc/$simulator/status")
    [ "$rss" -lt 204800 ] || fail "peak memory $rss KiB"
    ;;
client_cap)
    # The socket's and TCP's clients count together; one too many is told so, framed.
    start --listen "tcp:$port"
    "$noise" "$tcp" idle 80 1 >"$work/idle"
    [ "$(cat "$work/idle")" -eq 16 ] || fail "$(cat "$work/idle") of 80 hung up on, not 16"
    "$noise" "$socket" idle 64 3 >/dev/null &
    idler=$!
    sleep 1
    answer=$("$noise" "$tcp" talk 7008) || fail "the refused client read no answer"
    [ "$answer" = 03 ] || fail "the refused client heard $answer"
    wait "$idler"
    "$drive" init print:room
    expect_frame "|room            |"$'\n'"$blank16"$'\n'"cursor 0,4 off display on"
    ;;
stopped_display)
    start --listen "tcp:$port"
    "$drive" init print:before
    kill -STOP "$simulator"
    "$drive" init print:lost print:lost 2>"$work/driver" &
    driver=$!
    wait_until 20 process_ended "$driver" || { kill -CONT "$simulator"; fail "the library hangs"; }
    kill -CONT "$simulator"
    [ "$(grep -c "no answer within 2 s" "$work/driver")" -ge 1 ] || fail "said: $(cat "$work/driver")"
    ;;
paced_wire)
    # Requests sent back to back on one connection are answered one after the
    # other on the paced wire, in order; clients that go free the wire at once.
    start --listen "tcp:$port" --bus-speed 100000 --extra-device 0x50
    answers=$("$noise" "$tcp" talk 70a5 710200 a0ff a10200 4e00 7000 710100)
    [ "$answers" = $'00\n00a5a5\n00\n00ffff\n01\n00\n0000' ] || fail "answers:"$'\n'"$answers"
    python3 -c 'import socket, sys
for _ in range(2):
    s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    request = bytes([0x70]) + bytes(8192)  # 0.74 s on the wire each
    s.sendall((len(request).to_bytes(2, "little") + request) * 2)
    s.close()' "$port"
    begun=$SECONDS
    "$drive" init print:served 2>"$work/driver" || fail "the driver failed: $(cat "$work/driver")"
    [ $((SECONDS - begun)) -lt 10 ] || fail "the driver waited for the gone clients' wire"
    expect_frame "|served          |"$'\n'"$blank16"$'\n'"cursor 0,6 off display on"
    ;;
one_lock_with_the_socket)
    # A program on TCP takes turns with those on the socket: the same lock file.
    start --listen "tcp:$port"
    link=$XDG_RUNTIME_DIR/morvane-tcp-127.0.0.1-$port.lock
    [ "$(readlink "$link")" = "$socket.lock" ] || fail "the link: $(readlink "$link")"
    "$drive" init print:first
    flock "$socket.lock" sleep 6 &
    holder=$!
    sleep 0.3
    "$drive" init print:second 2>"$work/driver"
    wait "$holder"
    grep -q "another program has held the display at 0x38 for 2 s" "$work/driver" ||
        fail "the library said: $(cat "$work/driver")"
    ;;
esac
