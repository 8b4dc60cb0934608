# Sourced by fuzz.sh: a sanitizer report stops the program with a failure. The asan test preset
# (CMakePresets.json) sets the same three for the sanitized test suite.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Only leaks inside libraries we link but do not build are suppressed (see the file), never ours.
export LSAN_OPTIONS=suppressions=$PWD/tests/hostile/lsan-third-party.supp:print_suppressions=0
