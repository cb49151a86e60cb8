#!/usr/bin/env bash
# Installs the build into temporary DESTDIRs, as a packager would, and checks what lands:
# both programs, the menu entry with its icons, the autostart entry of the resident processor
# in the folder desktop sessions read, the database's creation script; each entry valid and
# naming the installed program, whatever the prefix; the installed programs run, and wardview
# makes a missing default database by itself.
#
#   test_install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# WIDTHxHEIGHT of a PNG file, from its header.
png_size() {
    local b
    read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
    echo "$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))x$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))"
}

# The value of `key` in a desktop entry.
entry_value() { sed -n "s/^$2=//p" "$1"; }

check_prefix() {
    local prefix=$1 exec_value=$2
    local root="$work/root$RANDOM"
    echo "== prefix $prefix"
    if ! DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
        cat "$work/install.log"
        fail "cmake --install --prefix $prefix"
        return
    fi
    local installed="$root$prefix"
    for program in wardbatch wardview share/quorist/create-database; do
        case "$program" in */*) file="$installed/$program" ;; *) file="$installed/bin/$program" ;; esac
        [[ -f "$file" && -x "$file" ]] || fail "$file is not an installed program"
    done
    [[ -f "$installed/share/quorist/schema.sql" ]] || fail "the schema is missing"
    for size in 32x32 64x64; do
        local icon="$installed/share/icons/hicolor/$size/apps/quorist.png"
        [[ -f "$icon" && "$(png_size "$icon")" == "$size" ]] || fail "$icon is not a $size picture"
    done

    local menu="$installed/share/applications/wardview.desktop"
    local autostart="$root/etc/xdg/autostart/wardbatch.desktop"
    for entry in "$menu" "$autostart"; do
        if [[ ! -f "$entry" ]]; then
            fail "$entry is missing"
            continue
        fi
        desktop-file-validate "$entry" || fail "$entry does not validate"
        [[ "$(entry_value "$entry" Icon)" == quorist ]] || fail "$entry: Icon"
    done
    [[ -f "$menu" && "$(entry_value "$menu" Exec)" == "${exec_value/@/wardview}" ]] || fail "$menu: Exec"
    [[ -f "$autostart" && "$(entry_value "$autostart" Exec)" == "${exec_value/@/wardbatch}" ]] || fail "$autostart: Exec"
    [[ -f "$autostart" && "$(entry_value "$autostart" NoDisplay)" == true ]] || fail "$autostart: NoDisplay"
    [[ -z "$(find "$root" -path "$root/etc/xdg/autostart" -prune -o -path "$root$prefix" -prune -o -type f -print)" ]] \
        || fail "files outside the prefix and the autostart folder: $(find "$root" -type f | grep -v -e "^$root$prefix/" -e "^$root/etc/xdg/autostart/")"

    # What was installed runs: the processor ends at once when told never to process, and the
    # installed script makes a database.
    local home="$work/home$RANDOM"
    mkdir -p "$home/config"
    printf '[Preferences]\nNever Process=1\n' >"$home/config/quorist\$.ini"
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" timeout 20 "$installed/bin/wardbatch" \
        || fail "the installed wardbatch did not end cleanly"
    XDG_DATA_HOME="$home/data" "$installed/share/quorist/create-database" "$home/data/quorist/quorist101.gdb" >/dev/null \
        || fail "the installed create-database did not make a database"
    [[ -s "$home/data/quorist/quorist101.gdb" ]] || fail "no database file"

    # The installed wardview makes the database of an account that has none (the schema is in
    # the program); a close signal then ends it in the first-run wizard.
    local fresh="$home/fresh" pid tries=0
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$fresh/config" XDG_DATA_HOME="$fresh/data" \
        "$installed/bin/wardview" >"$work/wardview.log" 2>&1 &
    pid=$!
    while [[ ! -e "$fresh/data/quorist/quorist101.gdb" ]] && kill -0 "$pid" 2>/dev/null && ((tries++ < 300)); do
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || fail "the installed wardview did not end cleanly: $(cat "$work/wardview.log")"
    [[ -s "$fresh/data/quorist/quorist101.gdb" ]] || fail "the installed wardview made no database"
}

# The autostart entry goes to /etc/xdg/autostart for every prefix; a prefix with blanks and a
# percent sign is quoted and escaped in the Exec lines.
check_prefix /usr /usr/bin/@
check_prefix /usr/local /usr/local/bin/@
check_prefix "/opt/Rank Tools 100%" '"/opt/Rank Tools 100%%/bin/@"'

# Installs running at the same time from this one build tree, each to its own prefix, each get
# their own entries naming their own programs.
concurrent_round() {
    local round=$1 pids=() prefix
    for prefix in /opt/aaa /opt/bbb; do
        DESTDIR="$work/concurrent$round${prefix//\//-}" cmake --install "$build" --prefix "$prefix" \
            >"$work/concurrent$round${prefix//\//-}.log" 2>&1 &
        pids+=($!)
    done
    for prefix in /opt/aaa /opt/bbb; do
        local root="$work/concurrent$round${prefix//\//-}"
        if ! wait "${pids[0]}"; then
            cat "$root.log"
            fail "round $round: cmake --install --prefix $prefix"
        fi
        pids=("${pids[@]:1}")
        [[ "$(entry_value "$root$prefix/share/applications/wardview.desktop" Exec 2>/dev/null)" == "$prefix/bin/wardview" ]] \
            || fail "round $round: the menu entry of $prefix does not name its wardview"
        [[ "$(entry_value "$root/etc/xdg/autostart/wardbatch.desktop" Exec 2>/dev/null)" == "$prefix/bin/wardbatch" ]] \
            || fail "round $round: the autostart entry of $prefix does not name its wardbatch"
        rm -rf "$root" "$root.log"
    done
}
echo "== concurrent installs"
for round in $(seq 1 10); do
    concurrent_round "$round"
done

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "install checks passed"
