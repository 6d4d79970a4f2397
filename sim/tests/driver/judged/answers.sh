#!/bin/sh
# For the driver's own tests: greets, answers one line, says a word on standard error and ends with
# status 3. Given "raw", it leaves the terminal raw, as a program that forgot to give it back; given
# "group", it ends by sending SIGTERM to its whole process group instead.
printf 'hello\n'
read -r line
printf 'you said: %s\n' "$line"
printf 'an error\n' >&2
if [ "$1" = raw ]; then stty raw -echo; fi
if [ "$1" = group ]; then kill -TERM 0; fi
exit 3
