#!/bin/sh
# For the driver's own tests: greets, answers one line, says a word on standard error and ends with
# status 3. Given "raw", it leaves the terminal raw, as a program that forgot to give it back.
printf 'hello\n'
read -r line
printf 'you said: %s\n' "$line"
printf 'an error\n' >&2
if [ "$1" = raw ]; then stty raw -echo; fi
exit 3
