#!/usr/bin/env bash
# The project's two jobs:
#   ./run.sh demo   build everything, provision a fresh demo machine, run the demo installer here
#   ./run.sh test   install what is missing, build, run all tests (CTest)
# and a few more for developers (see README.md).
set -euo pipefail
cd "$(dirname "$0")"

build_dir=${BUILD_DIR:-build}

setup() { bash .ci/install-deps; }

configure() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  fi
}

build() { configure "$build_dir" "$@"; cmake --build "$build_dir"; }

case "${1:-}" in
  test)
    setup
    build
    ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
    ;;
  demo)
    setup
    build
    exec bash demo/run-demo.sh "$build_dir"
    ;;
  demo-unattended)
    setup
    build
    exec bash demo/run-demo.sh "$build_dir" --unattended
    ;;
  build)
    build
    ;;
  *)
    echo "usage: ./run.sh test|demo|demo-unattended|build" >&2
    exit 2
    ;;
esac
