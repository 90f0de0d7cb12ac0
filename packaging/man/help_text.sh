#!/usr/bin/env bash
# The text help2man makes a man page of: the program's own --help (and
# --version), rearranged into the page's sections. help2man runs this as
# "help_text.sh --help" and "help_text.sh --version"; the program comes from
# the environment:
#   ZX_MAN_PROGRAM  the installed program to ask;
#   ZX_MAN_STAGED, ZX_MAN_PREFIX  (optional) where it is installed now and
#                   the prefix it is installed for: a staged install (DESTDIR,
#                   cpack) names its folders as they will be.
# Each subcommand listed under "Subcommands:" gets a section "*PROGRAM SUB*"
# of its own --help, without the paragraphs it repeats from the program's;
# a paragraph that begins "Exit status:" or "Exit codes:" becomes the EXIT
# STATUS section.
set -euo pipefail
program=${ZX_MAN_PROGRAM:?the program to ask}
name=$(basename "$program")

ask() {
  local text
  text=$(env -u ZORBANEX_PLUGINS "$program" "$@")
  if [ -n "${ZX_MAN_STAGED:-}" ] && [ "${ZX_MAN_STAGED}" != "${ZX_MAN_PREFIX:-}" ]; then
    text=${text//"$ZX_MAN_STAGED"/"$ZX_MAN_PREFIX"}
  fi
  printf '%s\n' "$text"
}

if [ "${1:-}" == --version ]; then
  ask --version
  exit 0
fi

main=$(ask --help)
subcommands=$(awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on && /^  [a-z]/ { print $1 }' <<<"$main")

# Paragraphs are separated by blank lines. The exit codes go last.
exit_status=$(awk -v RS= -v ORS='\n\n' 'tolower($0) ~ /^exit (status|codes):/' <<<"$main")
awk -v RS= -v ORS='\n\n' 'tolower($0) !~ /^exit (status|codes):/' <<<"$main"

for sub in $subcommands; do
  echo "*$name $sub*"
  echo
  # help2man files a paragraph headed "Options:" under OPTIONS: these are the
  # subcommand's own, so the heading names it.
  # The usage line gets a paragraph of its own rather than joining the
  # summary above it.
  ask "$sub" --help | sed 's/^Usage:/\nUsage:/' |
    awk -v RS= -v ORS='\n\n' -v sub_name="$sub" 'NR == FNR { seen[$0] = 1; next }
      !($0 in seen) { sub(/^Options:\n/, "Options of " sub_name ":\n"); print }' <(printf '%s\n' "$main") -
done

if [ -n "$exit_status" ]; then
  echo "*EXIT STATUS*"
  echo
  printf '%s\n' "$exit_status" | sed -E '1s/^[Ee]xit (status|codes): *//; /^$/d'
fi
