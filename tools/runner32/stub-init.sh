#!/bin/bash
# The image's PID 1: mounts what it needs to reach the shared folder, then runs the job script
# the host put there (tools/runner32/guest-init.sh, so that changing it needs no new image).
# Without a shared folder or a job script there is nothing to do: power off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
# The initramfs hands over /proc, /sys and /dev mounted; a boot without one does not.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mkdir -p /mnt/share
if modprobe 9pnet_virtio && modprobe 9p &&
   mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288,cache=none share /mnt/share &&
   [ -f /mnt/share/guest-init.sh ]; then
    exec /bin/bash /mnt/share/guest-init.sh
fi
echo "runner32 guest: no shared folder with a job; powering off" >/dev/console
sync
echo o >/proc/sysrq-trigger
sleep 60
