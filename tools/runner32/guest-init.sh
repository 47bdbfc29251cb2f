#!/bin/bash
# PID 1 of the emulated 32-bit runner's guest, started by the image's stub-init.sh: runs the
# one job the host left in the shared folder and powers off. The host's tools/runner32.sh
# writes job.env there; this writes back output (the job's stdout and stderr as they come), rc
# (its exit status) and back/ (the paths the job asked to bring back). Whatever happens, the
# guest ends: a job past its time is ended, and a failure of this script itself ends PID 1,
# which panics the kernel and so the VM.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM=dumb

power_off() {
    sync
    echo o >/proc/sysrq-trigger
    sleep 60
}
say() { echo "runner32 guest: $*" >/dev/console; }

# The image's init (stub-init.sh) has mounted /proc, /sys, /dev and the shared folder.
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /tmp
mount -o remount,rw / 2>/dev/null
hostname runner32 2>/dev/null

share=/mnt/share
# shellcheck source=/dev/null
. "$share/job.env" || { say "no job in the shared folder"; power_off; }

# The job disk holds the trees at the host's own paths: each is bound there, so every absolute
# path in the build trees means the same inside.
if [ "${JOB_DISK:-0}" = 1 ]; then
    mkdir -p /job
    if ! mount -t ext4 /dev/vdb /job; then
        say "the job disk could not be mounted"
        echo 125 >"$share/rc"
        power_off
    fi
    for path in "${JOB_BINDS[@]}"; do
        mkdir -p "$path" && mount --bind "/job$path" "$path" || { say "could not bind $path"; echo 125 >"$share/rc"; power_off; }
    done
fi

for assignment in "${JOB_ENV[@]}"; do
    export "${assignment?}"
done
# The guest runs 32-bit code natively: nothing in it needs to decide that again.
export KESTROVA_32BIT=native KESTROVA_IN_RUNNER32=1
export KESTROVA_PREFIX_TEMPLATE=/opt/kestrova/wineprefix

rc=0
(cd "$JOB_CWD" && exec timeout -k 10 "$JOB_TIMEOUT" "${JOB_COMMAND[@]}") </dev/null >"$share/output" 2>&1 || rc=$?
if [ "$rc" -eq 124 ]; then
    echo "runner32 guest: the job did not finish within $JOB_TIMEOUT s; ended it" >>"$share/output"
fi

# Bring back what was asked for (never the Wine prefixes: they stay in the guest).
if [ "${#JOB_BACK[@]}" -gt 0 ]; then
    mkdir -p "$share/back"
    present=()
    for path in "${JOB_BACK[@]}"; do [ ! -e "$path" ] || present+=("${path#/}"); done
    if [ "${#present[@]}" -gt 0 ] &&
       ! tar -C / --exclude='wineprefix*' -cf - "${present[@]}" | tar -C "$share/back" -xf -; then
        echo "runner32 guest: could not bring back ${JOB_BACK[*]}" >>"$share/output"
        [ "$rc" -ne 0 ] || rc=125
    fi
fi
echo "$rc" >"$share/rc.part" && mv "$share/rc.part" "$share/rc"
power_off
