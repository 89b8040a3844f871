#!/usr/bin/env bash
# Makes the Debian package from the build directory the tests already built (cpack finds
# every target up to date; nothing is compiled again) and checks it: the files it installs,
# its version and dependencies, the desktop entry, the AppStream metadata and the man page.
# As root in CI (or with QUILLON_PACKAGE_INSTALL=1) it also installs the package with dpkg,
# runs the installed programs and removes it again; QUILLON_PACKAGE_INSTALL=0 never installs.
set -euo pipefail
build=$1
install=${QUILLON_PACKAGE_INSTALL:-}
if [ -z "$install" ]; then
  install=0
  [ "${CI:-}" = "true" ] && install=1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/quillon_*.deb)
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' > "$work/files"
fail=0
for f in /usr/bin/quillon /usr/bin/quillonctl /usr/bin/quillon-pdf \
         /usr/lib/quillon/libquillon_core.so /usr/lib/quillon/libquillon_net.so /usr/lib/quillon/libquillon_ui.so \
         /usr/lib/quillon/libvoxbridge.so /usr/lib/quillon/libquillonctl_cloud.so \
         /usr/lib/quillon/libquillon_docs.so /usr/lib/quillon/libquillonctl_export.so \
         /usr/share/applications/app.quillon.Quillon.desktop \
         /usr/share/metainfo/app.quillon.Quillon.metainfo.xml \
         /usr/share/icons/hicolor/48x48/apps/app.quillon.Quillon.png \
         /usr/share/icons/hicolor/256x256/apps/app.quillon.Quillon.png \
         /usr/share/man/man1/quillonctl.1.gz; do
  grep -qx "$f" "$work/files" || { echo "missing from the package: $f"; fail=1; }
done

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
echo "version: $version"
echo "depends: $depends"
for d in libqt6webenginecore6-bin libqt6widgets6 libsqlite3-0 libqcoro6core0 qt6-qpa-plugins fonts-dejavu-core; do
  echo "$depends" | grep -q "$d" || { echo "dependency missing: $d"; fail=1; }
done

mkdir -p "$work/x"
dpkg-deb -x "$deb" "$work/x"
desktop-file-validate "$work/x/usr/share/applications/app.quillon.Quillon.desktop" || fail=1
appstreamcli validate --no-net --pedantic "$work/x/usr/share/metainfo/app.quillon.Quillon.metainfo.xml" || fail=1
grep -q "<release version=\"${version%%-*}\"" "$work/x/usr/share/metainfo/app.quillon.Quillon.metainfo.xml" ||
  { echo "the AppStream metadata has no release entry for ${version%%-*}"; fail=1; }
zcat "$work/x/usr/share/man/man1/quillonctl.1.gz" | grep -q '^\.TH QUILLONCTL' || { echo "man page has no title"; fail=1; }

if [ "$install" = 1 ] && [ "$(id -u)" = 0 ]; then
  if dpkg-query -W -f='${Status}' quillon 2>/dev/null | grep -q 'install ok installed'; then
    echo "quillon is already installed on this machine; not touching it"
  else
    trap 'dpkg --purge quillon >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" >/dev/null || { echo "dpkg -i failed"; fail=1; }
    out=$(/usr/bin/quillon --version) || fail=1
    echo "installed: $out"
    echo "$out" | grep -q "^quillon ${version%%-*} (build ${version##*-}," || { echo "version differs from the package's"; fail=1; }
    /usr/bin/quillonctl --help >/dev/null || { echo "installed quillonctl does not start"; fail=1; }
    /usr/bin/quillonctl --version | grep -q "^quillonctl ${version%%-*} " || { echo "installed quillonctl: wrong version"; fail=1; }
    # sync opens the cloud module from beside the core library; a missing folder is its own
    # error, a module that cannot be opened says so.
    # (The pass itself fails; under set -e that must not end the check before the purge.)
    out=$(/usr/bin/quillonctl --library "$work/nolib" sync --folder "$work/nofolder" 2>&1) || true
    case "$out" in *"cannot be loaded"*) echo "installed quillonctl cannot open its cloud module: $out"; fail=1 ;; esac
    dpkg --purge quillon >/dev/null || { echo "dpkg --purge failed"; fail=1; }
    [ ! -e /usr/bin/quillon ] && [ ! -e /usr/lib/quillon ] || { echo "files left after removal"; fail=1; }
  fi
elif [ "$install" = 1 ]; then
  echo "not root: the package is checked but not installed"
fi
exit $fail
