#!/usr/bin/env bash
# Installs what Tidro needs on Debian 12; does nothing when all is there.
#   setup-deps.sh run    what building and running the programs needs
#   setup-deps.sh test   that, and the test tools (Clang with clang-tidy, GoogleTest,
#                        Google Benchmark, Qt's private headers, Xvfb with openbox, xprop
#                        and xdotool, lintian,
#                        MinGW-w64 and Wine for the Windows build, the desktop's trash tools
#                        gio (with gvfs's trash backend and a session bus) and trash-cli,
#                        mkfs.ext4 for a second disk)
set -euo pipefail
run_packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
              nlohmann-json3-dev)
test_packages=(clang clang-format clang-tidy libclang-rt-14-dev libgtest-dev libgmock-dev
               googletest libbenchmark-dev qt6-base-private-dev xvfb xauth openbox x11-utils xdotool dpkg-dev file appstream
               systemd lintian g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64
               libglib2.0-bin gvfs dbus-daemon trash-cli e2fsprogs)
case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
