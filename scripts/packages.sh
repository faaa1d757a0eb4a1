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
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -qq -y --no-install-recommends "${missing[@]}" >&2
    for package in "${new_daemons[@]}"; do
        if is_installed "$package"; then put_down "$package" "${as_root[@]}"; fi
    done
}

# Usage: put_down SERVICE [COMMAND PREFIX...]
# Stops a service and keeps it from starting at boot, with systemd or without. A container without
# an init may refuse either, which is no reason to stop the script.
put_down() {
    "${@:2}" update-rc.d "$1" disable >/dev/null 2>&1 ||
        echo "Could not keep $1 from starting at boot" >&2
    "${@:2}" service "$1" stop >/dev/null 2>&1 ||
        echo "Could not stop $1" >&2
}

# What it takes to build the driver, and to run it against the stand-in service.
build_packages=(g++ cmake ninja-build unixodbc-dev libssl-dev zlib1g-dev libjansson-dev)
standin_packages=(python3 openssl unixodbc)
# The README's install line: those, so that `scripts/demo` needs to install nothing, and what the
# README's steps use besides: the clone, the build's default generator, the registration of the
# driver and the certificates of the live service.
install_packages=(git make odbcinst ca-certificates "${build_packages[@]}" "${standin_packages[@]}")

# Debian starts and enables these as it installs them: squid, which the tests start themselves, and
# cron, which comes with it. Those that an install brings are put down again.
daemons=(squid cron)
