#!/usr/bin/env bash
# Times the window's first frame under a virtual X server (xvfb-run): from
# the start of the program to its first SDL_RenderPresent, with the number
# of threads and of shared libraries the program has then, and its threads
# once it has waited a second for a key on the title screen. A small library
# put in front of SDL (LD_PRELOAD) notes the moment of the first present;
# the program is otherwise as built. Each run starts the program afresh;
# the lines give every run and then the median time. Builds the Release
# tree as scripts/run does, unless a program is given.
# Usage: bench/window_first_frame.sh [MORVA] [RUNS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ $# -ge 1 && -n $1 ]]; then
  morva=$(realpath "$1")
else
  source "$ROOT/scripts/common.sh"
  build_tree "$ROOT/build" -DCMAKE_BUILD_TYPE=Release >&2
  morva="$ROOT/build/morva"
fi
runs=${2:-10}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/first_frame.c" <<'SHIM'
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double started_ms;

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

__attribute__((constructor)) static void Started(void) { started_ms = NowMs(); }

static int Threads(void) {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  for (struct dirent* e; (e = readdir(d));) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

/* Shared objects mapped: distinct paths with ".so" in their name. */
static int Libraries(void) {
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!maps) return -1;
  char line[4096], last[4096] = "";
  int n = 0;
  while (fgets(line, sizeof line, maps)) {
    char* path = strchr(line, '/');
    if (!path || !strstr(path, ".so")) continue;
    if (strcmp(path, last) != 0) {
      /* a library's mappings come one after another */
      snprintf(last, sizeof last, "%s", path);
      ++n;
    }
  }
  fclose(maps);
  return n;
}

void SDL_RenderPresent(void* renderer) {
  static int presents;
  static void (*real)(void*);
  if (!real) {
    /* SDL comes with the window module, loaded on its own, so look it up
       there when it is not in the program's global scope. */
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    real = (void (*)(void*))dlsym(sdl ? sdl : RTLD_NEXT, "SDL_RenderPresent");
  }
  real(renderer);
  if (presents++ == 0) {
    const char* log = getenv("FIRST_FRAME_LOG");
    FILE* out = log ? fopen(log, "w") : NULL;
    if (out) {
      fprintf(out, "%.1f %d %d\n", NowMs() - started_ms, Threads(), Libraries());
      fclose(out);
    }
  }
}
SHIM
cc -O2 -shared -fPIC -o "$work/first_frame.so" "$work/first_frame.c" -ldl

cat >"$work/runs.sh" <<'RUNS'
set -euo pipefail
morva=$1 runs=$2 work=$3
mkdir -p "$work/home"
for ((i = 1; i <= runs; i++)); do
  rm -f "$work/frame"
  (cd "$work/home" && FIRST_FRAME_LOG="$work/frame" LD_PRELOAD="$work/first_frame.so" \
    SDL_AUDIODRIVER=dummy exec "$morva" --mute) &
  pid=$!
  for ((w = 0; w < 100; w++)); do
    [[ -s $work/frame ]] && break
    sleep 0.05
  done
  sleep 1
  idle=$(ls "/proc/$pid/task" 2>/dev/null | wc -l)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  read -r ms threads libraries <"$work/frame"
  printf 'run %2d: first frame %6.1f ms, %2d threads and %3d libraries then, %2d threads idle\n' \
    "$i" "$ms" "$threads" "$libraries" "$idle"
  echo "$ms" >>"$work/times"
done
printf 'median first frame: %s ms\n' "$(sort -n "$work/times" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')"
RUNS
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/runs.sh" "$morva" "$runs" "$work"
