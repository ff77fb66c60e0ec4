#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need. Safe to run again:
# when everything is present it installs nothing and prints one line.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-multimedia-dev qt6-svg-dev
  libqt6svg6 libqt6multimedia6 qt6-qpa-plugins
  qtkeychain-qt6-dev
  libsqlitecpp-dev libsqlite3-dev
  libboost-dev libsodium-dev libpqxx-dev libssl-dev postgresql libicu-dev  # the online account service
  nlohmann-json3-dev libtsl-ordered-map-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-material-design-icons-iconfont
  fonts-noto-color-emoji  # the match screen's emoji glyphs (⚔️ 🛡️ 🪙 🌙)
  libgl-dev clang-format
  python3-pil python3-numpy  # scripts/generate_card_art.py
  clang libclang-rt-14-dev  # the clang build and scripts/fuzz.sh (libFuzzer, sanitizer runtimes)
  lld  # links every build
  clang-tools  # clang-query, for scripts/check_coawait_temporaries.py
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
