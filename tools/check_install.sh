#!/usr/bin/env bash
# Installs a build into an empty prefix and runs the installed program from
# another empty folder: the title must be drawn with the raster font found in
# the prefix's share/morva/, exactly as the build's own program draws it, and
# a batch command must work there. The window module is found beside the
# build's program and in the prefix's lib/ARCH/morva/, and the batch commands
# never load SDL. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

module=$(cd "$prefix" && find lib -name morva-sdl.so)
[[ $module == lib/*/morva/morva-sdl.so || $module == lib/morva/morva-sdl.so ]] ||
  { echo "the window module is not in lib/ARCH/morva: ${module:-none}"; exit 1; }
for f in bin/morva "$module" share/morva/tmsrb.fon share/morva/DISPLAY.CFG share/morva/MORVA.CFG \
  share/man/man1/morva.1.gz share/doc/morva/copyright share/doc/morva/changelog.gz \
  share/applications/morva.desktop \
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

# The window: the module loads from the build folder and from the prefix.
for program in "$build/morva" "$prefix/bin/morva"; do
  (cd "$work/installed" && bash "$here/check_window.sh" "$program" "$program")
done
said=$(cd "$work/nofont" && ./morva 2>&1 >/dev/null) && { echo "ran without its module"; exit 1; }
grep -q "morva-sdl.so is neither beside the program nor in ../$(dirname "$module")" <<<"$said" ||
  { echo "a missing module is not named: $said"; exit 1; }

# The Python module, where the build made one, is installed in a site
# folder of the prefix and gives the installed program's figures from there.
if compgen -G "$build/python/morva.cpython-*.so" >/dev/null; then
  python_module=$(cd "$prefix" && find lib -name 'morva.cpython-*.so')
  [[ $python_module == lib/python3*/dist-packages/morva.cpython-*.so ]] ||
    { echo "the Python module is not in lib/python3.../dist-packages: ${python_module:-none}"; exit 1; }
  # A module built with the sanitizers needs their libraries loaded first
  # into the interpreter, which is not built with them.
  preload=$(ldd "$prefix/$python_module" | awk '/lib(a|ub)san\.so/ { print $3 }' | paste -sd:)
  ours=$(cd "$work/installed" && LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 \
    PYTHONPATH="$prefix/$(dirname "$python_module")" /usr/bin/python3 -c '
import morva
print(morva.__version__, morva.analyze(r1=15000, c1=0.047e-6, r2=1000, kv=5e6, kd=0.796,
                                       ka=10, ko=1e5, n=400, fr=500000)["F3"])')
  theirs=$(cd "$work/installed" && "$prefix/bin/morva" analyze --loop active --detector 1 --r1 15000 \
    --c1 0.047E-6 --r2 1000 --kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000 --json |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["F3"])')
  version=$("$prefix/bin/morva" --version | awk '{ print $2 }')
  [[ $ours == "$version $theirs" ]] ||
    { echo "the installed Python module gives '$ours', the program '$version $theirs'"; exit 1; }
fi

# Batch commands, --help and --version load neither SDL nor a display library.
design=(--loop active --detector 1 --r1 15000 --c1 0.047E-6 --r2 1000 --kv 5000000 --kd 0.796
  --ka 10 --ko 100000 --n 400 --fr 500000)
for args in "analyze ${design[*]} --json" "--help" "--version" "dump title.png -o title.prn"; do
  # shellcheck disable=SC2086
  loaded=$(cd "$work/installed" && LD_DEBUG=libs "$prefix/bin/morva" $args 2>&1 >/dev/null)
  grep -q "calling init" <<<"$loaded" || { echo "LD_DEBUG shows nothing for: $args"; exit 1; }
  if grep -Eq "lib(SDL2|X11|wayland|asound|pulse)" <<<"$loaded"; then
    echo "morva $args loads window libraries:"
    grep -E "lib(SDL2|X11|wayland|asound|pulse)" <<<"$loaded" | head -5
    exit 1
  fi
done

cd "$work/installed"
"$prefix/bin/morva" analyze "${design[@]}" --save test >/dev/null
version=$("$prefix/bin/morva" --version | cut -d' ' -f2)
"$prefix/bin/morva" report test --now "2026-12-24 10:30:00" | grep -qF "MORVA Version $version" ||
  { echo "the installed program prints no report"; exit 1; }
echo "install ok"
