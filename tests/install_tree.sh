#!/usr/bin/env bash
# What `cmake --install` puts under a prefix of one's own: the programs, plain manual
# pages, the completions, the desktop files and the JSON Schema, and nothing that only
# a Debian package holds (compressed manual pages, copyright, changelog.gz).
# usage: install_tree.sh BUILD_DIR WITH_WINDOW(0|1)
set -euo pipefail
build=$1
window=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "install_tree.sh: $*" >&2; echo "installed:" >&2; (cd "$prefix" && find . -type f | sort) >&2; exit 1; }

expected=(
    bin/kalderyn-cli
    share/man/man1/kalderyn-cli.1
    share/bash-completion/completions/kalderyn-cli
    share/zsh/site-functions/_kalderyn-cli
    share/fish/vendor_completions.d/kalderyn-cli.fish
    share/doc/kalderyn-cli/kalderyn-cli.schema.json
    share/doc/kalderyn-cli/kalderyn-cli-results.schema.json
)
if [ "$window" = 1 ]; then
    expected+=(bin/kalderyn share/man/man1/kalderyn.1 share/applications/com.morvantis.Kalderyn.desktop
               share/metainfo/com.morvantis.Kalderyn.metainfo.xml
               share/icons/hicolor/scalable/apps/com.morvantis.Kalderyn.svg)
fi
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || fail "$file is not installed"
done
debian_only=$(cd "$prefix" && find . -name '*.gz' -o -name copyright -o -name 'changelog*')
[ -z "$debian_only" ] || fail "files only a Debian package holds: $debian_only"
# A plain manual page, as man reads it from any prefix.
head -c 3 "$prefix/share/man/man1/kalderyn-cli.1" | grep -q '^\.TH' || fail "kalderyn-cli.1 is not a plain manual page"
echo "install_tree.sh: $(cd "$prefix" && find . -type f | wc -l) files, plain manual pages, nothing Debian-only"
