#!/bin/sh
# Runs a test binary again as an unprivileged user when the tests run as root,
# so that permission checks (read-only files and folders) really apply instead
# of being skipped. For any other user the normal run already covers them, and
# this one reports itself skipped (exit code 77).
set -eu
[ "$(id -u)" -eq 0 ] || exit 77
user=nobody
group=$(id -gn "$user")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
chown -R "$user:$group" "$home"
as_user() {
    HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home/runtime" \
        setpriv --reuid="$user" --regid="$group" --clear-groups -- "$@"
}
# A copy in the user's own folder runs wherever the build tree lies (/root is
# closed to others); the suites need nothing else from the tree.
binary="$home/$(basename "$1")"
cp "$1" "$binary"
chown "$user:$group" "$binary"
shift
as_user "$binary" "$@"
