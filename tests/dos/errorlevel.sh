#!/usr/bin/env bash
# Prints EL.BAT: `CALL EL.BAT NAME` writes the ERRORLEVEL that the last
# program left into NAME.EL, as a number. DOS's IF ERRORLEVEL n holds for n
# and every higher level, so the levels are tried from the top down.
printf '@ECHO OFF\r\n'
for n in $(seq 255 -1 0); do
  printf 'IF ERRORLEVEL %d GOTO L%d\r\n' "$n" "$n"
done
for n in $(seq 255 -1 0); do
  printf ':L%d\r\nECHO %d> %%1.EL\r\nGOTO END\r\n' "$n" "$n"
done
printf ':END\r\n'
