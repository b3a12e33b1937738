#!/usr/bin/env bash
# The installed program and the Debian package, as a user and an installer meet them:
# an install into a fresh prefix runs on its own files, and the package holds what a
# desktop program needs and passes lintian without errors.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check <what> <command...>
    local what=$1; shift
    if "$@" >"$work/out" 2>&1; then echo "PASS: $what"; else
        echo "FAIL: $what"; sed 's/^/    /' "$work/out"; failures=$((failures + 1)); fi
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
home=$work/home
mkdir -p "$home"
run_installed() {
    env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$prefix/bin/qvhost" --screenshot "$home/shot.png"
}
check "the installed qvhost renders the screen" run_installed
check "the picture is a PNG" bash -c "head -c 8 '$home/shot.png' | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'"
check "the database is created under HOME" test -s "$home/.local/share/qvhost/qvhost.db"
check "the installed qvhost links the installed libraries" \
    bash -c "ldd '$prefix/bin/qvhost' | grep -q '=> $prefix/bin/\.\./lib/.*/libqvruntime.so'"
check "the installed xlcat starts" bash -c "'$prefix/bin/xlcat' 2>&1 | grep -q usage"
check "the installed qvhost finds its font stand-ins" test -s "$prefix/share/qvxelbo-plus/fonts.conf"
check "the desktop entry is valid" desktop-file-validate "$prefix/share/applications/qvhost.desktop"

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
lib='/usr/lib/[^/]+/qvxelbo-plus'
for f in /usr/bin/qvhost /usr/bin/xlcat \
         "$lib/libqvXELBO_PLUS\.so" "$lib/libqvruntime\.so" "$lib/libqvservices\.so" \
         "$lib/libqvCommon\.so" "$lib/libqvSkin\.so" "$lib/libplatform_workbook\.so" \
         /usr/share/applications/qvhost\.desktop /usr/share/icons/hicolor/scalable/apps/qvhost\.svg \
         /usr/share/man/man1/qvhost\.1\.gz /usr/share/man/man1/xlcat\.1\.gz \
         /usr/share/qvxelbo-plus/fonts\.conf /usr/share/doc/qvxelbo-plus/copyright; do
    check "the package holds $f" grep -qxE -- "$f" "$work/files"
done
check "the package names its dependencies" bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6"
lint() { lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges'; return "${PIPESTATUS[0]}"; }
check "lintian reports no errors" lint

[ "$failures" -eq 0 ]
