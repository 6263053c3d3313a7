#!/usr/bin/env bash
# nivsim as a user runs it: a fresh machine shows its shell folders, a value imported by the
# machine's reg.exe is in the export, files go in and out, and wrong uses are told apart.
# Usage: nivsim_cli_test.sh NIVSIM TOOLS_DIR SHORTCUT
# SHORTCUT is a link file to reg.exe with the arguments "IMPORT X.reg" in C:\.
set -uo pipefail
nivsim=$1
export NIVSIM_TOOLS_DIR=$2
shortcut=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
m=$work/m

check "new makes a machine" "$nivsim" new "$m"
"$nivsim" reg "$m" export >"$work/export1.txt"
check "export prints the shell folders" grep -q 'Shell Folders\]' "$work/export1.txt"
check "export has the Common Startup folder" grep -q '"Common Startup"=' "$work/export1.txt"
check "export has the session Path" grep -qi '^"Path"=' "$work/export1.txt"

printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\NIVSystems\\CliTest]\r\n"FromReg"="imported value"\r\n' >"$work/X.reg"
check "put a file" "$nivsim" put "$m" "$work/X.reg" 'C:\X.reg'
check "reg.exe IMPORT through run" "$nivsim" run "$m" reg.exe IMPORT X.reg
"$nivsim" reg "$m" export 'HKEY_LOCAL_MACHINE\Software\NIVSystems' >"$work/export2.txt"
check "the imported value is in the export" grep -q '"FromReg"="imported value"' "$work/export2.txt"

"$nivsim" ls "$m" 'C:\WINDOWS\SYSTEM32' >"$work/ls.txt"
check "ls shows reg.exe with its attributes" grep -Eq '^[R-][H-][S-][A-]- .* reg\.exe$' "$work/ls.txt"
"$nivsim" ls "$m" 'C:\' >"$work/lsroot.txt"
check "ls marks folders" grep -Eq '^[R-][H-][S-][A-]D .*<DIR>.* WINDOWS$' "$work/lsroot.txt"

mkdir -p "$work/tree/sub"
echo one >"$work/tree/a.txt"
echo two >"$work/tree/sub/b.txt"
check "put a folder" "$nivsim" put "$m" "$work/tree" 'C:\Tree\Deep'
check "cat a file put in a folder" test "$("$nivsim" cat "$m" 'c:\tree\deep\SUB\B.TXT')" = two
check "get a folder back" "$nivsim" get "$m" 'C:\Tree' "$work/back"
check "the folder came back whole" diff -r "$work/tree" "$work/back/Deep"

# A host name with a backslash is no Windows name: put refuses the folder, names the file and
# copies nothing (taken as separators, it would land two folders up).
mkdir -p "$work/evil/sub"
echo evil >"$work/evil/sub/..\\..\\evil.txt"
echo fine >"$work/evil/sub/fine.txt"
"$nivsim" put "$m" "$work/evil" 'C:\In\Deep' 2>"$work/err.txt"
check "put refuses a host name that is no Windows name" test $? -eq 1
check "the error names the host file" grep -qF 'sub/..\..\evil.txt' "$work/err.txt"
"$nivsim" ls "$m" 'C:\' >"$work/lsroot2.txt"
check "a refused put copies nothing" test -z "$(grep -E ' (In|evil\.txt)$' "$work/lsroot2.txt")"

# Short names are taken wherever a path is.
echo long >"$work/longfilename.txt"
"$nivsim" put "$m" "$work/longfilename.txt" 'C:\'
check "cat by a short name" test "$("$nivsim" cat "$m" 'C:\LONGFI~1.TXT')" = long
check "ls by a short name" "$nivsim" ls "$m" 'C:\PROGRA~1'

# Links that leave the drives: listed without their target's facts, and get goes on past them.
mkdir -p "$m/drives/C/Links"
ln -s /bin/sh "$m/drives/C/Links/sh"
ln -s ../../../registry.reg "$m/drives/C/Links/reg"
echo inside >"$m/drives/C/Links/a.txt"
"$nivsim" ls "$m" 'C:\Links' >"$work/lslinks.txt"
check "a link out of the drives shows no size of its target" \
  grep -Eq '^-+A- +0 .* sh$' "$work/lslinks.txt"
check "a link to the registry shows no size of it" grep -Eq '^-+A- +0 .* reg$' "$work/lslinks.txt"
"$nivsim" get "$m" 'C:\Links' "$work/links" 2>"$work/err.txt"
check "get of a folder with links out says so" test $? -eq 1
check "get names the entries it skipped" grep -q 'skipped: .*Links\\sh' "$work/err.txt"
check "get copies the rest" test "$(cat "$work/links/a.txt")" = inside
check "get copies nothing of the host" test ! -e "$work/links/sh" -a ! -e "$work/links/reg"

"$nivsim" run "$m" 'C:\nosuch.exe' 2>"$work/err.txt"
code=$?
check "a missing program is an error, not a usage error" test "$code" -ne 0 -a "$code" -ne 2
check "the error names the program" grep -q 'nosuch.exe' "$work/err.txt"

"$nivsim" frobnicate "$m" 2>/dev/null
check "an unknown command is a usage error" test $? -eq 2
"$nivsim" new "$work/m2" --family 95 2>/dev/null
check "a wrong family is a usage error" test $? -eq 2
check "a wrong use makes no machine" test ! -e "$work/m2/machine.ini"
"$nivsim" new "$m" 2>/dev/null
check "new refuses a folder that holds a machine" test $? -eq 1
"$nivsim" run "$m" --agent nonsense reg.exe 2>/dev/null
check "a wrong agent is a usage error" test $? -eq 2

check "new 9x with drives" "$nivsim" new "$work/m9" --family 9x --drive A:removable:DISK1 \
  --drive D:cdrom:DIST --map "D:$work/tree"
check "the mapped drive shows the host folder" test "$("$nivsim" cat "$work/m9" 'D:\a.txt')" = one
# The CD-ROM's folder is read-only also where a link on C: leads into it.
ln -s "$work/tree" "$work/m9/drives/C/toD"
"$nivsim" put "$work/m9" "$work/longfilename.txt" 'C:\toD\p.txt' 2>/dev/null
check "put through a link into the CD-ROM is refused" test $? -eq 1
check "the CD-ROM's folder is left as it was" test ! -e "$work/tree/p.txt"
check "boot without a request still boots" "$nivsim" boot "$work/m9"
"$nivsim" record "$work/m9" >"$work/record.txt"
check "the record shows the boot" grep -q '^boot' "$work/record.txt"

check "new with a network share" "$nivsim" new "$work/mn" --share 'N:\\SERVER\DIST' \
  --map "N:$work/tree"
check "the share shows the drive by its UNC name" \
  test "$("$nivsim" cat "$work/mn" '\\server\dist\a.txt')" = one
"$nivsim" new "$work/mn2" --share 'N:\\SERVER' 2>/dev/null
check "a share without a share name is a usage error" test $? -eq 2

# A shortcut: lnk shows its fields, and one in the Startup folder is started by boot.
startup='C:\WINDOWS\Profiles\Administrator\Start Menu\Programs\Startup'
check "put a shortcut into the Startup folder" "$nivsim" put "$m" "$shortcut" "$startup\import.lnk"
"$nivsim" lnk "$m" "$startup\IMPORT.LNK" >"$work/lnk.txt"
check "lnk shows the target" grep -qxF 'target: C:\WINDOWS\SYSTEM32\reg.exe' "$work/lnk.txt"
check "lnk shows the arguments" grep -qxF 'arguments: IMPORT X.reg' "$work/lnk.txt"
check "lnk shows the working directory" grep -qxF 'working directory: C:\' "$work/lnk.txt"
check "lnk shows the description in UTF-8" grep -qxF 'description: Импорт в реестр' "$work/lnk.txt"
"$nivsim" lnk "$m" 'C:\X.reg' 2>"$work/err.txt"
check "lnk of a file that is no link is an error" test $? -eq 1
check "the error names the file" grep -q 'X.reg' "$work/err.txt"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\NIVSystems\\CliTest]\r\n"FromBoot"="started by a shortcut"\r\n' >"$work/X.reg"
"$nivsim" put "$m" "$work/X.reg" 'C:\X.reg'
check "boot starts what the shortcut names" "$nivsim" boot "$m"
"$nivsim" reg "$m" export 'HKEY_LOCAL_MACHINE\Software\NIVSystems' >"$work/export3.txt"
check "the shortcut's program ran with its arguments in its folder" \
  grep -q '"FromBoot"="started by a shortcut"' "$work/export3.txt"

[ "$failures" -eq 0 ]
