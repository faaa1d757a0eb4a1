# Sourced by the other scripts.

is_installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

# Installs those of the named Debian packages that are missing.
install_missing() {
    local package missing=() as_root=() new_daemons=()
    for package in "$@"; do
        is_installed "$package" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    for package in "${daemons[@]}"; do
        is_installed "$package" || new_daemons+=("$package")
    done
    echo "Installing ${missing[*]}" >&2
    ((EUID == 0)) || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq >&2
    # A line for each package as it comes, so that a slow download is not a silent one.
    "${as_root[@]}" apt-get install -q -y --download-only --no-install-recommends "${missing[@]}" |
        sed -un '/^Get:/p' >&2
    local held=false status=0
    if refuse_starts "${as_root[@]}"; then held=true; fi
    trap '! $held || allow_starts "${as_root[@]}"; exit 130' INT TERM
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -qq -y --no-install-recommends "${missing[@]}" >&2 || status=$?
    ! $held || allow_starts "${as_root[@]}"
    trap - INT TERM
    ((status == 0)) || return "$status"
    for package in "${new_daemons[@]}"; do
        if is_installed "$package"; then put_down "$package" "${as_root[@]}"; fi
    done
}

# What invoke-rc.d and deb-systemd-invoke ask before they start or stop a service.
policy=${DPKG_ROOT:-}/usr/sbin/policy-rc.d
own_policy='#!/bin/sh
# Put here by libtwbq for the length of an install: no service starts or stops meanwhile.
exit 101'

# Usage: refuse_starts [COMMAND PREFIX...]
# Keeps the install from starting what it brings: squid, once started, takes half a minute to stop
# again. The policy found in place is kept beside, for allow_starts to put back.
refuse_starts() {
    local ours=false
    [[ $(cat "$policy" 2>/dev/null) == "$own_policy" ]] && ours=true
    if [[ -e $policy.kept || -L $policy.kept ]]; then
        # A run that was killed left its own in place; anything else here is not ours to replace.
        if ! $ours; then
            echo "Leaving $policy alone: $policy.kept is in the way" >&2
            return 1
        fi
    elif [[ -e $policy || -L $policy ]] && ! $ours; then
        "$@" mv "$policy" "$policy.kept" || return 1
    fi
    if ! { "$@" mkdir -p "${policy%/*}" && "$@" tee "$policy.new" <<<"$own_policy" >/dev/null &&
        "$@" chmod 755 "$policy.new" && "$@" mv "$policy.new" "$policy"; }; then
        allow_starts "$@"
        return 1
    fi
}

# Usage: allow_starts [COMMAND PREFIX...]
allow_starts() {
    if [[ -e $policy.kept || -L $policy.kept ]]; then
        "$@" mv "$policy.kept" "$policy"
    else
        "$@" rm -f "$policy"
    fi
}

# Usage: put_down PACKAGE [COMMAND PREFIX...]
# Stops what a package starts by itself, its service and its timers, and keeps it from starting at
# boot, with systemd or without. A container without an init may refuse either, which is no reason
# to stop the script.
put_down() {
    local package=$1 unit
    if [[ -e /etc/init.d/$package ]]; then
        "${@:2}" update-rc.d "$package" disable >/dev/null 2>&1 ||
            echo "Could not keep $package from starting at boot" >&2
        "${@:2}" service "$package" stop >/dev/null 2>&1 ||
            echo "Could not stop $package" >&2
    fi
    for unit in $(dpkg-query -L "$package" | sed -n 's|^/.*/systemd/system/\([^/]*\.timer\)$|\1|p'); do
        # The helper that enabled it as dpkg installed the package, told that it serves dpkg.
        "${@:2}" env DPKG_MAINTSCRIPT_PACKAGE="$package" deb-systemd-helper disable "$unit" \
            >/dev/null 2>&1 ||
            echo "Could not keep $unit from starting at boot" >&2
        if [[ -d /run/systemd/system ]]; then
            "${@:2}" systemctl stop "$unit" >/dev/null 2>&1 || echo "Could not stop $unit" >&2
        fi
    done
}

# What it takes to build the driver, and to run it against the stand-in service.
build_packages=(g++ cmake ninja-build unixodbc-dev libssl-dev zlib1g-dev libjansson-dev)
standin_packages=(python3 openssl unixodbc)
# The README's install line: those, so that `scripts/demo` needs to install nothing, and what the
# README's steps use besides: the clone, the build's default generator, the registration of the
# driver and the certificates of the live service.
install_packages=(git make odbcinst ca-certificates "${build_packages[@]}" "${standin_packages[@]}")

# Debian starts and enables these as it installs them: squid, which the tests start themselves, and
# cron and logrotate's timer, which come with it. Those that an install brings are put down again.
daemons=(squid cron logrotate)
