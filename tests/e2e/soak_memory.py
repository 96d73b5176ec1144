#!/usr/bin/env python3
"""Judges the memory of a whole show from its samples and prints the figures.

    soak_memory.py SAMPLES SETTLING

SAMPLES: one "uptime_ms kB" line a second, the program's anonymous and shared memory, resident or swapped.
SETTLING: one "start_ms end_ms" line for each span in which the driver compiled a program on its first use
(its cost is the driver's start-up, paid scene by scene). Start-up ends with the first span, the one of the
show's first frame. After it the memory may grow by at most 1 MB outside the spans; a leak, however slow, adds
up there.
"""
import sys

LIMIT_KB = 1024


def main(samples_path, settling_path):
    samples = [tuple(int(v) for v in line.split()) for line in open(samples_path) if len(line.split()) == 2]
    spans = [tuple(int(v) for v in line.split()) for line in open(settling_path) if len(line.split()) == 2]
    if not spans or len(samples) < 10:
        print("soak: too few samples (%d) or no first frame" % len(samples))
        return 1
    start_up_end = spans[0][1]
    after = [s for s in samples if s[0] >= start_up_end]
    if len(after) < 2:
        print("soak: no samples after start-up")
        return 1
    steady = 0
    at_first_draws = 0
    for (t0, kb0), (t1, kb1) in zip(after, after[1:]):
        if any(start <= t1 and t0 <= end for start, end in spans[1:]):
            at_first_draws += kb1 - kb0
        else:
            steady += kb1 - kb0
    base = after[0][1]
    print("soak: %d samples over %.0f s; memory after start-up %.1f MB, peak %.1f MB, at the end %.1f MB"
          % (len(samples), (samples[-1][0] - samples[0][0]) / 1000.0, base / 1024.0,
             max(kb for _, kb in samples) / 1024.0, samples[-1][1] / 1024.0))
    print("soak: growth after start-up %d kB: %d kB outside first draws (limit %d kB), %d kB in the %d spans "
          "of a program's first draw" % (after[-1][1] - base, steady, LIMIT_KB, at_first_draws, len(spans) - 1))
    return 0 if steady <= LIMIT_KB else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
