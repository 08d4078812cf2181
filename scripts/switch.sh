# Sourced by the build scripts (test.sh, sanitize.sh, tsan.sh), not run.
# switch <value>: an environment switch as CMake's option, ON unless the
# value is unset, empty, 0, OFF or false.
switch() {
  case "${1:-}" in
    "" | 0 | OFF | off | false) echo OFF ;;
    *) echo ON ;;
  esac
}
