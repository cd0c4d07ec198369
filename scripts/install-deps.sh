#!/usr/bin/env bash
# Installs the Debian packages Lumisona needs to build, run and test, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-multimedia-dev libgl-dev qt6-translations-l10n
  libfluidsynth-dev libglib2.0-dev timgm6mb-soundfont librtmidi-dev libjack-jackd2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the sound and video files of special events play through GStreamer
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)
if [[ "${1:-}" == "--test" ]]; then
  # Tests also look at the program under a virtual display and play through a null sink.
  packages+=(xvfb xauth x11-utils pulseaudio)
  # MIDI ports are tested on a JACK server with its dummy driver.
  packages+=(jackd2)
  # The readers of outside files are fuzzed with libFuzzer, which comes with clang.
  packages+=(clang libclang-rt-14-dev)
  # The installed desktop entry and AppStream data are validated.
  packages+=(appstream desktop-file-utils)
  # Printing is checked by rendering the printed PDF pages.
  packages+=(poppler-utils)
  # The arithmetic that must not depend on the processor is also built for 64-bit ARM and
  # 32-bit x86 and run under an emulator.
  packages+=(g++-aarch64-linux-gnu qemu-user lib32stdc++-12-dev libc6-dev-i386)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
# JACK 2 replaces the JACK 1 library that librtmidi-dev may have brought: apt keeps
# librtmidi-dev only when all three are installed in one go.
for p in "${missing[@]}"; do
  if [[ "$p" == jackd2 || "$p" == libjack-jackd2-dev ]]; then
    missing+=(jackd2 libjack-jackd2-dev librtmidi-dev)
    break
  fi
done

echo "Instalando paquetes: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
