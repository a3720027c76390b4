#!/usr/bin/env python3
# ZDT1 as an external evaluator, with the same operations as the built-in
# row, so its answers are the built-in's to the last bit. A batch comes as
# rows and an empty line, and is answered the same way. An optional first
# argument makes it misbehave: crash N (exit 3 on the second batch when
# it has N rows, so one worker of several can be picked by its share), short (one
# row too few), malformed (a word for a number), stall (never answer), or
# delay SECONDS (sleep that long per row), linger (stay a minute after the
# end of its input).
import math
import sys
import time

mode = sys.argv[1] if len(sys.argv) > 1 else ""
batch = 0
rows = []
for line in sys.stdin:
    line = line.strip()
    if line:
        rows.append([float(v) for v in line.split()])
        continue
    batch += 1
    if mode == "crash" and batch == 2 and len(rows) == int(sys.argv[2]):
        sys.exit(3)
    if mode == "stall":
        time.sleep(60)
    out = []
    for x in rows:
        if mode == "delay":
            time.sleep(float(sys.argv[2]))
        s = 0.0
        for v in x[1:]:
            s += v
        g = 1.0 + 9.0 * s / (len(x) - 1.0)
        out.append("%r %r\n" % (x[0], g * (1.0 - math.sqrt(x[0] / g))))
    if mode == "short":
        out = out[:-1]
    if mode == "malformed":
        out[0] = "0.5 half\n"
    sys.stdout.write("".join(out) + "\n")
    sys.stdout.flush()
    rows = []
if mode == "linger":
    time.sleep(60)
