#!/usr/bin/env bash
# MOLV.EXE's speed in DOSBox: emulated instructions per output byte for a
# stored file, method-2 text and method-2 binary data from the corpus.
#
# With fixed cycles DOSBox runs N instructions per emulated millisecond and
# keeps emulated time to wall time while the host keeps up, so a run takes
# (DOSBox's own start and end) + (instructions / N). Each case is timed at
# every setting beside the same extractor on an archive holding one empty
# file; the difference, fitted as a line over 1/N, has the instructions of
# the extraction as its slope, and whatever does not scale with N (host file
# writes, timer jitter) goes into the intercept. The settings stay well below
# what the host's normal core manages (about 60,000 here), or the host, not
# the setting, sets the pace.
#
# Usage: bench/dos_speed.sh [BUILD_DIR] [RUNS] [CYCLES...]
#   RUNS (default 3): runs per case and setting, the shortest counted
#   CYCLES (default 10000 20000 30000): the fixed-cycle settings
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
settings=("$@")
[ ${#settings[@]} -gt 0 ] || settings=(10000 20000 30000)
corpus=$(cd ../shared/corpus && pwd)
command -v dosbox >/dev/null || { echo "dosbox is not installed" >&2; exit 1; }

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target korval molv_dos >/dev/null
echo "MOLV.EXE: $(stat -c %s "$build/MOLV.EXE") bytes"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/in"

# case name, korval level, source file (none: an empty file)
cases=("EMPTY -0 -" "STORED -0 TEXT/VERSION7.TXT" "TEXT -9 TEXT/VERSION7.TXT"
       "BINARY -9 BIN/DEJAVU.TTF")
for c in "${cases[@]}"; do
    read -r name level source <<<"$c"
    mkdir -p "$work/in/$name" "$work/c/$name"
    if [ "$source" = - ]; then
        : >"$work/in/$name/DATA"
    else
        cp "$corpus/$source" "$work/in/$name/DATA"
    fi
    "$build/korval" a -q "$level" --dos "$work/c/$name/SFX.EXE" "$work/in/$name/DATA"
done

# One DOSBox session: one extraction, then exit. Prints the wall time.
timeRun() { # name cycles
    local name=$1 cycles=$2 conf="$work/dosbox.conf"
    rm -rf "$work/c/$name/OUT"
    cat >"$conf" <<EOF
[sdl]
output=surface
[cpu]
core=normal
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work/c"
c:
cd \\$name
SFX.EXE OUT -s
exit
EOF
    local start=$EPOCHREALTIME
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$conf" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    cmp -s "$work/c/$name/OUT/DATA" "$work/in/$name/DATA" || {
        echo "$name: the extracted file differs from its source" >&2
        exit 1
    }
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# The shortest of `runs` times for every case and setting, the runs of one
# round taken case after case so that drift of the host touches all alike.
declare -A best
for ((r = 0; r < runs; r++)); do
    for n in "${settings[@]}"; do
        for c in "${cases[@]}"; do
            read -r name _ <<<"$c"
            t=$(timeRun "$name" "$n")
            key="$name,$n"
            if [ -z "${best[$key]:-}" ] || awk -v a="$t" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
                best[$key]=$t
            fi
        done
    done
done

printf '\n%-8s %10s' case bytes
for n in "${settings[@]}"; do printf ' %9s' "t@$n"; done
printf ' %14s %10s %12s\n' instructions per-byte intercept-s
for c in "${cases[@]}"; do
    read -r name _ <<<"$c"
    size=$(stat -c %s "$work/in/$name/DATA")
    points=""
    printf '%-8s %10d' "$name" "$size"
    for n in "${settings[@]}"; do
        printf ' %9.3f' "${best[$name,$n]}"
        # EMPTY against nothing: its slope is the start-up and the end.
        base=0
        [ "$name" = EMPTY ] || base=${best[EMPTY,$n]}
        points+="$n ${best[$name,$n]} $base "
    done
    awk -v size="$size" -v p="$points" 'BEGIN {
        k = split(p, v, " ")
        for (i = 1; i <= k; i += 3) {
            x = 1 / (v[i] * 1000); y = v[i + 1] - v[i + 2]
            n++; sx += x; sy += y; sxx += x * x; sxy += x * y
        }
        slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
        icpt = (sy - slope * sx) / n
        printf " %14.0f %10s %12.3f\n", slope, size ? sprintf("%.2f", slope / size) : "-", icpt
    }'
done
echo
echo "instructions: the extraction less the EMPTY run, fitted over 1/cycles (EMPTY: its own)"
