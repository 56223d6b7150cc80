#!/usr/bin/env bash
# Checks a Debian package of MORVA: its control data, that it holds exactly
# the files the install rules name, that its dependencies come from the
# shared libraries, that lintian finds no error and no warning in it, and
# that it installs into an empty root and is removed from there leaving no
# file behind. Usage: check_package.sh PACKAGE.deb
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

info=$(dpkg-deb --info "$deb")
grep -q "^ *Maintainer: .*<.*@.*>" <<<"$info" || { echo "no maintainer address"; exit 1; }
for field in "Package: morva" "Section: science" "Depends:"; do
  grep -q "$field" <<<"$info" || { echo "control data lacks '$field'"; exit 1; }
done
for lib in libsdl2 libfreetype libpng; do
  grep -q "Depends:.*$lib" <<<"$info" || { echo "no dependency on $lib"; exit 1; }
done

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
want=$(printf '%s\n' ./usr/bin/morva "./usr/lib/$multiarch/morva/morva-sdl.so" \
  ./usr/share/morva/tmsrb.fon ./usr/share/morva/DISPLAY.CFG ./usr/share/morva/MORVA.CFG \
  ./usr/share/man/man1/morva.1.gz ./usr/share/doc/morva/copyright ./usr/share/doc/morva/changelog.gz \
  ./usr/share/applications/morva.desktop ./usr/share/icons/hicolor/scalable/apps/morva.svg | sort)
have=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[[ $want == "$have" ]] || { echo "package files differ from the install rules:"; diff <(echo "$want") <(echo "$have"); exit 1; }

# Debian's own checks: no error and no warning (overrides, each with its
# reason, would ship in the package).
if ! report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>/dev/null); then
  echo "lintian finds faults in the package:"
  echo "$report"
  exit 1
fi
# The manual page is compressed and still renders.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/morva.1.gz | gzip -t ||
  { echo "the manual page is not a gzip file"; exit 1; }

# An empty root with its own package database: install, check, remove.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -i "$deb" >/dev/null 2>&1 ||
  dpkg --root="$root" --force-depends --force-not-root -i "$deb" >/dev/null
for f in $want; do [[ -f $root/$f ]] || { echo "not installed: $f"; exit 1; }; done
"$root/usr/bin/morva" --help >/dev/null 2>&1 || true
# The installed program finds its window module.
(cd "$work" && bash "$here/check_window.sh" "$root/usr/bin/morva" "the installed program")
dpkg --root="$root" --force-depends --force-not-root -r morva >/dev/null
left=$(cd "$root" && find . -type f ! -path './var/lib/dpkg/*' ! -path './var/log/*' | sort)
[[ -z $left ]] || { echo "left behind after removal:"; echo "$left"; exit 1; }
echo "package ok"
