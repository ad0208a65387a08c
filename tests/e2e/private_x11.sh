#!/bin/sh
# Runs a command in mount and network namespaces of its own with an empty /tmp, so the X
# servers it starts meet no other: a Wayland compositor's XWayland picks its display number
# itself, and the sockets (in /tmp/.X11-unix and the network namespace's abstract ones) and
# lock files it picks among are this run's alone. Where no namespace can be made (unshare
# needs root) it says so and exits with 77, which ctest counts as a skip.
#
#   sh tests/e2e/private_x11.sh COMMAND [ARG...]
if ! unshare --mount --net true 2>/dev/null; then
    echo "private_x11.sh: skipped: cannot make mount and network namespaces (unshare needs root)" >&2
    exit 77
fi
exec unshare --mount --net --fork -- sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"' sh "$@"
