#!/usr/bin/env bash
# The emulated 32-bit runner: where this machine's kernel runs no 32-bit code, the 32-bit
# programs run in a small Debian guest under full software emulation (qemu-system-x86_64, TCG),
# whose own kernel does. Wine is the same there, 32- and 64-bit, with a WoW64 prefix made once.
#
#   runner32.sh image     build the guest's image once per machine (tools/setup.sh calls it);
#                         kept in $KESTROVA_CACHE/runner32 and rebuilt when what it is made
#                         from changes
#   runner32.sh status    exit 0 if jobs can run; else why not, on stdout, and exit 1
#   runner32.sh run [--with PATH]... [--back PATH]... [--env NAME=VALUE]... [--timeout S]
#                   [--name NAME] -- COMMAND...
#                         runs COMMAND in one boot of the guest, in the current folder, with
#                         the project's sources, ../shared and each --with path of the project
#                         at the same paths as here (copies on a disk of the job's own), and
#                         exits with its status. Its output comes as it is written; each --back
#                         path is brought back afterwards (without Wine prefixes).
#
# Emulation is slower: every limit of a job (--timeout, WINE_RUN_TIMEOUT in --env, the ctest
# time limits of the build trees it takes) is multiplied by the factor below, here only; the
# tests' own waits for a window or a program read it as KESTROVA_TIME_FACTOR. A guest that does
# not power off in time is ended with its console's last lines; none is left behind.
set -Eeuo pipefail
# A step that fails says which, rather than ending the runner without a word.
trap 'echo "runner32: failed (exit $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
recipe=$here/runner32

emulation_factor=${RUNNER32_TIME_FACTOR:-4}
boot_allowance=${RUNNER32_BOOT_ALLOWANCE:-240}  # boot, mounts and the copy back, on top of the job's own limit
cache=${KESTROVA_CACHE:-/var/cache/kestrova}
image_link=$cache/runner32

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
die() { echo "runner32: $*" >&2; exit 1; }

vcpus() { local n; n=$(nproc); [ "$n" -le 4 ] || n=4; echo "$n"; }
memory_mb() {
    local total
    total=$(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo)
    if [ "$total" -ge 12288 ]; then echo 6144; else echo $((total / 2)); fi
}

# --- the image

# The Debian entries of this machine's apt sources, binary packages only: the guest is made
# from the mirror apt already uses, and from nothing else.
debian_sources() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Suites:[^\n]*bookworm/ && /(^|\n)URIs:[^\n]*debian/ {
                 sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb"); sub(/^\n/, ""); print }' "$f"
    done
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb[[:space:]]+[^[:space:]]*debian[^[:space:]]*[[:space:]]+bookworm' /etc/apt/sources.list || true
    fi
}

packages() { sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$recipe/packages"; }

# Everything the image's root is made from: the recipe, the sources and the versions apt
# offers now; the image's key adds what its first boot does.
root_key() {
    {
        echo "runner32 root 1"
        cat "$recipe/packages" "$recipe/stub-init.sh"
        sed -n '/^make_root()/,/^}/p' "$0"
        debian_sources
        # shellcheck disable=SC2046 # one argument a package
        apt-cache policy $(packages) 2>/dev/null | grep -E '^[^ ]|Candidate:'
    } | sha256sum | cut -c1-16
}
image_key() {
    { root_key; cat "$recipe/probe32.c"; sed -n '/^first_boot()/,/^}/p' "$0"; } | sha256sum | cut -c1-16
}

image_ready() { [ -f "$1/.done" ] && [ "$(cat "$1/.done")" = "$2" ]; }

build_image() {
    local key target started work
    started=$SECONDS
    key=$(image_key)
    if image_ready "$image_link" "$key"; then
        echo "runner32: the image is ready ($(readlink -f "$image_link"))"
        return 0
    fi
    $SUDO mkdir -p "$cache"
    [ -e "$cache/runner32.lock" ] || $SUDO touch "$cache/runner32.lock"
    exec 7<"$cache/runner32.lock"
    if ! flock -n 7; then
        echo "runner32: another setup is building the image; waiting for it"
        flock -w 3600 7 || die "the other image build held $cache/runner32.lock for an hour"
    fi
    if image_ready "$image_link" "$key"; then
        echo "runner32: the image is ready ($(readlink -f "$image_link"))"
        return 0
    fi
    for tool in mmdebstrap qemu-system-x86_64 qemu-img mkfs.ext4 i686-w64-mingw32-gcc; do
        command -v "$tool" >/dev/null || die "$tool is missing (tools/setup.sh installs it)"
    done
    target=$cache/runner32-$key
    $SUDO rm -rf "$target"
    # A root made by an attempt whose first boot failed is kept and booted again; roots of
    # other recipes go.
    local root_made old
    root_made=$(root_key)
    work=$cache/runner32-root-$root_made
    for old in "$cache"/runner32-root-*; do
        [ "$old" = "$work" ] || $SUDO rm -rf "$old"
    done
    if [ "$(cat "$work/.root-done" 2>/dev/null)" = "$root_made" ]; then
        echo "runner32: booting the guest root made before ($work) for its first boot again"
    else
        echo "runner32: building the guest image into $target (Debian's packages; some minutes)"
        $SUDO rm -rf "$work"
        $SUDO mkdir -p "$work"
        make_root "$root_made"
    fi
    first_boot "$key"
    $SUDO mv "$work" "$target"
    switch_image "$target"
    echo "runner32: image built in $((SECONDS - started)) s, $(du -sh "$target" | cut -f1) on disk"
}

# The root file system, kernel and initramfs of the image, into $work.
make_root() {
    local key=$1 started=$SECONDS
    trap '$SUDO rm -rf "$work"' EXIT
    debian_sources >"$work/sources"
    [ -s "$work/sources" ] || die "no Debian bookworm entry in this machine's apt sources"
    local list
    list=$(packages | paste -sd, -)
    # Essential packages and the list, no recommends, no documentation; the init is the stub.
    if ! $SUDO mmdebstrap --variant=essential --architectures=amd64,i386 --include="$list" \
        --aptopt='APT::Install-Recommends "false"' \
        --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
        --dpkgopt='path-exclude=/usr/share/info/*' --dpkgopt='path-exclude=/usr/share/locale/*' \
        --customize-hook="install -m 755 '$recipe/stub-init.sh' \"\$1/usr/local/sbin/runner32-init\"" \
        --customize-hook='mkdir -p "$1/opt/kestrova"; rm -rf "$1/var/cache/apt"/*.bin "$1/var/lib/apt/lists"/*_Packages' \
        bookworm "$work/root" "$work/sources" >"$work/mmdebstrap.log" 2>&1; then
        tail -n 30 "$work/mmdebstrap.log" >&2
        cp "$work/mmdebstrap.log" /tmp/runner32-mmdebstrap.log 2>/dev/null || true
        die "mmdebstrap failed (whole log in /tmp/runner32-mmdebstrap.log)"
    fi
    echo "runner32: root made in $((SECONDS - started)) s"
    local kernel initrd
    kernel=$(ls "$work/root"/boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
    initrd=$(ls "$work/root"/boot/initrd.img-* 2>/dev/null | sort -V | tail -n 1)
    [ -n "$kernel" ] && [ -n "$initrd" ] || die "the guest has no kernel or initramfs in /boot"
    $SUDO cp "$kernel" "$work/vmlinuz"
    $SUDO cp "$initrd" "$work/initrd.img"
    $SUDO chmod 644 "$work/vmlinuz" "$work/initrd.img"
    local used
    used=$($SUDO du -sm "$work/root" | cut -f1)
    # Room for the prefix made at first boot and what a job writes outside its own disk.
    $SUDO mkfs.ext4 -q -F -L runner32 -d "$work/root" -O ^has_journal -m 0 -E lazy_itable_init=1 \
        "$work/root.img" "$((used + 2048))M" >/dev/null || die "could not make the root file system"
    $SUDO rm -rf "$work/root"
    printf '%s\n' "$key" | $SUDO tee "$work/.root-done" >/dev/null
    trap - EXIT
}

# The first boot, on the image itself: the WoW64 prefix every job's prefixes are copied from,
# and proof that a 32-bit program runs in the guest.
first_boot() {
    local key=$1
    $SUDO i686-w64-mingw32-gcc -O2 -s -o "$work/probe32.exe" "$recipe/probe32.c" || die "could not build the 32-bit probe"

    echo "runner32: first boot: making the WoW64 prefix in the guest"
    local first_rc=0
    (RUNNER32_IMAGE=$work RUNNER32_WRITE_BASE=1 run_job --name first-boot --timeout 600 --share-file "$work/probe32.exe" -- \
        bash -c 'set -e
                 export WINEPREFIX=/opt/kestrova/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
                 rm -rf "$WINEPREFIX"
                 /usr/lib/wine/wine64 wineboot -i
                 /usr/lib/wine/wineserver -w
                 test -d "$WINEPREFIX/drive_c/windows/syswow64"
                 cp "$JOB_SHARE/probe32.exe" /tmp/
                 /usr/lib/wine/wine /tmp/probe32.exe
                 /usr/lib/wine/wineserver -k || true') || first_rc=$?
    [ "$first_rc" -eq 0 ] || die "the first boot failed (exit $first_rc): no prefix, or no 32-bit program ran in the guest"
    # Kept compressed: jobs only read it, through overlays of their own.
    $SUDO qemu-img convert -c -O qcow2 -o compression_type=zstd "$work/root.img" "$work/root.qcow2" ||
        die "could not compress the image"
    $SUDO rm -f "$work/root.img"
    printf '%s\n' "$key" | $SUDO tee "$work/.done" >/dev/null
}

# Makes TARGET the current image, and removes the earlier ones.
switch_image() {
    local target=$1
    $SUDO ln -sfn "$(basename "$target")" "$image_link.new.$$"
    $SUDO mv -T "$image_link.new.$$" "$image_link"
    # Earlier images (known by their marker) go; a job still running on one keeps its files open.
    local old
    for old in "$cache"/runner32-*; do
        [ "$old" = "$target" ] || [ ! -f "$old/.done" ] || $SUDO rm -rf "$old"
    done
}

status() {
    if [ -n "${KESTROVA_IN_RUNNER32:-}" ]; then echo "this is the runner's guest already"; return 1; fi
    command -v qemu-system-x86_64 >/dev/null || { echo "qemu-system-x86_64 is not installed (tools/setup.sh installs it)"; return 1; }
    command -v qemu-img >/dev/null || { echo "qemu-img is not installed (tools/setup.sh installs it)"; return 1; }
    [ -f "$image_link/.done" ] || { echo "its image is not built ($image_link; tools/setup.sh builds it)"; return 1; }
}

# --- a job

job="" share="" qemu_pid="" tail_pid=""

# Multiplies the number in TEXT ("WINE_RUN_TIMEOUT=170" or "170") by the emulation factor.
scaled() { perl -e '$_ = shift; s/(\d+)$/$1 * shift/e; print' "$1" "$emulation_factor"; }

# A copy of PATH (absolute) in the stage, hard links where the file system allows it, without
# object files, CMake's work folders and Wine prefixes.
stage_add() {
    local path=$1 stage=$2
    [ -e "$path" ] || die "--with $path: no such file or folder"
    mkdir -p "$stage$(dirname "$path")"
    if [ -d "$path" ]; then
        # A folder's contents: where PATH is a link, the guest gets the folder it names.
        mkdir -p "$stage$path"
        cp -al "$path/." "$stage$path/" 2>/dev/null || { rm -rf "${stage:?}$path"; mkdir -p "$stage$path"; cp -a "$path/." "$stage$path/"; }
    else
        cp -al "$path" "$stage$path" 2>/dev/null || { rm -f "${stage:?}$path"; cp -a "$path" "$stage$path"; }
        return 0
    fi
    find "$stage$path" \( -name CMakeFiles -o -name 'wineprefix*' -o -name '*.obj' -o -name '*.o' \
        -o -name Testing \) -prune -exec rm -rf {} +
    # The trees' time limits, in one place: ctest's and the Wine watchdog's (files rewritten
    # whole, so the hard links to the tree stay untouched).
    find "$stage$path" -name CTestTestfile.cmake -exec perl -pi -e \
        "s/\\b(TIMEOUT \")(\\d+)\"/\$1 . (\$2 * $emulation_factor) . '\"'/ge; s/(WINE_RUN_TIMEOUT=)(\\d+)/\$1 . (\$2 * $emulation_factor)/ge" {} +
}

run_job() {
    local name=job timeout=3600 withs=() backs=() envs=() share_files=()
    while [ $# -gt 0 ]; do
        case $1 in
            --with) withs+=("$(realpath -ms "$2")"); shift 2 ;;
            --back) backs+=("$(realpath -ms "$2")"); shift 2 ;;
            --env) envs+=("$2"); shift 2 ;;
            --timeout) timeout=$2; shift 2 ;;
            --name) name=$2; shift 2 ;;
            --share-file) share_files+=("$2"); shift 2 ;;
            --) shift; break ;;
            *) die "unknown option $1" ;;
        esac
    done
    [ $# -gt 0 ] || die "run: no command given"
    [[ "$timeout" =~ ^[1-9][0-9]*$ ]] || die "--timeout must be a whole number of seconds, not '$timeout'"
    local image=${RUNNER32_IMAGE:-$image_link}
    [ -f "$image/root.qcow2" ] || [ -n "${RUNNER32_WRITE_BASE:-}" ] || die "no image in $image (tools/setup.sh builds it)"

    local jobs_dir=$root/build/runner32
    mkdir -p "$jobs_dir"
    # The consoles and outputs of the last few jobs of a name stay for a look, older ones go.
    local old
    for old in $(ls -1dt "$jobs_dir/$name".* 2>/dev/null | tail -n +5 || true); do rm -rf "$old"; done
    job=$(mktemp -d "$jobs_dir/$name.XXXXXX")
    share=$job/share
    mkdir -p "$share"
    # shellcheck disable=SC2317 # called from the traps
    finish() {
        [ -z "$qemu_pid" ] || { kill -KILL "$qemu_pid" 2>/dev/null || true; wait "$qemu_pid" 2>/dev/null || true; }
        [ -z "$tail_pid" ] || { kill "$tail_pid" 2>/dev/null || true; wait "$tail_pid" 2>/dev/null || true; }
        # The disks and the copies go; the console and the output stay for a look afterwards.
        rm -rf "$job/stage" "$job/job.img" "$job/overlay.qcow2" "$share/back"
    }
    trap finish EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP

    local disk_args=() binds=()
    if [ -z "${RUNNER32_WRITE_BASE:-}" ]; then
        qemu-img create -q -f qcow2 -b "$image/root.qcow2" -F qcow2 "$job/overlay.qcow2"
        disk_args+=(-drive "file=$job/overlay.qcow2,if=virtio,format=qcow2,cache=unsafe")
        # The job disk: the sources (not the build trees), ../shared and each --with path.
        local stage=$job/stage shared entry
        mkdir -p "$stage$root"
        for entry in "$root"/* "$root"/.[!.]*; do
            case $(basename "$entry") in build|.git|'.[!.]*') continue ;; esac
            [ -e "$entry" ] && stage_add "$entry" "$stage"
        done
        binds+=("$root")
        shared=$(realpath -ms "$root/../shared")
        if [ -d "$shared" ]; then stage_add "$shared" "$stage"; binds+=("$shared"); fi
        for entry in "${withs[@]}"; do
            case $entry in "$root"/*) ;; *) die "--with $entry is outside the project" ;; esac
            stage_add "$entry" "$stage"
        done
        local used
        used=$(du -sm "$stage" | cut -f1)
        # Room for the Wine prefixes, packages and installs the job makes on it.
        mkfs.ext4 -q -F -d "$stage" -O ^has_journal -m 0 -E lazy_itable_init=1,nodiscard \
            "$job/job.img" "$((used * 2 + 8192))M" >/dev/null || die "could not make the job disk"
        rm -rf "$stage"
        disk_args+=(-drive "file=$job/job.img,if=virtio,format=raw,cache=unsafe")
    else
        disk_args+=(-drive "file=$image/root.img,if=virtio,format=raw")
    fi

    local f
    for f in "${share_files[@]}"; do cp "$f" "$share/"; done
    cp "$recipe/guest-init.sh" "$share/guest-init.sh"
    local scaled_envs=() e
    for e in "${envs[@]}"; do
        case $e in WINE_RUN_TIMEOUT=*) e=$(scaled "$e") ;; esac
        scaled_envs+=("$e")
    done
    scaled_envs+=("JOB_SHARE=/mnt/share" "CMAKE_BUILD_PARALLEL_LEVEL=$(vcpus)" "KESTROVA_TIME_FACTOR=$emulation_factor")
    local limit
    limit=$(scaled "$timeout")
    {
        printf 'JOB_DISK=%s\n' "$([ ${#binds[@]} -gt 0 ] && echo 1 || echo 0)"
        # Without a job disk nothing of this machine's folders is there.
        printf 'JOB_CWD=%q\n' "$([ ${#binds[@]} -gt 0 ] && echo "$PWD" || echo /)"
        printf 'JOB_TIMEOUT=%q\n' "$limit"
        printf 'JOB_BINDS=(%s)\n' "$(printf '%q ' "${binds[@]}")"
        printf 'JOB_BACK=(%s)\n' "$(printf '%q ' "${backs[@]}")"
        printf 'JOB_ENV=(%s)\n' "$(printf '%q ' "${scaled_envs[@]}")"
        printf 'JOB_COMMAND=(%s)\n' "$(printf '%q ' "$@")"
    } >"$share/job.env"

    local kernel_args="root=/dev/vda rw console=ttyS0 quiet loglevel=3 panic=-1 init=/usr/local/sbin/runner32-init"
    # -smap: with SMAP, Wine's processes oops the guest kernel at IRET under TCG.
    qemu-system-x86_64 -accel tcg,thread=multi -smp "$(vcpus)" -cpu max,-smap,-la57 -m "$(memory_mb)" \
        -kernel "$image/vmlinuz" -initrd "$image/initrd.img" -append "$kernel_args" \
        "${disk_args[@]}" \
        -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" \
        -nic none -display none -monitor none -serial "file:$job/console.log" -no-reboot \
        </dev/null >"$job/qemu.log" 2>&1 &
    qemu_pid=$!
    tail -n +1 -F --pid="$qemu_pid" "$share/output" 2>/dev/null &
    tail_pid=$!
    local started=$SECONDS deadline=$((limit + boot_allowance)) ended=""
    while kill -0 "$qemu_pid" 2>/dev/null; do
        if [ $((SECONDS - started)) -ge "$deadline" ]; then ended=yes; break; fi
        sleep 1
    done
    if [ -n "$ended" ]; then
        kill -KILL "$qemu_pid" 2>/dev/null || true
    fi
    wait "$qemu_pid" 2>/dev/null || true
    qemu_pid=""
    wait "$tail_pid" 2>/dev/null || true
    tail_pid=""
    if [ -n "$ended" ]; then
        echo "runner32: the guest did not power off within $deadline s (job limit $limit s); ended it. Its console's last lines ($job/console.log):" >&2
        tail -n 30 "$job/console.log" | sed 's/^/  /' >&2
        return 124
    fi
    if [ ! -f "$share/rc" ]; then
        echo "runner32: the guest ended without finishing its job. Its console's last lines ($job/console.log):" >&2
        tail -n 30 "$job/console.log" | sed 's/^/  /' >&2
        sed 's/^/  qemu: /' "$job/qemu.log" >&2
        return 125
    fi
    if [ -d "$share/back" ]; then
        # Only paths inside the project come back.
        local back
        for back in "${backs[@]}"; do
            case $back in "$root"/*) ;; *) continue ;; esac
            [ -e "$share/back$back" ] || continue
            mkdir -p "$(dirname "$back")"
            rm -rf "$back.runner32-new"
            cp -a "$share/back$back" "$back.runner32-new"
            if [ -d "$back" ] && [ -d "$back.runner32-new" ]; then
                cp -a "$back.runner32-new/." "$back/" && rm -rf "$back.runner32-new"
            else
                rm -rf "$back" && mv "$back.runner32-new" "$back"
            fi
        done
    fi
    return "$(cat "$share/rc")"
}

# A job's own status and a "no" from status are answers, not failures of the runner.
case "${1:-}" in
    image) build_image ;;
    status) status || exit 1 ;;
    run) shift; run_job "$@" || exit $? ;;
    *) echo "usage: $0 image | status | run [OPTIONS] -- COMMAND..." >&2; exit 2 ;;
esac
