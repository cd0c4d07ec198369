#!/usr/bin/env bash
# Installs what is missing, builds Lumisona with its tests and benchmarks and runs the
# whole test suite. With --sanitize it then does the same in an AddressSanitizer +
# UndefinedBehaviorSanitizer build, runs the MIDI input tests under ThreadSanitizer and
# fuzzes the file readers.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --test

# A null audio sink lets the built-in synthesizer really play; without it those tests skip.
# The sound server is found through XDG_RUNTIME_DIR, which a bare CI shell may not have.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="/tmp/lumisona-runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
if command -v pulseaudio >/dev/null && ! pulseaudio --check 2>/dev/null; then
  pulseaudio -D -n --exit-idle-time=-1 --load=module-null-sink --load=module-native-protocol-unix \
    >/dev/null 2>&1 || echo "Aviso: no se pudo iniciar PulseAudio; las pruebas con sonido real se omiten."
fi

# A JACK server without sound hardware (the dummy driver) lets the MIDI ports be tested end
# to end; without it those tests skip. Without real-time scheduling a busy machine misses
# short periods, and JACK drops what a late client wrote in them: periods of 1024 frames
# (21 ms) leave room. bench_jack_ports is meant for a server with periods of 256.
# (jack_wait -c ends with 0 either way: what it prints tells.)
jack_started=""
jack_log="$(mktemp)"
if command -v jackd >/dev/null && [[ "$(jack_wait -c 2>/dev/null)" != running ]]; then
  jackd --no-realtime -d dummy -r 48000 -p 1024 >"$jack_log" 2>&1 &
  jack_started=$!
  if ! jack_wait -w -t 10 >/dev/null 2>&1; then
    echo "Aviso: no se pudo iniciar JACK; las pruebas de puertos MIDI se omiten. Lo que dijo jackd:"
    cat "$jack_log"
  fi
fi

export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$(mktemp -d)"   # never touch the user's own settings
trap 'rm -rf "$XDG_CONFIG_HOME" "$jack_log"; [[ -n "$jack_started" ]] && kill "$jack_started" 2>/dev/null || true' EXIT

# Window titles are checked on a real X server; a virtual one serves when there is none.
with_display=()
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  with_display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

run_suite() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
  "${with_display[@]}" ctest --test-dir "$dir" --output-on-failure --timeout 300 -j2
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [[ "${1:-}" == "--sanitize" ]]; then
  # intercept_strndup=0: the X keyboard library reads past the end of names the X server
  # sends (in strndup, at connection time); that is not ours to mend, and nothing here calls it.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_strndup=0"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DLUMISONA_SANITIZE=ON -DLUMISONA_BUILD_BENCH=OFF
  # What the MIDI input threads share with the window, under ThreadSanitizer: the recorder
  # and echo tests, the flood from another thread among them.
  cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMISONA_THREAD_SANITIZER=ON \
    -DLUMISONA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-tsan" --target events_tests
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    ctest --test-dir "$root/build-tsan" --output-on-failure --timeout 300 -R '^Recording\.'
  # Each reader of outside files a minute under libFuzzer, from its seeds.
  "$root/scripts/fuzz.sh" 60
fi
