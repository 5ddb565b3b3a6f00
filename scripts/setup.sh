#!/usr/bin/env bash
# Idempotent set-up for a fresh Debian 12 machine: system packages and the
# application fonts. Both README commands run this first.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-multimedia-dev libqt6opengl6-dev libgl-dev
  libfluidsynth-dev libzip-dev libhpdf-dev
  libgtest-dev googletest libbenchmark-dev
  fonts-noto-cjk fluid-soundfont-gm qt6-translations-l10n
  xvfb xauth imagemagick libxml2-utils poppler-utils
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# npm may come with a Node.js that is not Debian's; ask for Debian's only when
# there is none.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Fonts come from npm packages pinned by tools/fonts/package-lock.json and are
# copied into assets/fonts (not committed).
if [ ! -f assets/fonts/Murecho-Regular.ttf ] || [ ! -f assets/fonts/YujiSyuku-Regular.ttf ]; then
  (cd tools/fonts && npm ci --no-audit --no-fund --loglevel=error)
  mkdir -p assets/fonts
  m=tools/fonts/node_modules/@expo-google-fonts/murecho
  y=tools/fonts/node_modules/@expo-google-fonts/yuji-syuku
  cp "$m/400Regular/Murecho_400Regular.ttf" assets/fonts/Murecho-Regular.ttf
  cp "$m/700Bold/Murecho_700Bold.ttf" assets/fonts/Murecho-Bold.ttf
  cp "$y/400Regular/YujiSyuku_400Regular.ttf" assets/fonts/YujiSyuku-Regular.ttf
fi
