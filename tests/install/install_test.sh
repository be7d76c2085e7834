#!/bin/bash
# make install into a temporary DESTDIR with another PREFIX: the installed
# tree holds exactly the program, its desktop file, metainfo, icons and
# manual page, and both desktop validators accept the files. The Debian
# package gets its dependencies from the shared libraries. Arguments: the
# build directory, the source directory.
set -u
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() { # description, command...
    local what=$1
    shift
    if ! "$@" >"$tmp/check.log" 2>&1; then
        echo "FAIL: $what"
        sed 's/^/    /' "$tmp/check.log"
        fail=1
    fi
}
for tool in desktop-file-validate appstreamcli dpkg-shlibdeps; do
    command -v $tool >/dev/null || { echo "$tool missing (scripts/install-deps.sh installs it)"; exit 1; }
done

# The Makefile's own recipe, without building again (the tests run on this build).
root=$tmp/root
prefix=/opt/rad\ uzuzi
make -s -C "$src" -o deps -o build install BUILD="$build" DESTDIR="$root" PREFIX="$prefix" >"$tmp/install.log" 2>&1 ||
    { echo "FAIL: make install"; cat "$tmp/install.log"; exit 1; }
top=$root$prefix
id=org.example.raduzuzi

expected=$(
    echo "bin/raduzuzi"
    echo "share/applications/$id.desktop"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/man/man1/raduzuzi.1.gz"
    for s in 16 22 24 32 48 64 128 256; do echo "share/icons/hicolor/${s}x${s}/apps/raduzuzi.png"; done
    echo "share/icons/hicolor/scalable/apps/raduzuzi.svg"
)
actual=$(cd "$top" 2>/dev/null && find . -type f | sed 's|^\./||')
check "installed files are exactly the expected ones" \
    diff <(echo "$expected" | sort) <(echo "$actual" | sort)
check "nothing lands outside PREFIX" test "$(find "$root" -mindepth 1 -maxdepth 1)" = "$root/opt"

check "the program is executable" test -x "$top/bin/raduzuzi"
check "the installed program answers --version without a display" \
    bash -c "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 '$top/bin/raduzuzi' --version | grep -qx 'RadUzuzi [0-9.]*'"

desktop=$top/share/applications/$id.desktop
check "desktop-file-validate accepts the desktop file" desktop-file-validate "$desktop"
check "desktop file starts the program with the files" grep -qx 'Exec=raduzuzi %F' "$desktop"
check "desktop file takes BMP files" grep -qx 'MimeType=image/bmp;image/x-bmp;' "$desktop"
check "desktop file is in Graphics" grep -q '^Categories=Graphics;' "$desktop"
check "desktop file names the installed icon" grep -qx 'Icon=raduzuzi' "$desktop"

metainfo=$top/share/metainfo/$id.metainfo.xml
check "appstreamcli accepts the metainfo" appstreamcli validate --no-net "$metainfo"
check "appstreamcli accepts the installed tree" appstreamcli validate-tree --no-net "$top"
check "metainfo launches the desktop file" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
# The screenshot's address ends in the path the README shows it under.
check "metainfo shows the README's screenshot" grep -q '<image>https://.*/docs/screenshot.png</image>' "$metainfo"
check "the README shows that screenshot" grep -q '(docs/screenshot.png)' "$src/README.md"
check "the screenshot exists" test -s "$src/docs/screenshot.png"

for s in 16 22 24 32 48 64 128 256; do
    check "${s}px icon is ${s}x${s}" test "$(identify -format '%wx%h' "$top/share/icons/hicolor/${s}x${s}/apps/raduzuzi.png")" = "${s}x${s}"
done
# The committed PNGs are what tools/render_icons.sh makes of the SVG now.
if command -v rsvg-convert >/dev/null; then
    for s in 16 22 24 32 48 64 128 256; do
        rsvg-convert -w $s -h $s -f png -o "$tmp/icon$s.png" "$src/resources/icons/hicolor/scalable/apps/raduzuzi.svg"
        check "${s}px icon is rendered from the SVG (run tools/render_icons.sh)" \
            test "$(compare -metric AE -fuzz 2% "$tmp/icon$s.png" "$src/resources/icons/hicolor/${s}x${s}/apps/raduzuzi.png" null: 2>&1)" = "0"
    done
fi

man=$top/share/man/man1/raduzuzi.1.gz
check "manual page is gzip" gzip -t "$man"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man" >"$tmp/man.txt" 2>"$tmp/man.err"
check "manual page formats without warnings" test ! -s "$tmp/man.err"
for word in 'raduzuzi \[FILE...\]' '--help' '--version' 'XDG_CONFIG_HOME/RadUzuzi/RADUZUZI.INI' '--keep-indices' \
    '--orientation N' 'ls -b'; do
    check "manual page documents $word" grep -q -- "$word" "$tmp/man.txt"
done

# make package's CPack run, into a directory of our own.
if cpack --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
    deb=$(ls "$tmp"/pkg/raduzuzi_*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 fonts-liberation2; do
        check "package depends on $lib" grep -q "$lib" <<<"$depends"
    done
    dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/deb.txt"
    for f in ./usr/bin/raduzuzi ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
        ./usr/share/man/man1/raduzuzi.1.gz ./usr/share/icons/hicolor/48x48/apps/raduzuzi.png; do
        check "package holds $f" grep -qx "$f" "$tmp/deb.txt"
    done
else
    echo "FAIL: cpack"
    cat "$tmp/cpack.log"
    fail=1
fi

exit $fail
