#!/usr/bin/env bash
# Every file under src/ includes only from its own layer or the layers below
# it, and no file comes back to itself through its includes. The window
# reaches the core only through its upper layers: no database, key or SQL.
set -euo pipefail
cd "$(dirname "$0")/../src"

# Lowest first. src/core is the widget-free library; the rest is the window.
layers=(core/platform core/crypto core/util core/i18n core/model core/database core/providers core/session
  platform ui widgets entry_views pages app)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
# What of the core the window may include.
declare -A window_may
for d in core/providers core/session core/model core/i18n core/util; do window_may[$d]=1; done
# And of the platform layer only the memory and thread plumbing of long work,
# which holds no key, no database and no SQL.
declare -A window_may_file
for f in core/platform/heap_pages.h core/platform/app_thread_calls.h; do window_may_file[$f]=1; done

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
declare -A seen
while IFS=: read -r file line; do
  dir=${file%/*}
  if [ -z "${rank[$dir]+x}" ]; then
    [ -n "${seen[$dir]+x}" ] || echo "$file: folder $dir is not a layer (add it to scripts/check_layers.sh)" >&2
    seen[$dir]=1
    status=1
    continue
  fi
  target=${line#*\"}
  target=${target%%\"*}
  [ -f "$target" ] || continue
  tdir=${target%/*}
  if [ "${rank[$tdir]:-99}" -gt "${rank[$dir]}" ]; then
    echo "$file includes $target: $tdir is above $dir" >&2
    status=1
  fi
  if [[ $dir != core/* && $tdir == core/* && -z ${window_may[$tdir]+x} && -z ${window_may_file[$target]+x} ]]; then
    echo "$file includes $target: the window reaches the core only through core/providers, core/session, core/model, core/i18n and core/util (and the platform's heap and thread plumbing)" >&2
    status=1
  fi
  echo "$file $target" >>"$edges"
done < <(grep -rE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' --include='*.cpp' --include='*.def' . |
  sed 's|^\./||' | sort)

# Nor does it speak SQL itself.
if grep -rnE 'SQLite::|sqlite3_|<sqlite3\.h>|<SQLiteCpp/' platform ui widgets entry_views pages app >&2; then
  echo "the lines above use the database directly; the window goes through core/providers" >&2
  status=1
fi

if ! tsort "$edges" >/dev/null 2>"$edges.loop"; then
  echo "files that come back to themselves through their includes:" >&2
  grep -v 'input contains a loop' "$edges.loop" | sed 's/^tsort: /  /' >&2
  status=1
fi
rm -f "$edges.loop"
[ "$status" -eq 0 ] && echo "layers: every include goes down, the window reaches no database, key or SQL, no include loop"
exit "$status"
