#!/bin/sh
# Installs the build into a temporary root with "cmake --install" as the
# package does and checks what lands there: exactly the expected files, the
# installed zkvol runs on its own, the desktop entry and AppStream data
# validate, the icons have their sizes, the manual pages render cleanly and
# name every command, and the completion completes.
set -eu
BUILD=$1
VERSION=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ROOT=$WORK/root
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" ||
    { cat "$WORK/install.log" >&2; exit 1; }
U=$ROOT/usr

# Exactly these files, nothing else (no libraries, headers or test programs).
cat >"$WORK/expected" <<LIST
usr/bin/zkviewer
usr/bin/zkvol
usr/share/applications/org.zkviewer.viewer.desktop
usr/share/bash-completion/completions/zkvol
usr/share/doc/zkviewer/changelog.gz
usr/share/doc/zkviewer/copyright
usr/share/icons/hicolor/128x128/apps/zkviewer.png
usr/share/icons/hicolor/16x16/apps/zkviewer.png
usr/share/icons/hicolor/22x22/apps/zkviewer.png
usr/share/icons/hicolor/24x24/apps/zkviewer.png
usr/share/icons/hicolor/256x256/apps/zkviewer.png
usr/share/icons/hicolor/32x32/apps/zkviewer.png
usr/share/icons/hicolor/48x48/apps/zkviewer.png
usr/share/icons/hicolor/64x64/apps/zkviewer.png
usr/share/icons/hicolor/scalable/apps/zkviewer.svg
usr/share/man/man1/zkviewer.1.gz
usr/share/man/man1/zkvol.1.gz
usr/share/metainfo/org.zkviewer.viewer.metainfo.xml
LIST
(cd "$ROOT" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$WORK/found"
LC_ALL=C sort -o "$WORK/expected" "$WORK/expected"
diff -u "$WORK/expected" "$WORK/found" >&2 || fail "installed files differ from the list"
for p in bin/zkviewer bin/zkvol; do
    [ -x "$U/$p" ] || fail "/usr/$p is not executable"
done

# The installed zkvol runs by itself: its version, its help, a round trip.
ZKVOL=$U/bin/zkvol
[ "$("$ZKVOL" --version)" = "zkvol $VERSION" ] || fail "zkvol --version: $("$ZKVOL" --version)"
mkdir -p "$WORK/src/folder"
printf 'a,b\n1,2\n' >"$WORK/src/folder/t.csv"
"$ZKVOL" --no-key build "$WORK/src" -o "$WORK/v.zkv4" >/dev/null || fail "installed zkvol build"
[ "$("$ZKVOL" --no-key tree "$WORK/v.zkv4")" = "$(printf 'folder\n  t  [table 1]')" ] ||
    fail "installed zkvol tree: $("$ZKVOL" --no-key tree "$WORK/v.zkv4")"

# Icons: a PNG of each size (width and height from the IHDR chunk).
for side in 16 22 24 32 48 64 128 256; do
    png=$U/share/icons/hicolor/${side}x$side/apps/zkviewer.png
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${side}x$side" ] || fail "$png is $dims"
done

# Manual pages: render without a warning, with every command of the help.
for page in zkvol zkviewer; do
    gz=$U/share/man/man1/$page.1.gz
    warnings=$(gzip -dc "$gz" | groff -k -man -Tutf8 -ww -z 2>&1 || echo "groff failed")
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    gzip -dc "$gz" | grep -q 'ZKVIEWER_VOLUME_KEY_FILE' || fail "$page.1 lacks the key settings"
    gzip -dc "$gz" | grep -q "^.TH .* \"$page $VERSION\"" || fail "$page.1 lacks the version"
done
commands=$("$ZKVOL" help | sed -n 's/^  zkvol \([a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "zkvol help lists no commands"
for c in $commands; do
    gzip -dc "$U/share/man/man1/zkvol.1.gz" | grep -q "^\.SS \"zkvol $c" || fail "zkvol.1 lacks $c"
done

# Desktop entry and AppStream data, where the validators are installed.
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$U/share/applications/org.zkviewer.viewer.desktop" >&2 ||
        fail "desktop entry"
fi
grep -q '^Exec=zkviewer$' "$U/share/applications/org.zkviewer.viewer.desktop" ||
    fail "the desktop entry passes arguments"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$U/share/metainfo/org.zkviewer.viewer.metainfo.xml" \
        >"$WORK/appstream.log" 2>&1 || { cat "$WORK/appstream.log" >&2; fail "AppStream data"; }
fi

# Completion: commands, a command's options, sub-commands, volumes and folders.
mkdir -p "$WORK/cwd/sub"
: >"$WORK/cwd/a.zkv4"
: >"$WORK/cwd/b.txt"
complete_line() {
    (cd "$WORK/cwd" && bash -c '
        . "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _zkvol
        for w in "${COMPREPLY[@]}"; do echo "$w"; done | LC_ALL=C sort | tr "\n" " "' \
        _ "$U/share/bash-completion/completions/zkvol" "$@")
}
expect_completion() {
    want=$1
    shift
    got=$(complete_line "$@")
    [ "$got" = "$want" ] || fail "completing '$*': got '$got', want '$want'"
}
all=$(printf '%s\n' $commands help --help --no-key --version | LC_ALL=C sort | tr '\n' ' ')
expect_completion "$all" zkvol ""
expect_completion "--no-key --tsv " zkvol tree --
expect_completion "a.zkv4 sub " zkvol tree ""
expect_completion "a.zkv4 sub " zkvol --no-key check ""
expect_completion "cat check " zkvol help c
expect_completion "to-json to-xlsx " zkvol sheet to
expect_completion "a.zkv4 b.txt sub " zkvol cat v.zkv4 1 -o ""
expect_completion "" zkvol export v.zkv4 1 --sheet ""
expect_completion "" zkvol export v.zkv4 --node ""
expect_completion "sub " zkvol build ""

exit $status
