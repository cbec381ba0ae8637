#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/) with clang into build-fuzz/ and runs
# each for the given number of seconds (default 30) on a copy of its seed
# corpus, so that what the fuzzer finds never lands in the repository.
# Fails when a target fails; its reproducer is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
build=build-fuzz
targets=(fuzz_profile_reader fuzz_profile_line fuzz_cp874 fuzz_amount_words fuzz_certificate_json fuzz_certificate_stream)

CC=clang CXX=clang++ cmake -S tests/fuzz -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)"

# LeakSanitizer stays on: a leak in the core is a finding too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$findings"
  cp tests/fuzz/corpus/"$t"/* "$corpus"/
  dict_file="tests/fuzz/$t.dict"
  # Both certificate readers read the same keys.
  [ "$t" = fuzz_certificate_stream ] && dict_file=tests/fuzz/fuzz_certificate_json.dict
  dict=()
  [ -f "$dict_file" ] && dict=(-dict="$dict_file")
  echo "== $t: ${seconds}s"
  if "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/" "${dict[@]}" "$corpus" >"$build/$t.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/$t.log" | tail -2 || true
  else
    failed+=("$t")
    tail -n 40 "$build/$t.log"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]} (reproducers in $build/findings/)" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
