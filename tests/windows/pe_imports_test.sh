#!/bin/sh
# tolvex.exe is a 64-bit console program that imports only from DLLs every
# Windows has.
# Usage: pe_imports_test.sh OBJDUMP TOLVEX_EXE
set -eu
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe")
echo "$headers" | grep -q 'file format pei-x86-64' || { echo "not a 64-bit PE file"; exit 1; }
echo "$headers" | grep -q 'Subsystem.*(Windows CUI)' || { echo "not a console program"; exit 1; }
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "imports:" $dlls
[ -n "$dlls" ] || { echo "no import table found"; exit 1; }
for dll in $dlls; do
  case "$dll" in
    kernel32.dll|msvcrt.dll|ntdll.dll|advapi32.dll|user32.dll) ;;
    *) echo "imports $dll, which Windows does not have"; exit 1 ;;
  esac
done
