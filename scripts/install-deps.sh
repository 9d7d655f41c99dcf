#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: apt-get update
# and install run only when a package is missing.
#   scripts/install-deps.sh          what builds and tests need
#   scripts/install-deps.sh --fuzz   also clang and its compiler runtime, which
#                                    holds libFuzzer (scripts/fuzz.sh only, so
#                                    that CI does not install clang)
set -euo pipefail

packages=(
  build-essential gfortran cmake ninja-build ccache mold git pkg-config
  qt6-base-dev qt6-svg-dev libeigen3-dev libfftw3-dev libfftw3-mpi-dev
  libboost-dev zlib1g-dev libtiff-dev qt6-image-formats-plugins
  libgtest-dev libgmock-dev
  python3 python3-numpy python3-scipy python3-skimage python3-meshio python3-vtk9 python3-pil python3-tifffile
  python3-dev
  pybind11-dev
  openmpi-bin libopenmpi-dev
  libqt6opengl6-dev
  libgl1-mesa-dri
  xvfb
  xauth
  ffmpeg
  # The pictures ask for Arial and Helvetica: metric-compatible stand-ins, so a
  # layout does not depend on the fonts a machine happens to carry.
  fonts-liberation2
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
