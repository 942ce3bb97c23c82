#!/usr/bin/env bash
# check_package.sh BUILD_DIR WORK_DIR PLUGIN_DIR VERSION HARDENED
# Installs the build tree into WORK_DIR, builds the Debian package with cpack, and checks its
# control fields, its files, its hardening (when the tree is HARDENED), lintian's verdict (when
# lintian is installed) and that the packaged host loads the packaged plugin.
set -euo pipefail
build=$1 work=$2 plugindir=$3 version=$4 hardened=$5
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# cmake --install: the two files in their folders below the prefix.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/morvel-host" ] || fail "no bin/morvel-host after cmake --install"
[ -x "$work/prefix/bin/morvel-convert" ] || fail "no bin/morvel-convert after cmake --install"
[ -f "$work/prefix/$plugindir/morvel.so" ] || fail "no $plugindir/morvel.so after cmake --install"

# The package, written outside the build tree's own package folder.
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
shopt -s nullglob
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { fail "expected one .deb, found ${#debs[@]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "morvel_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = morvel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=", $(field Depends),"
for package in libodbc2 libqt6core6 libqt6gui6 libqt6widgets6 libqt6xml6 libstdc++6 libc6; do
  [[ $depends == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
recommends=", $(field Recommends),"
for package in unixodbc odbcinst odbc-postgresql libsqliteodbc qt6-translations-l10n; do
  [[ $recommends == *", $package,"* ]] || fail "Recommends lacks $package: $recommends"
done

# Exactly the programs, the plugin and their documents (besides folders), owned by root, with their
# modes; no maintainer script, so that removing the package leaves nothing behind.
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort)
expected=$(printf '%s\n' "-rw-r--r-- root/root ./usr/$plugindir/morvel.so" \
                         "-rwxr-xr-x root/root ./usr/bin/morvel-convert" \
                         "-rwxr-xr-x root/root ./usr/bin/morvel-host" \
                         "-rw-r--r-- root/root ./usr/share/doc/morvel/changelog.gz" \
                         "-rw-r--r-- root/root ./usr/share/doc/morvel/copyright" \
                         "-rw-r--r-- root/root ./usr/share/man/man1/morvel-convert.1.gz" \
                         "-rw-r--r-- root/root ./usr/share/man/man1/morvel-host.1.gz" | sort)
[ "$files" = "$expected" ] || fail "package files:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"

scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'preinst|postinst|prerm|postrm' || true)
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"

# The packaged files: stripped, the plugin keeps its version note, and the host loads it.
dpkg-deb --extract "$deb" "$work/root"
plugin="$work/root/usr/$plugindir/morvel.so"
host="$work/root/usr/bin/morvel-host"
convert="$work/root/usr/bin/morvel-convert"
for file in "$plugin" "$host" "$convert"; do
  sections=$(readelf --sections --wide "$file")
  [[ $sections == *" .debug_info "* ]] && fail "$file keeps its debug information"
done
if [ "$hardened" = ON ]; then
  for file in "$plugin" "$host" "$convert"; do
    dynamic=$(readelf --dynamic --wide "$file")
    [[ $dynamic =~ FLAGS.*BIND_NOW|FLAGS_1.*NOW ]] || fail "$file is not bound immediately (no bindnow)"
    symbols=$(readelf --dyn-syms --wide "$file")
    [[ $symbols =~ __[a-z]+_chk@ ]] || fail "$file calls no fortified function (no _FORTIFY_SOURCE)"
  done
fi
# lintian judges the package as it ships: from a hardened tree, not a sanitizer or debug one.
if [ "$hardened" = ON ] && command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    fail "lintian:"$'\n'"$(cat "$work/lintian.log")"
fi
notes=$(readelf --notes "$plugin")
[[ $notes == *"Morvel "* ]] || fail "morvel.so lost its version note"
info=$("$host" "$plugin" --info 2>&1) || fail "morvel-host --info failed: $info"
grep -q '^code: PLG_MORVEL$' <<<"$info" || fail "morvel-host --info answered: $info"
usage=$("$convert" --help 2>&1) || fail "morvel-convert --help failed: $usage"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; the package is in $work/out"
  exit 1
fi
rm -rf "$work"
echo "package $(basename "$deb") checked"
