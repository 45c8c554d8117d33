#!/usr/bin/env bash
# usage: check_hardening.sh BINARY...
# Fails unless each binary was built hardened: a position-independent
# executable, relocations read-only and bound at start (GNU_RELRO with
# BIND_NOW), main guarded by the stack protector, fortified libc calls in
# use, and on x86-64 control-flow protection (main starts with endbr64).
set -euo pipefail
[ $# -gt 0 ] || {
  echo "usage: $0 BINARY..." >&2
  exit 2
}
failed=0
for bin in "$@"; do
  problems=()
  header=$(readelf --file-header --wide "$bin")
  segments=$(readelf --program-headers --wide "$bin")
  dynamic=$(readelf --dynamic --wide "$bin")
  symbols=$(readelf --dyn-syms --wide "$bin")
  grep -Eq '^ *Type: +DYN' <<<"$header" || problems+=("not position-independent (ELF type is not DYN)")
  grep -Eq '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || problems+=("no PIE in FLAGS_1 (linked without -pie)")
  grep -Eq '^ *GNU_RELRO\b' <<<"$segments" || problems+=("no GNU_RELRO segment (linked without -z relro)")
  grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b|\(BIND_NOW\)' <<<"$dynamic" ||
    problems+=("relocations bound lazily (linked without -z now)")
  # The program's own main, not a library linked in, must be guarded and
  # (on x86-64) start at an indirect-branch target.
  main_code=$(objdump --disassemble=main "$bin" | sed -n '/<main>:/,$p')
  grep -q '__stack_chk_fail' <<<"$main_code" ||
    problems+=("main has no stack protector (built without -fstack-protector-strong)")
  grep -Eq '\b__[a-z0-9_]+_chk\b' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" ||
    problems+=("no fortified call (no __*_chk symbol: built without -D_FORTIFY_SOURCE or optimisation)")
  if grep -Eq 'Machine: +Advanced Micro Devices X86-64' <<<"$header" &&
    ! sed -n 2p <<<"$main_code" | grep -q endbr64; then
    problems+=("main does not start with endbr64 (built without -fcf-protection)")
  fi
  if [ ${#problems[@]} -gt 0 ]; then
    failed=1
    for p in "${problems[@]}"; do
      echo "$bin: $p" >&2
    done
  else
    echo "$bin: hardened (PIE, RELRO with BIND_NOW, stack protector, fortified calls, control-flow protection)"
  fi
done
exit $failed
