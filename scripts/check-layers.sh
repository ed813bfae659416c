#!/usr/bin/env bash
# Fails when a library under src/ includes a header of a layer above its own. The layers,
# lowest first, are those of the README's layout table; folders on one line share a layer and
# may include each other. A subsystem's window library src/<subsystem>/windows/ sits above ui.
# Folders named here that do not exist yet are fine; a folder under src/ that is missing
# from the table fails, so that a new library is placed in it.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(
  "platform"
  "storage"
  "calendar"
  "scheduler addressbook notebook report accounts mail"
  "sync options"
  "ui"
  "*/windows"
  "app"
)

declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done
windows_rank=${rank["*/windows"]}

# The layer of a path below src/ ("scheduler/Task.h", "scheduler/windows/TaskFrm.h").
layer_of() {
  local path=$1 top=${1%%/*}
  local rest=${path#*/}
  if [[ $rest == windows/* ]]; then
    echo "$windows_rank"
  elif [[ -n ${rank[$top]+x} ]]; then
    echo "${rank[$top]}"
  fi
}

status=0
for dir in src/*/; do
  folder=$(basename "$dir")
  if [[ -z ${rank[$folder]+x} ]]; then
    echo "check-layers: src/$folder is not in the layer table (scripts/check-layers.sh, README.md)" >&2
    status=1
  fi
done

while IFS= read -r -d '' file; do
  own=$(layer_of "${file#src/}")
  [[ -z $own ]] && continue
  while IFS=: read -r line header; do
    target=$(layer_of "$header")
    [[ -z $target ]] && continue
    if ((target > own)); then
      echo "$file:$line: includes \"$header\" from a higher layer" >&2
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/[^"]+"' "$file" |
    sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1:\2/')
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

if ((status == 0)); then echo "check-layers: every include points at its own layer or below"; fi
exit $status
