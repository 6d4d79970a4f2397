#!/bin/sh
# Draws as Wine's console draws at a terminal, for the terminal driver's own test: the cursor hidden
# and shown around each write, a blank as an erasure and a cursor move, CR CR LF at a line's end, a
# line written over from its start, and a cursor position query whose answer it reads back.
mode=$(stty -g)
stty raw -echo # key by key, as a console reads
printf '\033[?25l[00:00.000]>\033[K\033[1C\033[?25h'
typed=$(dd bs=1 count=5 2>/dev/null)
printf '\033[?25l%s\r\r\n\033[?25h' "$typed"
printf 'one\033[K\033[1Ctwo\033[K\033[3Cthree\r\r\n'
printf 'XXXXXX\rab\033[K\r\r\n'
printf '\033[6n'
answer=
while key=$(dd bs=1 count=1 2>/dev/null) && [ -n "$key" ] && [ "$key" != R ]; do answer=$answer$key; done
printf 'the cursor was at %s\r\r\n' "${answer#??}"
stty "$mode" # given back, as the driver checks
