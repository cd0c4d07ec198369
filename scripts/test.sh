#!/usr/bin/env bash
# Installs what is missing, builds Lumisona with its tests and benchmarks and runs the
# whole test suite. With --sanitize it then does the same in an AddressSanitizer +
# UndefinedBehaviorSanitizer build and in a ThreadSanitizer build, checks the arithmetic
# that must not depend on the processor on 64-bit ARM and 32-bit x86 (under an emulator),
# and fuzzes the file readers.
#
# With LUMISONA_WERROR set (CI sets it) every build treats warnings as errors.
# The sound and MIDI servers the script starts for the tests are stopped when it ends, however
# it ends; servers that were already running are left alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --test

werror=OFF
[[ -n "${LUMISONA_WERROR:-}" ]] && werror=ON

pulse_started=""
jack_started=""
jack_log="$(mktemp)"
config_home="$(mktemp -d)"
pulse_config="$(mktemp)"
# Whatever fails here, every server we started is stopped, and the first ones.
stop_what_we_started() {
  set +e
  if [[ -n "$jack_started" ]]; then
    kill "$jack_started" 2>/dev/null
    wait "$jack_started" 2>/dev/null
  fi
  if [[ -n "$pulse_started" ]]; then
    pulseaudio --kill 2>/dev/null
    for _ in $(seq 100); do
      kill -0 "$pulse_started" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pulse_started" 2>/dev/null; then
      echo "Aviso: PulseAudio ($pulse_started) no terminó en 10 s; se lo detiene a la fuerza."
      kill -KILL "$pulse_started"
    fi
  fi
  rm -rf "$config_home" "$jack_log" "$pulse_config"
}
trap stop_what_we_started EXIT

# A null audio sink lets the built-in synthesizer really play; without it those tests skip.
# The sound server is found through XDG_RUNTIME_DIR, which a bare CI shell may not have.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="/tmp/lumisona-runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
# A sound server that answers (PulseAudio, or another speaking its protocol) is the user's; the
# question must not start one of its own.
echo "autospawn = no" >"$pulse_config"
if command -v pulseaudio >/dev/null && ! PULSE_CLIENTCONFIG="$pulse_config" pactl info >/dev/null 2>&1; then
  if pulseaudio -D -n --exit-idle-time=-1 --load=module-null-sink --load=module-native-protocol-unix \
    >/dev/null 2>&1; then
    pulse_started="$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null)"
    [[ -n "$pulse_started" ]] || echo "Aviso: PulseAudio no dejó su número de proceso; no se lo podrá detener."
  else
    echo "Aviso: no se pudo iniciar PulseAudio; las pruebas con sonido real se omiten."
  fi
fi

# A JACK server without sound hardware (the dummy driver) lets the MIDI ports be tested end
# to end; without it those tests skip. Without real-time scheduling a busy machine misses
# short periods, and JACK drops what a late client wrote in them: periods of 1024 frames
# (21 ms) leave room. bench_jack_ports is meant for a server with periods of 256.
# (jack_wait -c ends with 0 either way: what it prints tells.)
if command -v jackd >/dev/null && [[ "$(jack_wait -c 2>/dev/null)" != running ]]; then
  jackd --no-realtime -d dummy -r 48000 -p 1024 >"$jack_log" 2>&1 &
  jack_started=$!
  if ! jack_wait -w -t 10 >/dev/null 2>&1; then
    echo "Aviso: no se pudo iniciar JACK; las pruebas de puertos MIDI se omiten. Lo que dijo jackd:"
    cat "$jack_log"
  fi
fi

export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$config_home" # never touch the user's own settings

# Window titles are checked on a real X server; a virtual one serves when there is none.
with_display=()
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
  with_display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

run_suite() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DLUMISONA_WERROR="$werror" "$@" >/dev/null
  cmake --build "$dir"
  "${with_display[@]}" ctest --test-dir "$dir" --output-on-failure --timeout 300 -j2
}

# The hue of every colour and a stream's scaled divisions, built for another processor and run
# under an emulator: 64-bit ARM (no x87 extended precision there) and 32-bit x86 (no 128-bit
# integers there). On ARM the colour tests run too: the colour model needs only Qt's headers,
# which are the same there, and GoogleTest is built from its sources.
check_other_processors() {
  local out="$root/build-portable" qt=/usr/include/x86_64-linux-gnu/qt6
  local flags=(-std=c++20 -O2 -Wall -Wextra -I"$root/src" -I"$root/tests")
  [[ "$werror" == ON ]] && flags+=(-Werror)
  local portable=("$root/tests/portable/PortableCheck.cpp" "$root/src/colour/HueArithmetic.cpp")
  mkdir -p "$out/arm64" "$out/i386-include"
  echo "== 64-bit ARM"
  aarch64-linux-gnu-g++ "${flags[@]}" "${portable[@]}" -o "$out/check-arm64"
  qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/check-arm64"
  local gtest=/usr/src/googletest/googletest objects=()
  [[ -f "$out/arm64/gtest-all.o" ]] ||
    aarch64-linux-gnu-g++ -std=c++20 -O2 -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/arm64/gtest-all.o"
  [[ -f "$out/arm64/gtest_main.o" ]] ||
    aarch64-linux-gnu-g++ -std=c++20 -O2 -I"$gtest/include" -c "$gtest/src/gtest_main.cc" -o "$out/arm64/gtest_main.o"
  for source in src/colour/ColourModel.cpp src/colour/HueArithmetic.cpp tests/colour/ColourModelTest.cpp \
    tests/colour/ColourSweepTest.cpp; do
    objects+=("$out/arm64/$(basename "$source").o")
    aarch64-linux-gnu-g++ "${flags[@]}" -DQT_NO_VERSION_TAGGING -isystem "$gtest/include" -isystem "$qt" \
      -isystem "$qt/QtCore" -isystem "$qt/QtGui" -c "$root/$source" -o "${objects[-1]}"
  done
  aarch64-linux-gnu-g++ "${objects[@]}" "$out/arm64/gtest-all.o" "$out/arm64/gtest_main.o" -lpthread \
    -o "$out/arm64/colour_tests"
  qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/arm64/colour_tests" --gtest_brief=1
  echo "== 32-bit x86"
  # What gcc-multilib would link (it cannot be installed beside the ARM compiler).
  ln -sfn /usr/include/x86_64-linux-gnu/asm "$out/i386-include/asm"
  g++ -m32 -static -isystem "$out/i386-include" "${flags[@]}" "${portable[@]}" -o "$out/check-i386"
  qemu-i386 "$out/check-i386"
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [[ "${1:-}" == "--sanitize" ]]; then
  check_other_processors
  # intercept_strndup=0: the X keyboard library reads past the end of names the X server
  # sends (in strndup, at connection time); that is not ours to mend, and nothing here calls it.
  # The fuzzers run with the same options.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_strndup=0"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DLUMISONA_SANITIZE=ON -DLUMISONA_BUILD_BENCH=OFF
  # Nearly every test runs threads (every stream has its scheduler; the synthesizer, the
  # ports and the recorder have their own): the whole suite under ThreadSanitizer.
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp" \
    run_suite "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DLUMISONA_THREAD_SANITIZER=ON -DLUMISONA_BUILD_BENCH=OFF
  # Each reader of outside files a minute under libFuzzer, from its seeds.
  "$root/scripts/fuzz.sh" 60
fi
