#!/bin/sh
# A harmless script for the demo portal (StbDisplay.ExecBlocking("hello.sh", ARGS)):
# it only prints, so a portal developer can see arguments, output lines and exit code.
echo "Hello from the box's scripts directory"
echo "arguments: $#"
for argument in "$@"; do
    echo "  $argument"
done
echo "a line on standard error" >&2
exit 0
