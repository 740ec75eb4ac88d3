#!/usr/bin/env bash
# Runs a command inside a Debian root (made by make_debian_root in
# source-packages.sh) with /proc, /dev and /sys and the folders named bound in,
# in a mount namespace of its own, so that nothing stays mounted after. The
# environment passes through but for PATH. The command keeps this script's
# process id, so a caller may watch or signal it.
#
# usage: in-root.sh ROOT [--bind SOURCE:TARGET]... -- COMMAND...
set -euo pipefail
root=$1
shift
binds=()
while [ $# -gt 0 ]; do
  case $1 in
  --bind) binds+=("$2"); shift 2 ;;
  --) shift; break ;;
  *) echo "usage: $0 ROOT [--bind SOURCE:TARGET]... -- COMMAND..." >&2; exit 2 ;;
  esac
done
script='set -e; root=$1; shift; mount -t proc proc "$root/proc"; mount --rbind /dev "$root/dev"; mount --rbind /sys "$root/sys"'
for bind in ${binds[@]+"${binds[@]}"}; do
  script+="; mkdir -p \"\$root${bind#*:}\"; mount --rbind '${bind%%:*}' \"\$root${bind#*:}\""
done
# The host's PATH may name folders the root lacks.
script+='; exec chroot "$root" env PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin "$@"'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --mount --propagation private sh -c "$script" sh "$root" "$@"
fi
exec sudo --preserve-env unshare --mount --propagation private sh -c "$script" sh "$root" "$@"
