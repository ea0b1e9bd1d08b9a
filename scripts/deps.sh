#!/usr/bin/env bash
# Installs the Debian packages the build needs, asking only for what is missing.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libtweeny-dev
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev libbox2d-dev libpng-dev libvorbis-dev
  libcurl4-openssl-dev libfontconfig-dev fonts-dejavu-core openssl ca-certificates
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  clang-14 libclang-rt-14-dev
  dpkg-dev debootstrap python3
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq >&2 || true
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
