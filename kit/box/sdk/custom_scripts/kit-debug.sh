#!/bin/sh
# Installed by the conformance kit: sets the plug-in's debug level (the kit's
# "debug-level switch" case). Usage: kit-debug.sh LEVEL
# The box's root is found from the scripts directory this script lies in, so on an
# emulated box (a root directory of its own) it writes that box's file, never the machine's.
case "$1" in
  ''|*[!0-9-]*) echo "kit-debug.sh: a number is needed" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd -P)
case "$here" in
  */sdk/custom_scripts) root=${here%/sdk/custom_scripts} ;;
  */usr/local/bin/custom) root=${here%/usr/local/bin/custom} ;;
  *) echo "kit-debug.sh: not in a scripts directory of the box ($here)" >&2; exit 3 ;;
esac
printf '%s\n' "$1" > "$root/etc/stbjsapi_debug" || exit 4
echo "debug level $1"
