# Sourced by the other scripts.

# Installs those of the named Debian packages that are missing.
install_missing() {
    local package missing=() as_root=()
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
            missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing ${missing[*]}" >&2
    ((EUID == 0)) || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -qq -y --no-install-recommends "${missing[@]}" >&2
}

# What it takes to build the driver, and to run it against the stand-in service.
build_packages=(g++ cmake ninja-build unixodbc-dev libssl-dev zlib1g-dev libjansson-dev)
standin_packages=(python3 openssl unixodbc)
