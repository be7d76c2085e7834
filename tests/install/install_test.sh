#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make install into a temporary DESTDIR with another PREFIX: the installed
# tree holds exactly the program, its desktop file, metainfo, icons, manual
# page, licence statement and changelog, and both desktop validators accept
# the files. The Debian package gets its dependencies from the shared
# libraries, carries Debian's copyright and changelog files, and lintian
# (when installed) finds no error and no warning in it; a release build's
# program is hardened. Arguments: the build directory, the source directory.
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
    echo "share/doc/raduzuzi/copyright"
    echo "share/doc/raduzuzi/changelog.gz"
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

# The licence: GPL-3.0-or-later, its text at the root of the sources.
check "LICENSE holds the GPL version 3" grep -q '^ *Version 3, 29 June 2007$' "$src/LICENSE"
if [ -f /usr/share/common-licenses/GPL-3 ]; then
    check "LICENSE is the GPL-3 text itself" cmp "$src/LICENSE" /usr/share/common-licenses/GPL-3
fi
check "metainfo names the program's licence" grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo"
check "metainfo's own licence is a permissive one" grep -Eq '<metadata_license>(FSFAP|CC0-1.0)</metadata_license>' "$metainfo"
copyright=$top/share/doc/raduzuzi/copyright
check "copyright is in the machine-readable form" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "copyright covers every file" grep -qx 'Files: \*' "$copyright"
check "copyright names GPL-3 or later" grep -qx 'License: GPL-3+' "$copyright"
check "copyright points to Debian's GPL-3 text" grep -q '/usr/share/common-licenses/GPL-3' "$copyright"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
changelog=$top/share/doc/raduzuzi/changelog.gz
check "changelog is gzip" gzip -t "$changelog"
check "changelog is the news of the sources" cmp <(gzip -dc "$changelog") "$src/NEWS.md"
check "the news name this version ($version)" grep -q "^## $version " "$src/NEWS.md"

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
    check "package recommends Qt's Wayland platform" test "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland
    dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/deb.txt"
    for f in ./usr/bin/raduzuzi ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
        ./usr/share/man/man1/raduzuzi.1.gz ./usr/share/icons/hicolor/48x48/apps/raduzuzi.png \
        ./usr/share/doc/raduzuzi/copyright ./usr/share/doc/raduzuzi/changelog.gz \
        ./usr/share/doc/raduzuzi/changelog.Debian.gz; do
        check "package holds $f" grep -qx "$f" "$tmp/deb.txt"
    done
    dpkg-deb -x "$deb" "$tmp/unpacked"
    gzip -dc "$tmp/unpacked/usr/share/doc/raduzuzi/changelog.Debian.gz" >"$tmp/changelog.Debian" 2>/dev/null
    check "the Debian changelog's version is the package's" \
        test "$(dpkg-parsechangelog -l "$tmp/changelog.Debian" -S Version)" = "$(dpkg-deb -f "$deb" Version)"
    check "the package's version is the program's ($version)" grep -q "^$version-[0-9]" <(dpkg-deb -f "$deb" Version)
    check "the packaged program answers --version" \
        bash -c "env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 '$tmp/unpacked/usr/bin/raduzuzi' --version | grep -qx 'RadUzuzi $version'"
    if command -v lintian >/dev/null; then
        check "lintian finds no error and no warning in the package" lintian --fail-on error,warning "$deb"
    else
        echo "lintian is not installed: the package is not checked by it (scripts/install-deps.sh installs it)"
    fi
    # Hardening is for release builds; the sanitizer build checks memory itself.
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
    if grep -qx 'RADUZUZI_SANITIZE:BOOL=OFF' "$build/CMakeCache.txt" && [[ $type =~ ^(Release|RelWithDebInfo|MinSizeRel)$ ]]; then
        bin=$tmp/unpacked/usr/bin/raduzuzi
        readelf -d -l -W "$bin" >"$tmp/elf.txt"
        check "the program is position-independent" grep -Eq 'FLAGS_1.*PIE' "$tmp/elf.txt"
        check "the program's relocations are read-only after the load" grep -q 'GNU_RELRO' "$tmp/elf.txt"
        check "the program binds its symbols at load (full RELRO)" grep -Eq 'FLAGS[^_].*BIND_NOW' "$tmp/elf.txt"
        nm -D "$bin" >"$tmp/symbols.txt"
        check "the program has stack canaries" grep -q ' U __stack_chk_fail' "$tmp/symbols.txt"
        check "the program uses checked string and memory calls" grep -Eq ' U __[a-z]+_chk@' "$tmp/symbols.txt"
    fi
else
    echo "FAIL: cpack"
    cat "$tmp/cpack.log"
    fail=1
fi

exit $fail
