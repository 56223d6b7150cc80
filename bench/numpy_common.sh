# Shared by the benchmark scripts that compare MORVA with numpy, sourced
# once they have set ROOT: installs what the project needs and Debian's
# python3-numpy when it is missing (only these scripts need it), names the
# Python it belongs to in PYTHON, builds the Release tree as scripts/run
# does, and leaves the figures of the worked example (the active loop with
# the test gains, R1 = 15000 ohms, C1 = 0.047 uF, R2 = 1000 ohms) as JSON in
# "$work/design.json", in a work folder removed when the script ends.
source "$ROOT/scripts/common.sh"
"$ROOT/scripts/deps.sh"

# Debian's numpy belongs to Debian's Python, whatever python3 is first on PATH.
PYTHON=/usr/bin/python3
if ! dpkg-query -W -f='${Status}' python3-numpy 2>/dev/null | grep -q 'install ok installed'; then
  echo "installing: python3-numpy" >&2
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
    --no-install-recommends python3-numpy >&2
fi

build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=Release -DMORVA_BENCHMARKS=ON >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$ROOT/build/morva" analyze --loop active --detector 1 --r1 15000 --c1 0.047e-6 --r2 1000 \
  --kv 5000000 --kd 0.796 --ka 10 --ko 100000 --n 400 --fr 500000 --json >"$work/design.json"
