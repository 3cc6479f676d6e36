#!/usr/bin/env bash
# End-to-end runs of tidro-cli.exe under Wine on sandbox drives: clean-up with every method,
# test and count runs, the logs byte for byte, the Recycle Bin check with values set in
# Wine's registry. Every file is accounted for afterwards: where it went, with its content.
#   cli_e2e.sh SOURCE_DIR BUILD_DIR
# The drives of the prefix are D: (the files) and P: (the program) only, both folders of a
# sandbox; Wine's Z: (the whole machine) is removed, and the Recycle Bin is the trash of the
# prefix's own home.
set -euo pipefail
src=$1
build=$2
prefix="$build/wine-e2e"
box=$(mktemp -d "$build/e2e-XXXXXX")
failures=0
# A command of the script itself that fails (not a check: those are counted and reported)
# ends it through `set -e`: the script says which command it was.
on_exit() {
  local code=$?
  [ -n "${TIDRO_E2E_KEEP:-}" ] || rm -rf "$box"
  if [ "$code" -ne 0 ] && [ "$failures" -eq 0 ]; then
    echo "end-to-end run ended early (exit $code) at: $last_command" >&2
  fi
}
last_command=""
trap 'last_command=$BASH_COMMAND' DEBUG
trap on_exit EXIT

run() { "$src/scripts/wine-run.sh" "$prefix" "$@"; }
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [ "$2" != "$3" ]; then
    fail "$1"
    diff <(printf '%s' "$2") <(printf '%s' "$3") >&2 || true
  fi
}
# The log with its date and time lines cut after their fixed words, as in tests/cli.
masked() {
  sed -E 's/^(Tidro Log - |Tidro TEST Log - |Tidro finished at |Tidro finished testing at ).*\r$/\1#\r/' "$1"
}
crlf() { printf '%s\r\n' "$@"; }
stars=$(printf '*%.0s' {1..60})
dashes=$(printf -- '-%.0s' {1..60})
# cli_expect WHAT CODE ARGS...: runs tidro-cli with ARGS, keeps what it printed (both
# streams) in $out and checks its exit code.
cli_expect() {
  local what=$1 want=$2 code
  shift 2
  set +e
  out=$(cli "$@" 2>&1)
  code=$?
  set -e
  if [ "$code" -ge 128 ] && [ "$want" -lt 128 ]; then
    echo "$what: tidro-cli.exe died of signal $((code - 128))" >&2
  fi
  expect_eq "$what: exit code" "$want" "$code"
}
# expect_clean_log WHAT BODY... -- SUMMARY...: the clean-up log beside the program, its
# date and time masked, is the header, BODY, the trailer with SUMMARY.
expect_clean_log() {
  local what=$1 body=()
  shift
  while [ "$1" != -- ]; do
    body+=("$1")
    shift
  done
  shift
  expect_eq "$what: log" "$(crlf "$stars" "Tidro Log - #" "$stars" "${body[@]}" \
    "$stars" "Tidro finished at #" "$@" "$stars" "" "")" "$(masked "$box/p/tidro.LOG.TXT")"
}

run cmd /c exit 0  # makes the prefix on its first use
# Drives of other types, as Wine reads them from its registry when its server starts: the
# shell keeps no Recycle Bin for them.
wine_drives='HKLM\Software\Wine\Drives'
run reg add "$wine_drives" /v 'e:' /t REG_SZ /d floppy /f >/dev/null
run reg add "$wine_drives" /v 'f:' /t REG_SZ /d network /f >/dev/null
run reg add "$wine_drives" /v 'g:' /t REG_SZ /d cdrom /f >/dev/null
# The wine server reads the drives when it starts: it is stopped while they change.
WINEPREFIX="$prefix/wine" wineserver -k 2>/dev/null || true
WINEPREFIX="$prefix/wine" wineserver -w 2>/dev/null || true
dosdevices="$prefix/wine/dosdevices"
for drive in "$dosdevices"/*:; do
  [ "$(basename "$drive")" = "c:" ] || rm -f "$drive"
done
mkdir -p "$box/d" "$box/p" "$box/e" "$box/f" "$box/g"
for letter in d p e f g; do
  ln -s "$box/$letter" "$dosdevices/$letter:"
done
trash="$prefix/home/.local/share/Trash"
rm -rf "$trash"
cp "$build/bin/tidro-cli.exe" "$box/p/"
cli() { (cd "$box/p" && run 'P:\tidro-cli.exe' "$@"); }
bitbucket='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\BitBucket'
run reg delete "$bitbucket" /f >/dev/null 2>&1 || true  # left by an earlier run

# ---- The list: four types of the four methods (the built-in ones unchecked) ----------
mkdir -p "$box/d/r0" "$box/d/r1/sub" "$box/d/r2" "$box/d/ro"
printf 12345 >"$box/d/r0/a b.tmp"
printf 1234567 >"$box/d/r1/sub/b.tmp"
printf 123 >"$box/d/r2/c.tmp"
printf 1 >"$box/d/ro/locked.tmp"
printf keep >"$box/d/r0/keep.txt"
run attrib +r 'D:\ro\locked.tmp'
cli uncheck --all >/dev/null
cli add --name=Bin --enable --method=recycle --folder='D:\r0' --spec='*.tmp' >/dev/null
cli add --name=Hold --enable --method=hold --folder='D:\r1' --spec='*.tmp' >/dev/null
cli add --name=Gone --enable --method=delete --folder='D:\r2' --spec='*.tmp' >/dev/null
cli add --name=Locked --enable --method=delete --folder='D:\ro' --spec='*.tmp' >/dev/null
# A Windows console program ends its lines with CR LF.
expect_eq "version" "tidro-cli 0.1.0
Copyright (C) 2026 The Tidro developers
License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law." "$(cli --version | tr -d '\r')"

# ---- count and test: nothing is removed --------------------------------------------------
expect_eq "count" "Tidro has searched for files matching the selected type

1 folder was searched
1 file matched the junk file specifications
0 files did not meet the date or size restrictions
0 files were protected by the protect file specifications

1 file would be processed
This file occupies 5 bytes of disk space." "$(cli count 15 | tr -d '\r')"
cli_expect "test" 0 test
expect_eq "test log" "$(crlf "$stars" "Tidro TEST Log - #" "$stars" \
  '"Bin" files would have been sent to Recycle Bin' "$dashes" $'\tD:\\r0\\a b.tmp' "" \
  '"Hold" files would have been moved to holding folder' "$dashes" $'\tD:\\r1\\sub\\b.tmp' "" \
  '"Gone" files would have been deleted permanently' "$dashes" $'\tD:\\r2\\c.tmp' "" \
  '"Locked" files would have been deleted permanently' "$dashes" $'\tD:\\ro\\locked.tmp' \
  "$stars" "Tidro finished testing at #" \
  "Processed 4 junk file types and found 4 junk files." \
  "TOTAL: 16 bytes  (files may occupy more space on disk)" "$stars" \
  "Recycle Bin statistics:" "$stars")" \
  "$(masked "$box/p/tidro.TEST.TXT")"
for f in "r0/a b.tmp" r1/sub/b.tmp r2/c.tmp ro/locked.tmp; do
  [ -f "$box/d/$f" ] || fail "the test run removed $f"
done

# ---- clean with every method -----------------------------------------------------------
cli_expect "clean" 1 clean
# Wine's text for the access denied error (Windows: "Access is denied").
expect_clean_log "clean" \
  '"Bin" files have been sent to Recycle Bin' "$dashes" $'\tD:\\r0\\a b.tmp' "" \
  '"Hold" files have been moved to holding folder' "$dashes" $'\tD:\\r1\\sub\\b.tmp' "" \
  '"Gone" files have been deleted permanently' "$dashes" $'\tD:\\r2\\c.tmp' "" \
  '"Locked" files have been deleted permanently' "$dashes" $'ERR\tD:\\ro\\locked.tmp' \
  $'\t* Access denied' -- \
  "Processed 4 junk file types and removed 3 junk files." \
  "TOTAL: 15 bytes  (files may occupy more space on disk)"
# Every file in exactly one place, with its content.
snapshot() {
  (cd "$box/d" && find . -type f -printf '%p %s\n' | sort)
  (cd "$trash" && find . -type f -path './files/*' -printf 'trash %p %s\n' | sort)
}
expect_eq "where the files went" "./Tidro\$\$\$.\$\$\$/r1/sub/b.tmp 7
./r0/keep.txt 4
./ro/locked.tmp 1
trash ./files/a b.tmp 5" "$(snapshot)"
# Wine names the original place by the Unix road to the drive.
expect_eq "the trash's note of the original place" "[Trash Info]
Path=$dosdevices/d:/r0/a%20b.tmp" "$(grep -v DeletionDate "$trash/info/a b.tmp.trashinfo")"
expect_eq "content in the Recycle Bin" 12345 "$(cat "$trash/files/a b.tmp")"

# ---- the Recycle Bin check: a Recycle Bin of 0 percent for all drives --------------------
# PurgeInfo: 72 bytes, one setting for all drives (byte 4), 0 percent.
purge="4800000001$(printf '0%.0s' {1..134})"
printf 9 >"$box/d/r0/again.tmp"
run reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\explorer\BitBucket' /v PurgeInfo \
  /t REG_BINARY /d "$purge" /f >/dev/null
cli_expect "clean with a disabled Recycle Bin" 5 clean
case "$out" in
  *"1 junk file types that rely on the Recycle Bin have been disabled."*"Answer: No"*) ;;
  *) fail "the Recycle Bin check did not ask: $out" ;;
esac
[ -f "$box/d/r0/again.tmp" ] || fail "a file of a disabled type was removed"

# ---- drives without a Recycle Bin: the file stays, with an error -----------------------
# The shell would delete these files for good and report success.
run reg delete "$bitbucket" /f >/dev/null 2>&1
expect_eq "drive types" "E: removable
F: remote
G: cdrom" "$(cli drives | tr -d '\r' | grep -E '^[EFG]:' | cut -c1-12 | sed 's/ *$//')"
cli uncheck --all >/dev/null
for letter in E F G; do
  lower=$(echo "$letter" | tr EFG efg)
  printf 12 >"$box/$lower/x.tmp"
  cli add --name="Bin $letter" --enable --method=recycle --folder="$letter:\\" --spec='*.tmp' \
    >/dev/null
done
rm -rf "$trash" "$box/p/tidro.LOG.TXT"
cli_expect "clean on drives without a Recycle Bin" 1 clean
no_bin=$'\t* The drive has no Recycle Bin: the file would be deleted permanently'
expect_clean_log "clean on drives without a Recycle Bin" \
  '"Bin E" files have been sent to Recycle Bin' "$dashes" $'ERR\tE:\\x.tmp' "$no_bin" "" \
  '"Bin F" files have been sent to Recycle Bin' "$dashes" $'ERR\tF:\\x.tmp' "$no_bin" "" \
  '"Bin G" files have been sent to Recycle Bin' "$dashes" $'ERR\tG:\\x.tmp' "$no_bin" -- \
  "Processed 3 junk file types and removed 0 junk files."
for letter in e f g; do
  expect_eq "the file on $letter: stays" 12 "$(cat "$box/$letter/x.tmp" 2>&1)"
done
[ ! -d "$trash/files" ] || fail "a file of a drive without a Recycle Bin went to the trash"

# ---- names outside the ANSI code page: a type's name and a folder's -------------------
# They reach the program only through the wide command line.
cli uncheck --all >/dev/null
mkdir -p "$box/d/Σκουπίδια"
printf 123 >"$box/d/Σκουπίδια/ψ.tmp"
cli add --name='Άχρηστα' --enable --method=hold --folder='D:\Σκουπίδια' --spec='*.tmp' \
  >/dev/null
expect_eq "the list shows the name" $'22\tx\t1\tΆχρηστα' "$(cli list | tr -d '\r' | tail -1)"
# The same on a console (a terminal from script(1)): there the program writes wide text
# (WriteConsoleW), which Wine renders with cursor moves in place of tabs and runs of spaces.
on_console() {
  (cd "$box/p" && LANG=C.UTF-8 script -qec "$src/scripts/wine-run.sh '$prefix' $*" /dev/null) |
    sed -E 's/\x1b\[[0-9]*C/ /g; s/\x1b\[[?0-9;]*[A-Za-z]//g' | tr -d '\r' | tr -s ' '
}
expect_eq "the console shows the name (standard output)" "22 x 1 Άχρηστα" \
  "$(on_console "'P:\\tidro-cli.exe' list" | grep Άχρηστα)"
expect_eq "the console shows the folder (standard error)" \
  'tidro-cli: add: the folder "D:\Νέος" does not exist or cannot be read' \
  "$(on_console "'P:\\tidro-cli.exe' add --name=x --folder='D:\\Νέος' --spec=x.tmp" |
    grep Νέος)"
rm -f "$box/p/tidro.LOG.TXT"
cli_expect "clean of non-ASCII names" 0 clean
expect_clean_log "clean of non-ASCII names" \
  '"Άχρηστα" files have been moved to holding folder' "$dashes" $'\tD:\\Σκουπίδια\\ψ.tmp' -- \
  "Processed 1 junk file types and removed 1 junk files." \
  "TOTAL: 3 bytes  (files may occupy more space on disk)"
expect_eq "the held file" 123 "$(cat "$box/d/Tidro\$\$\$.\$\$\$/Σκουπίδια/ψ.tmp" 2>&1)"
# Restored by a folder given relative to the working folder (D:\).
set +e
out=$(cd "$box/d" && run 'P:\tidro-cli.exe' restore '.\Σκουπίδια' 2>&1)
code=$?
set -e
expect_eq "restore of a non-ASCII folder: exit code" 0 "$code"
expect_eq "the restored file" 123 "$(cat "$box/d/Σκουπίδια/ψ.tmp" 2>&1)"
[ ! -e "$box/d/Tidro\$\$\$.\$\$\$/Σκουπίδια" ] || fail "the emptied held folder stayed"

# ---- the list commands: rename, remove, export and import keep the names ---------------
cli rename 22 'Άχρηστα 2' >/dev/null
cli export 'P:\λίστα.dat' >/dev/null
cli remove 22 >/dev/null
expect_eq "the list after remove" $'21\t-\t0\tBin G' "$(cli list | tr -d '\r' | tail -1)"
cli import 'P:\λίστα.dat' >/dev/null
expect_eq "the imported type" $'22\tx\t1\tΆχρηστα 2' "$(cli list | tr -d '\r' | tail -1)"

# ---- paths beyond 260 characters: held and deleted ----------------------------------------
cli uncheck --all >/dev/null
deep="deep/$(printf 'folder%02d-with-a-long-name/' {1..12})"
mkdir -p "$box/d/$deep"
printf 1234 >"$box/d/${deep}held.tmp"
printf 12 >"$box/d/${deep}gone.dat"
[ "${#deep}" -gt 260 ] || fail "the deep path is not long enough"
cli add --name=DeepHold --enable --method=hold --folder='D:\deep' --spec='*.tmp' >/dev/null
cli add --name=DeepGone --enable --method=delete --folder='D:\deep' --spec='*.dat' >/dev/null
rm -f "$box/p/tidro.LOG.TXT"
cli_expect "clean of deep paths" 0 clean
win_deep='D:\'$(printf '%s' "$deep" | tr / '\\')
expect_clean_log "clean of deep paths" \
  '"DeepHold" files have been moved to holding folder' "$dashes" $'\t'"${win_deep}held.tmp" "" \
  '"DeepGone" files have been deleted permanently' "$dashes" $'\t'"${win_deep}gone.dat" -- \
  "Processed 2 junk file types and removed 2 junk files." \
  "TOTAL: 6 bytes  (files may occupy more space on disk)"
expect_eq "deep files: where they went" "./Tidro\$\$\$.\$\$\$/${deep}held.tmp 4" \
  "$(cd "$box/d" && find ./deep ./Tidro*/deep -type f -printf '%p %s\n' | sort)"

# ---- files in use: a program holds them without sharing; each stays, with an error ------
cli uncheck --all >/dev/null
mkdir -p "$box/d/busy"
printf 12 >"$box/d/busy/bin.tmp"
printf 123 >"$box/d/busy/hold.dat"
printf 1234 >"$box/d/busy/gone.log"
cli add --name=BusyBin --enable --method=recycle --folder='D:\busy' --spec='*.tmp' >/dev/null
cli add --name=BusyHold --enable --method=hold --folder='D:\busy' --spec='*.dat' >/dev/null
cli add --name=BusyGone --enable --method=delete --folder='D:\busy' --spec='*.log' >/dev/null
rm -rf "$trash" "$box/p/tidro.LOG.TXT" "$box/p/held" "$box/p/release"
cp "$build/bin/holdfile.exe" "$box/p/"
(cd "$box/p" && run 'P:\holdfile.exe' 'P:\held' 'P:\release' \
  'D:\busy\bin.tmp' 'D:\busy\hold.dat' 'D:\busy\gone.log') &
holder=$!
for _ in $(seq 600); do
  [ -e "$box/p/held" ] && break
  sleep 0.1
done
[ -e "$box/p/held" ] || fail "the files were not held"
cli_expect "clean of files in use" 1 clean
touch "$box/p/release"
wait "$holder" || fail "the holder failed"
in_use=$'\t* Sharing violation'  # Wine's text (Windows: "The process cannot access the file…")
expect_clean_log "clean of files in use" \
  '"BusyBin" files have been sent to Recycle Bin' "$dashes" $'ERR\tD:\\busy\\bin.tmp' "$in_use" \
  "" '"BusyHold" files have been moved to holding folder' "$dashes" \
  $'ERR\tD:\\busy\\hold.dat' "$in_use" "" \
  '"BusyGone" files have been deleted permanently' "$dashes" $'ERR\tD:\\busy\\gone.log' \
  "$in_use" -- "Processed 3 junk file types and removed 0 junk files."
expect_eq "files in use stay, with their content" "./bin.tmp 12
./gone.log 1234
./hold.dat 123" "$(cd "$box/d/busy" && for f in $(find . -type f | sort); do
  echo "$f $(cat "$f")"
done)"
expect_eq "nothing in use reached the holding folder, not even a folder for it" "" \
  "$(find "$box/d/Tidro\$\$\$.\$\$\$" -path '*/busy*')"
[ ! -d "$trash/files" ] || fail "a file in use went to the trash"
# Once the program lets go, the same run removes them.
rm -f "$box/p/tidro.LOG.TXT"
cli_expect "clean after the files are let go" 0 clean
expect_eq "files let go: where they went" "./Tidro\$\$\$.\$\$\$/busy/hold.dat 3
trash ./files/bin.tmp 2" "$( (cd "$box/d" && find ./busy ./Tidro*/busy -type f -printf '%p %s\n'
  cd "$trash" && find ./files -type f -printf 'trash %p %s\n') | sort)"

# ---- two runs at once: the second is refused while the first holds the lock --------------
cli uncheck --all >/dev/null
mkdir -p "$box/d/many"
for i in $(seq 3000); do printf 1 >"$box/d/many/$(printf 'n%.0s' {1..40})$i.tmp"; done
cli add --name=Many --enable --method=delete --folder='D:\many' --spec='*.tmp' >/dev/null
# The first run's test log is a pipe that is read only at the end: until then the first run
# cannot finish, and it holds the lock from before it opens its log.
fifo="$box/p/tidro.TEST.TXT"
rm -f "$fifo"
mkfifo "$fifo"
exec 3<>"$fifo"
cli test >/dev/null 2>&1 &
first=$!
IFS= read -r -N 1 -t 120 -u 3 _ || fail "the first run wrote no log"
set +e
err=$(cli clean 2>&1 >/dev/null)
code=$?
set -e
expect_eq "a second run: exit code" 5 "$code"
expect_eq "a second run: message" "tidro-cli: Another clean-up or test run is in progress. Only one runs at a time; try again when it has finished.
tidro-cli: \"clean --wait\" waits for the other run" "$(printf '%s' "$err" | tr -d '\r')"
[ "$(ls "$box/d/many" | wc -l)" = 3000 ] || fail "the refused run removed files"
cat <&3 >/dev/null &
reader=$!
wait "$first" || fail "the first run failed"
kill "$reader"
exec 3>&-
rm -f "$fifo"

# ---- the Recycle Bin settings of a volume: a file its bin would not keep stays -----------
# Windows 10 and later keep them per volume for the user; the shell would delete such a file
# for good and report success. Wine names the volume of D: after its letter (0x44).
volume_bin='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\BitBucket\Volume\{00000000-0000-0000-0000-000000000044}'
run reg delete "$volume_bin" /f >/dev/null 2>&1 || true  # left by an earlier run
cli uncheck --all >/dev/null
mkdir -p "$box/d/bin-small" "$box/d/bin-large"
printf 12 >"$box/d/bin-small/small.tmp"
head -c $((1024 * 1024 + 1)) /dev/zero >"$box/d/bin-large/large.tmp"  # 1 MB and a byte
cli add --name=BinSmall --enable --method=recycle --folder='D:\bin-small' --spec='*.tmp' \
  >/dev/null
cli add --name=BinLarge --enable --method=recycle --folder='D:\bin-large' --spec='*.tmp' \
  >/dev/null
# Every file of the two folders and of the trash, with its size.
bin_files() {
  (cd "$box/d" && find ./bin-small ./bin-large -type f -printf '%p %s\n'
    if [ -d "$trash/files" ]; then cd "$trash" && find ./files -type f -printf 'trash %p %s\n'; fi) |
    sort
}
run reg add "$volume_bin" /v MaxCapacity /t REG_DWORD /d 1 /f >/dev/null
rm -rf "$trash" "$box/p/tidro.LOG.TXT"
cli_expect "clean with a Recycle Bin of 1 MB" 1 clean
expect_clean_log "clean with a Recycle Bin of 1 MB" \
  '"BinSmall" files have been sent to Recycle Bin' "$dashes" $'\tD:\\bin-small\\small.tmp' "" \
  '"BinLarge" files have been sent to Recycle Bin' "$dashes" $'ERR\tD:\\bin-large\\large.tmp' \
  $'\t* The file is larger than the drive\'s Recycle Bin: it would be deleted permanently' -- \
  "Processed 2 junk file types and removed 1 junk files." \
  "TOTAL: 2 bytes  (files may occupy more space on disk)"
expect_eq "a Recycle Bin of 1 MB: where the files went" "./bin-large/large.tmp 1048577
trash ./files/small.tmp 2" "$(bin_files)"
# Set to delete files immediately: no file goes, whatever its size.
printf 123 >"$box/d/bin-small/again.tmp"
run reg add "$volume_bin" /v NukeOnDelete /t REG_DWORD /d 1 /f >/dev/null
rm -f "$box/p/tidro.LOG.TXT"
cli_expect "clean with a Recycle Bin that deletes at once" 1 clean
at_once=$'\t* The drive\'s Recycle Bin deletes files immediately: the file would be deleted permanently'
expect_clean_log "clean with a Recycle Bin that deletes at once" \
  '"BinSmall" files have been sent to Recycle Bin' "$dashes" $'ERR\tD:\\bin-small\\again.tmp' \
  "$at_once" "" \
  '"BinLarge" files have been sent to Recycle Bin' "$dashes" $'ERR\tD:\\bin-large\\large.tmp' \
  "$at_once" -- "Processed 2 junk file types and removed 0 junk files."
expect_eq "a Recycle Bin that deletes at once: where the files went" "./bin-large/large.tmp 1048577
./bin-small/again.tmp 3
trash ./files/small.tmp 2" "$(bin_files)"
# The policy "Do not move deleted files to the Recycle Bin" holds for every volume.
run reg delete "$volume_bin" /f >/dev/null
policy='HKCU\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer'
run reg add "$policy" /v NoRecycleFiles /t REG_DWORD /d 1 /f >/dev/null
rm -f "$box/p/tidro.LOG.TXT"
cli_expect "clean under the policy of no Recycle Bin" 1 clean
expect_clean_log "clean under the policy of no Recycle Bin" \
  '"BinSmall" files have been sent to Recycle Bin' "$dashes" $'ERR\tD:\\bin-small\\again.tmp' \
  "$at_once" "" \
  '"BinLarge" files have been sent to Recycle Bin' "$dashes" $'ERR\tD:\\bin-large\\large.tmp' \
  "$at_once" -- "Processed 2 junk file types and removed 0 junk files."
run reg delete "$policy" /v NoRecycleFiles /f >/dev/null
# Without the volume's key the shell is asked, as before.
rm -f "$box/p/tidro.LOG.TXT"
cli_expect "clean once the volume has no settings" 0 clean
expect_eq "a volume without settings: where the files went" "trash ./files/again.tmp 3
trash ./files/large.tmp 1048577
trash ./files/small.tmp 2" "$(bin_files)"

# ---- exact names: the Recycle Bin and the holding folder take the matched file only -----
# The shell's path parsing drops a final period or space of a name: handed
# D:\names\report.txt. it would send report.txt to the Recycle Bin, and for D:\names\sub.\x.tmp
# D:\names\sub\x.tmp. Such a name is refused before the shell sees it. The files the shell
# would take instead are protected by their full paths: nothing may touch them.
cli uncheck --all >/dev/null
mkdir -p "$box/d/names/sub." "$box/d/names/sub" "$box/d/case"
printf 1 >"$box/d/names/report.txt."
printf 22 >"$box/d/names/report.txt"
printf 333 >"$box/d/names/sub./x.tmp"
printf 4444 >"$box/d/names/sub/x.tmp"
# Its short name, which Wine makes as Windows does, ends in .TMP: the system's search for
# *.tmp answers with it. The program matches the long names only.
printf 55555 >"$box/d/names/report.tmpl"
# (*.txt* draws a note on its long extension.)
cli add --name=Names --enable --method=recycle --folder='D:\names' --spec='*.txt*' \
  --spec='*.tmp' --protect='D:\names\report.txt' --protect='D:\names\sub\x.tmp' >/dev/null 2>&1
rm -rf "$trash" "$box/p/tidro.LOG.TXT"
cli_expect "clean of names the shell would misread" 1 clean
misread=$'\t* The name of the file or of a folder on its path ends in a period or a space, which the Recycle Bin cannot take'
expect_clean_log "clean of names the shell would misread" \
  '"Names" files have been sent to Recycle Bin' "$dashes" $'ERR\tD:\\names\\report.txt.' \
  "$misread" $'ERR\tD:\\names\\sub.\\x.tmp' "$misread" -- \
  "Processed 1 junk file types and removed 0 junk files."
expect_eq "names the shell would misread: every file stays" "./report.tmpl 55555
./report.txt 22
./report.txt. 1
./sub./x.tmp 333
./sub/x.tmp 4444" "$(cd "$box/d/names" && for f in $(find . -type f | LC_ALL=C sort); do
  echo "$f $(cat "$f")"
done)"
[ ! -d "$trash/files" ] || fail "a file went to the trash in place of a name the shell misreads"

# ---- two names that differ only in case: the second never replaces the first ----------
# Under Wine the Unix folder keeps both; on the Windows side either name reaches the other's
# file, in the holding folder as in a Windows folder. The folder's read order decides which
# is held: the other stays, with the reason.
cli uncheck --all >/dev/null
printf 666666 >"$box/d/case/A.TMP"
printf 7777777 >"$box/d/case/a.tmp"
cli add --name=Case --enable --method=hold --folder='D:\case' --spec='*.tmp' >/dev/null
rm -f "$box/p/tidro.LOG.TXT"
cli_expect "clean of names that differ only in case" 1 clean
held=$(ls "$box/d/Tidro\$\$\$.\$\$\$/case" 2>&1)
stayed=$(ls "$box/d/case" 2>&1)
expect_eq "names that differ only in case: one held, one stays" "A.TMP
a.tmp" "$(printf '%s\n%s\n' "$held" "$stayed" | LC_ALL=C sort)"
expect_clean_log "clean of names that differ only in case" \
  '"Case" files have been moved to holding folder' "$dashes" $'\t'"D:\\case\\$held" \
  $'ERR\t'"D:\\case\\$stayed" \
  $'\t* Another file whose name differs only in case is there already; it is not replaced' -- \
  "Processed 1 junk file types and removed 1 junk files." \
  "TOTAL: $(stat -c %s "$box/d/Tidro\$\$\$.\$\$\$/case/$held" 2>&1) bytes  (files may occupy more space on disk)"
expect_eq "names that differ only in case: each keeps its content" \
  "$(if [ "$held" = A.TMP ]; then echo "666666 7777777"; else echo "7777777 666666"; fi)" \
  "$(cat "$box/d/Tidro\$\$\$.\$\$\$/case/$held" 2>&1) $(cat "$box/d/case/$stayed" 2>&1)"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "all end-to-end checks passed"
