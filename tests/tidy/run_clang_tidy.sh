#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source of the
# library, using the compile commands of a native build. Fails on any finding.
set -uo pipefail
build_dir=$1
source_dir=$2
tidy=$(command -v clang-tidy || command -v clang-tidy-14) || { echo "clang-tidy not found"; exit 1; }
mapfile -t sources < <(cd "$source_dir" && ls src/*/*.cc | grep -v 'src/boundary/dll_main.cc')
status=0
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c \
  '"$0" -p "$1" --quiet "$2/{}" 2>&1 | grep -v -E "^[0-9]+ warnings? generated|^Suppressed|^Use -header-filter" ; exit 0' \
  "$tidy" "$build_dir" "$source_dir" > "$build_dir/clang-tidy.log"
if grep -q -E "(warning|error):" "$build_dir/clang-tidy.log"; then
  cat "$build_dir/clang-tidy.log"
  status=1
else
  echo "clang-tidy: ${#sources[@]} files clean"
fi
exit $status
