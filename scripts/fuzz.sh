#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on a copy of its seed corpus for a
# while (60 seconds unless given): the readers of outside files must not crash.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMISONA_FUZZ=ON -DLUMISONA_BUILD_TESTS=OFF -DLUMISONA_BUILD_BENCH=OFF >/dev/null
targets=(settings_fuzz midi_reader_fuzz picture_fuzz)
cmake --build "$build" --target "${targets[@]}"
for target in "${targets[@]}"; do
  corpus="$(mktemp -d)"
  seeds="$root/fuzz/seeds/${target%_fuzz}"
  [[ -d "$seeds" ]] && cp -r "$seeds/." "$corpus/"
  echo "== $target, ${seconds} s"
  (cd "$corpus" && "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 |
    grep -E "^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR|SUMMARY|Done)" || true)
  # A crash leaves its input behind and a failing status.
  if ls "$corpus"/crash-* "$corpus"/leak-* "$corpus"/timeout-* >/dev/null 2>&1; then
    echo "$target found a fault; the inputs are in $corpus" >&2
    exit 1
  fi
  rm -rf "$corpus"
done
