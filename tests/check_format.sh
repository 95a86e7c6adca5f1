#!/usr/bin/env bash
# Every C++ file of the tree is as .clang-format lays it out. Without
# clang-format the check is skipped (exit 77).
set -u
cd "$(dirname "$0")/.."
clang_format=${1:-clang-format}
command -v "$clang_format" >/dev/null || { echo "no $clang_format"; exit 77; }
git ls-files -z -- '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run -Werror
