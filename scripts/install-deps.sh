#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, testing and running RadUzuzi
# need. As root it runs apt-get; otherwise it prints the line to run and stops.
# With --check it installs nothing: it names what is missing and fails (make
# install, make package and the other targets but make run and make test).
set -e

check_only=""
case "${1:-}" in
--check) check_only=1 ;;
"") ;;
*)
    echo "usage: scripts/install-deps.sh [--check]" >&2
    exit 2
    ;;
esac

PACKAGES="cmake make g++ ninja-build qt6-base-dev qt6-base-dev-tools zlib1g-dev libgl-dev \
libxkbcommon-dev libfontconfig-dev libx11-dev libxext-dev libxdamage-dev libbenchmark-dev clang libclang-rt-14-dev fonts-liberation2 \
xvfb xdotool xclip x11-utils dbus-daemon imagemagick desktop-file-utils appstream dpkg-dev file \
librsvg2-bin man-db libx11-dev python3-xlib lintian openbox weston qt6-wayland pkg-config libice-dev libsm-dev"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

if [ -n "$check_only" ]; then
    echo "RadUzuzi needs these Debian packages, which are not installed:$missing"
    echo "make run or make test installs them; or run:"
    echo
    echo "  sudo apt-get install -y$missing"
    echo
    exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing
else
  echo "RadUzuzi needs these Debian packages. Please run:"
  echo
  echo "  sudo apt-get install -y$missing"
  echo
  exit 1
fi
