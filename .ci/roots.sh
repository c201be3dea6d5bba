# Sourced by the CI scripts that work in Debian roots of their own (as root, inside a private
# mount namespace): making a root, its mounts, running in it, and the installed package's check in
# a root that has nothing but the package's Depends and the check's tools.

ORLET_MIRROR=${ORLET_DEBIAN_MIRROR:-http://deb.debian.org/debian}

# Re-runs the calling script in a private mount namespace, so that its mounts never reach the
# host's mount table and vanish with it even if it is killed.
in_private_mounts() { # in_private_mounts "$0" "$@"
  if [ -z "${ORLET_CI_NS:-}" ]; then
    exec env ORLET_CI_NS=1 unshare --mount --propagation private -- "$@"
  fi
}

make_root() { # make_root RELEASE ROOT LOG: a minimal Debian RELEASE in ROOT
  if ! debootstrap --variant=minbase "$1" "$2" "$ORLET_MIRROR" >"$3" 2>&1; then
    tail -30 "$3"
    return 1
  fi
  cp /etc/resolv.conf "$2/etc/resolv.conf"
  # Installing packages must not start their services in the root.
  printf '#!/bin/sh\nexit 101\n' >"$2/usr/sbin/policy-rc.d"
  chmod 755 "$2/usr/sbin/policy-rc.d"
}

mounts_under() { # mounts_under DIR...: the mount points inside the folders, one a line
  local pattern
  pattern=$(printf '%s|' "$@")
  findmnt -rn -o TARGET | grep -E "^(${pattern%|})(/|\$)" || true
}

unmount_under() { # unmount_under DIR...: innermost first, lazily, so no process can hold one up
  mounts_under "$@" | sort -r | while read -r m; do
    umount -l "$m" || echo "could not unmount $m" >&2
  done
}

bind_all() { # bind_all ROOT
  mount -t proc proc "$1/proc"
  mount --bind /sys "$1/sys"
  mount --bind /dev "$1/dev"
  mount --bind /dev/pts "$1/dev/pts"
  mount -t tmpfs -o mode=1777 tmpfs "$1/dev/shm"
  mount -t tmpfs -o mode=1777 tmpfs "$1/tmp"
}

in_tree() { # in_tree ROOT COMMAND...: runs in /src of the root, with a clean environment
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI=true ORLET_WERROR="${ORLET_WERROR:-ON}" DEBIAN_FRONTEND=noninteractive \
    bash -c 'mkdir -p /src && cd /src && "$@"' bash "$@" </dev/null
}

# What drives the installed package's check, none of which brings Qt or its Wayland plugin: with
# Qt already there, the check would not see a Depends that is missing.
install_check_tools() { # install_check_tools ROOT (mounted)
  in_tree "$1" apt-get update -q
  in_tree "$1" apt-get install -y -q --no-install-recommends \
    python3 python3-xlib xvfb xauth xdotool xclip x11-utils sway wl-clipboard dpkg-dev
  if in_tree "$1" sh -c 'dpkg-query -W -f="\${Status}\n" qt6-wayland libqt6gui6 2>/dev/null | grep -q "ok installed"'; then
    echo "the check's own tools brought Qt: it would not see a missing Depends" >&2
    return 1
  fi
}

# The package SRC built (SRC/build-package), installed in ROOT with its Depends only and checked
# there on X11 and sway by tests/package/check_installed.py.
check_package_in() { # check_package_in ROOT SRC (ROOT mounted, its tools installed)
  local root=$1 src=$2
  rm -rf "$root/src"
  mkdir -p "$root/src/build-package" "$root/src/build/tests/e2e"
  cp -a "$src/tests" "$src/resources" "$root/src/"
  cp "$src"/build-package/orlet_*.deb "$root/src/build-package/"
  cp "$src/build/tests/e2e/layout.json" "$root/src/build/tests/e2e/"
  in_tree "$root" sh -c 'tests/package/check_installed.py build-package/orlet_*.deb'
}
