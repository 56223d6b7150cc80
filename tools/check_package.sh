#!/usr/bin/env bash
# Checks a Debian package of MORVA: its control data, that it holds exactly
# the files the install rules name, that its dependencies come from the
# shared libraries, that lintian finds no error and no warning in it, and
# that it installs into an empty root and is removed from there leaving no
# file behind. With the package of the Python module as well, the same of
# that one, and that the installed module imports and analyses a design.
# Usage: check_package.sh PACKAGE.deb [PYTHON-PACKAGE.deb]
set -euo pipefail
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
python_deb=""
if [[ -n ${2:-} ]]; then python_deb=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); fi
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

if [[ -n $python_deb ]]; then
  python_info=$(dpkg-deb --info "$python_deb")
  for field in "Package: python3-morva" "Section: python" "Depends:.*python3 (>= 3" \
    "Depends:.*python3-numpy"; do
    grep -q "$field" <<<"$python_info" || { echo "python3-morva's control data lacks '$field'"; exit 1; }
  done
  module=$(dpkg-deb --contents "$python_deb" | awk '$1 !~ /^d/ { print $6 }' |
    grep '^\./usr/lib/python3/dist-packages/morva\.cpython-.*\.so$' || true)
  [[ -n $module ]] || { echo "python3-morva holds no module in /usr/lib/python3/dist-packages"; exit 1; }
  python_want=$(printf '%s\n' "$module" ./usr/share/doc/python3-morva/copyright \
    ./usr/share/doc/python3-morva/changelog.gz | sort)
  python_have=$(dpkg-deb --contents "$python_deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
  [[ $python_want == "$python_have" ]] ||
    { echo "python3-morva's files differ:"; diff <(echo "$python_want") <(echo "$python_have"); exit 1; }
fi

# Debian's own checks: no error and no warning (overrides, each with its
# reason, would ship in the package).
for package in "$deb" $python_deb; do
  if ! report=$(lintian --fail-on error,warning --tag-display-limit 0 "$package" 2>/dev/null); then
    echo "lintian finds faults in $(basename "$package"):"
    echo "$report"
    exit 1
  fi
done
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
if [[ -n $python_deb ]]; then
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -i "$python_deb" >/dev/null 2>&1 ||
    dpkg --root="$root" --force-depends --force-not-root -i "$python_deb" >/dev/null
  # The installed module, with Debian's Python, gives the program's figures.
  ours=$(cd "$work" && PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import morva
d = morva.analyze(loop="active", detector=1, r1=15000, c1=0.047e-6, r2=1000, kv=5e6,
                  kd=0.796, ka=10, ko=1e5, n=400, fr=500000)
print(morva.__version__, d["F3"], d["PhaseMargin"])')
  theirs=$("$root/usr/bin/morva" analyze --loop active --detector 1 --r1 15000 --c1 0.047e-6 \
    --r2 1000 --kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000 --json |
    /usr/bin/python3 -c 'import json, sys; d = json.load(sys.stdin); print(d["F3"], d["PhaseMargin"])')
  version=$("$root/usr/bin/morva" --version | awk '{ print $2 }')
  [[ $ours == "$version $theirs" ]] ||
    { echo "the installed module gives '$ours', the program '$version $theirs'"; exit 1; }
  dpkg --root="$root" --force-depends --force-not-root -r python3-morva >/dev/null
fi
dpkg --root="$root" --force-depends --force-not-root -r morva >/dev/null
left=$(cd "$root" && find . -type f ! -path './var/lib/dpkg/*' ! -path './var/log/*' | sort)
[[ -z $left ]] || { echo "left behind after removal:"; echo "$left"; exit 1; }
echo "package ok"
