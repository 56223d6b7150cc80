# Shared by the benchmark scripts that compare MORVA with numpy: installs
# Debian's python3-numpy when it is missing (only these scripts need it) and
# names the Python it belongs to.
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
