# Shared by scripts/run and scripts/test: configure and build one build tree.
# Usage: build_tree DIR [cmake options...]
build_tree() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
