#!/usr/bin/env bash
# Installs the Debian 12 packages ORVALA needs to build, run and test, only those missing.
#   scripts/deps.sh [build|test|realtime-bench]
# (default: test, which is a superset of build; realtime-bench is what bench/realtime/jalv_cpu.sh
# needs besides)
set -euo pipefail

build_packages=(
    g++ cmake ninja-build pkg-config git
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev
    fonts-lato
    # At run time: reports open with xdg-open and go to the mail program with xdg-email.
    xdg-utils
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth libxtst-dev
    # OpenGL under Xvfb: the GLX vendor library and Mesa's software rasterizers (llvmpipe).
    libglx-mesa0 libgl1-mesa-dri
    clang libclang-rt-14-dev
    espeak-ng ffmpeg
    jalv jackd2
)

realtime_bench_packages=(
    g++ ffmpeg jackd2 jalv lv2-dev libjack-jackd2-dev
)

case "${1:-test}" in
    build) packages=("${build_packages[@]}") ;;
    test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
    realtime-bench) packages=("${realtime_bench_packages[@]}") ;;
    *) echo "usage: scripts/deps.sh [build|test|realtime-bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        sudo_cmd=(sudo)
    else
        echo "error: need root or sudo to install: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
