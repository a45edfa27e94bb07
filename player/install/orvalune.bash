# bash completion for orvalune: the commands, each command's options and
# whether they take a file name, all read from the command's own --help so
# that they never fall behind the program.
_orvalune() {
  local cur prev help value
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W "render snapshot play live --help --version" -- "$cur"))
    return
  fi
  help=$("${COMP_WORDS[0]}" "${COMP_WORDS[1]}" --help 2>/dev/null)
  if [[ $prev == -* ]]; then
    # The option's value as the help names it ("--size WxH", "-o, --output FILE").
    value=$(grep -oE -- "(^|[ ,])$prev [A-Za-z|.]+" <<<"$help" | head -n 1 | awk '{print $NF}')
    if [[ -n $value && $value != *FILE* ]]; then
      [[ $value == *"|"* ]] && COMPREPLY=($(compgen -W "${value//|/ }" -- "$cur"))
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _orvalune orvalune
