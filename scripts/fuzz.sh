#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on a copy of its seed corpus for a
# while (60 seconds unless given): the readers of outside files must not crash, leak, run
# out of memory or take seconds over one input.
#
# Any fault fails the script: a failing status of the fuzzer, or any input it kept as a
# fault (crash-, leak-, timeout-, oom-, slow-unit-). Every target runs even after one has
# failed; each input found is kept under build-fuzz/faults/ and printed in base64, so a CI
# log alone is enough to reproduce it (`base64 -d > input; build-fuzz/fuzz/TARGET input`).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
# Warnings are errors in CI here as in the other builds.
werror=OFF
[[ -n "${CI:-}" || -n "${LUMISONA_WERROR:-}" ]] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMISONA_FUZZ=ON -DLUMISONA_BUILD_TESTS=OFF -DLUMISONA_BUILD_BENCH=OFF -DLUMISONA_WERROR="$werror" >/dev/null
targets=(settings_fuzz midi_reader_fuzz picture_fuzz)
cmake --build "$build" --target "${targets[@]}"

faults_dir="$build/faults"
failed=()
for target in "${targets[@]}"; do
  work="$(mktemp -d)"
  corpus="$work/corpus" artifacts="$work/artifacts" log="$work/log"
  mkdir "$corpus" "$artifacts"
  seeds="$root/fuzz/seeds/${target%_fuzz}"
  [[ -d "$seeds" ]] && cp -r "$seeds/." "$corpus/"
  echo "== $target, ${seconds} s"
  # An input that takes 10 s is a fault (a slow unit), one that takes 20 s is stopped (a timeout).
  status=0
  (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -report_slow_units=10 \
    -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$log" 2>&1) || status=$?
  grep -E "^(stat::number_of_executed_units|stat::new_units_added|Done)" "$log" || true
  shopt -s nullglob
  found=("$artifacts"/*)
  shopt -u nullglob
  if [[ $status -ne 0 || ${#found[@]} -gt 0 ]]; then
    failed+=("$target")
    echo "$target found a fault (the fuzzer ended with status $status); what it said last:" >&2
    grep -vE "^(#[0-9]+|INFO:|MS:|stat::|\s+NEW_FUNC)" "$log" | tail -n 60 >&2 || true
    mkdir -p "$faults_dir/$target"
    for input in "${found[@]}"; do
      cp "$input" "$faults_dir/$target/"
      echo "-- input $(basename "$input") ($(stat -c %s "$input") bytes), kept as $faults_dir/$target/$(basename "$input"), in base64:" >&2
      base64 -w 100 "$input" >&2
    done
    [[ ${#found[@]} -eq 0 ]] && echo "-- no input was kept; the whole log is $faults_dir/$target/log" >&2
    cp "$log" "$faults_dir/$target/log"
  fi
  rm -rf "$work"
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
