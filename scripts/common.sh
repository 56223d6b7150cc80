# Shared by the scripts that build: configure and build one build tree.
# Usage: build_tree DIR [cmake options...]
# With BUILD_TARGETS set (target names separated by blanks) only those
# targets are built, with what they need; otherwise every target.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is how many jobs a build runs (see
# build_jobs); otherwise one for each processor.
build_jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

build_tree() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  local targets=() names=()
  if [[ -n ${BUILD_TARGETS:-} ]]; then
    read -r -a names <<<"$BUILD_TARGETS"
    targets=(--target "${names[@]}")
  fi
  cmake --build "$dir" --parallel "$(build_jobs)" "${targets[@]}"
}
