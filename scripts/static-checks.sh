#!/usr/bin/env bash
# The static checks CI runs before the builds: ShellCheck over the scripts, cppcheck over
# the C++ of the plug-in and the emulated box, clang-format's layout (.clang-format) over
# all of our C and C++. Each finding is fixed or suppressed with its reason (.shellcheckrc,
# tests/static/cppcheck.supp).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
korvel_install_missing shellcheck cppcheck clang-format
cd "$korvel_here"

shellcheck -x scripts/*.sh .ci/run
cppcheck --quiet --error-exitcode=1 --std=c++17 --library=qt --enable=warning,performance,portability \
  --inline-suppr --suppress=missingIncludeSystem --suppressions-list=tests/static/cppcheck.supp \
  -I . -I platform/stbapi -I platform/stbhost plugin common browser jsapi platform
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror
