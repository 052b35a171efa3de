#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root and runs the installed programs there,
# so that a file or dependency missing from the package shows. Needs root and network access to
# the Debian mirror. Usage: scripts/package-check.sh PACKAGE.deb
# The clean root is made once with debootstrap and kept in $TARVIK_CLEAN_ROOT (default
# /var/tmp/tarvik-clean-root); every check works on a fresh copy of it.
set -euo pipefail
deb=$(realpath "${1:?usage: $0 PACKAGE.deb}")
base=${TARVIK_CLEAN_ROOT:-/var/tmp/tarvik-clean-root}
work=$(mktemp -d /var/tmp/tarvik-check.XXXXXX)

mirror=$(sed -n 's/^URIs: \(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
mirror=${mirror:-$(sed -n 's/^deb \(http[^ ]*debian\) .*/\1/p' /etc/apt/sources.list 2>/dev/null | head -1)}
mirror=${mirror:-http://deb.debian.org/debian}

for tool in debootstrap desktop-file-validate; do
    command -v $tool >/dev/null || { apt-get update -q >/dev/null; apt-get install -y -q --no-install-recommends debootstrap desktop-file-utils >/dev/null; }
done
if [ ! -x "$base/bin/bash" ]; then
    echo "Making a clean Debian 12 root in $base (once)"
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >/var/tmp/tarvik-debootstrap.log 2>&1 ||
        { tail -20 /var/tmp/tarvik-debootstrap.log; exit 1; }
fi

cleanup() {
    umount -l "$work/root/dev" 2>/dev/null || true
    umount -l "$work/root/proc" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -a "$base" "$work/root"
cp /etc/resolv.conf "$work/root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$work/root/tmp/"
mount -t proc proc "$work/root/proc"
mount --bind /dev "$work/root/dev"
in_root() {
    chroot "$work/root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$1"
}
# The README's install line for root, run as printed from a checkout's root folder.
readme_line=$(sed -n 's/^    \(apt-get install \.\/build\/package\/[^ ]*\.deb\)$/\1/p' "$(dirname "$0")/../README.md")
[ -n "$readme_line" ] || { echo "README.md has no install line for root (apt-get install ./build/package/...deb)"; exit 1; }
mkdir -p "$work/root/checkout/build/package"
cp "$deb" "$work/root/checkout/build/package/"
in_root "apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends man-db >/tmp/install.log 2>&1 &&
    cd /checkout && ${readme_line/apt-get install/apt-get install -y -q --no-install-recommends} >>/tmp/install.log 2>&1 ||
    { tail -30 /tmp/install.log; exit 1; }"
in_root '
    tarvik --version
    tarvik-cli init --demo /tmp/demo
    tarvik-cli calculate /tmp/demo --unit 1 | head -5
    for t in CASH_FR.RPT Sil.rpt Tarvik_VDBM.rpt VC_BM.RPT; do
        if [ -f /usr/share/tarvik/$t ]; then test -f /tmp/demo/$t || { echo "init did not copy $t"; exit 1; }; fi
    done
    man -w tarvik-cli tarvik
    MANPAGER=cat man tarvik-cli | head -3
    QT_QPA_PLATFORM=offscreen tarvik --help >/dev/null
'
desktop-file-validate "$work/root/usr/share/applications/tarvik.desktop"
echo "The package installs and runs in a clean Debian 12 root: $(basename "$deb")"
