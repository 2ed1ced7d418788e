#!/usr/bin/env bash
# Installs what building, running and testing Tavrenix needs on Debian 12,
# skipping what is already there. Run as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev libqt6webenginecore6-bin
  libjavascriptcoregtk-4.1-dev libssl-dev
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-vie
  libx11-dev libxi-dev libxtst-dev libxfixes-dev
  # The tray speaks AT-SPI over QtDBus; libatspi is for the end-to-end tests, which press buttons with it.
  libatspi2.0-dev at-spi2-core libcanberra-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # For the tests: a virtual display, input, a window manager, a tray host, a GTK client.
  xvfb xauth xdotool maim openbox trayer dbus dbus-x11 python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0 python3-pyatspi
  fonts-dejavu-core x11-utils
  # Sets pointer device properties in the tests.
  xinput
  # `make test` runs the unit tests a second time on a Vietnamese system.
  locales
)

# `--fuzz`: clang and its libFuzzer runtime, for `make fuzz` only.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Node.js may come from elsewhere than Debian (its npm then conflicts with Debian's): take Debian's only when absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# That Vietnamese run is real only with the locale generated: glibc falls back to C without it.
if ! locale -a 2>/dev/null | grep -qx 'vi_VN.utf8'; then
  echo "Generating the vi_VN.UTF-8 locale"
  grep -qx 'vi_VN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'vi_VN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen
fi

# Front-end libraries for the result window, pinned by package-lock.json.
cd "$(dirname "$0")/.."
if [ ! -d node_modules/marked ] || [ ! -d node_modules/@highlightjs/cdn-assets ] || [ package-lock.json -nt node_modules ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
