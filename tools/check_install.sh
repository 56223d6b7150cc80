#!/usr/bin/env bash
# Installs a build into an empty prefix and runs the installed program from
# another empty folder: the title must be drawn with the raster font found in
# the prefix's share/morva/, exactly as the build's own program draws it, and
# a batch command must work there. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/morva share/morva/tmsrb.fon share/morva/DISPLAY.CFG share/morva/MORVA.CFG \
  share/man/man1/morva.1 share/applications/morva.desktop \
  share/icons/hicolor/scalable/apps/morva.svg; do
  [[ -f $prefix/$f ]] || { echo "not installed: $f"; exit 1; }
done

# The prefix is moved: the program still finds its font.
mv "$prefix" "$work/moved"
prefix="$work/moved"
echo 'snap:title Esc' >"$work/keys.script"
mkdir "$work/installed" "$work/built" "$work/nofont"
(cd "$work/installed" && "$prefix/bin/morva" --headless --script ../keys.script --out .)
(cd "$work/built" && "$build/morva" --headless --script ../keys.script --out .)
cmp -s "$work/installed/title.png" "$work/built/title.png" ||
  { echo "the installed program draws another title"; exit 1; }
# Without any font the title differs: the comparison above saw the font.
cp "$build/morva" "$work/nofont/morva"
(cd "$work/nofont" && ./morva --headless --script ../keys.script --out .)
if cmp -s "$work/nofont/title.png" "$work/built/title.png"; then
  echo "the title looks the same without its font"
  exit 1
fi

cd "$work/installed"
"$prefix/bin/morva" analyze --loop active --detector 1 --r1 15000 --c1 0.047E-6 --r2 1000 \
  --kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000 --save test >/dev/null
version=$("$prefix/bin/morva" --version | cut -d' ' -f2)
"$prefix/bin/morva" report test --now "2026-12-24 10:30:00" | grep -qF "MORVA Version $version" ||
  { echo "the installed program prints no report"; exit 1; }
echo "install ok"
