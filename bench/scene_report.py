#!/usr/bin/env python3
"""Tables of the whole-frame scene benchmarks.

Run the benchmarks with JSON output, preferably pinned to one core and
repeated (the fastest repetition is taken, which is the one least disturbed
by the rest of the machine):

    taskset -c 2 build/bench/orvalune_bench --benchmark_filter='^Scene/' \\
        --benchmark_repetitions=3 --benchmark_out=scenes.json --benchmark_out_format=json
    bench/scene_report.py scenes.json [before.json]

Prints, per frame size, every scene's fast time, its ratio to the machine's
floor, nanoseconds per pixel operation, the reference time and the speed-up
of the fast primitives, then the goals.  With a second file, the fast times
of that earlier run are shown next to them.
"""
import collections
import json
import sys


def load(path):
    runs = collections.defaultdict(list)
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        runs[b.get("run_name", b["name"]).replace("/manual_time", "")].append(b)
    # The fastest repetition, with its own counters.
    return {name: min(reps, key=lambda b: b["real_time"]) for name, reps in runs.items()}


def scenes(results):
    """{(size, scene, tunnel): {implementation: result}}"""
    table = collections.defaultdict(dict)
    for name, b in results.items():
        parts = name.split("/")
        if parts[0] != "Scene" or len(parts) != 5:
            continue
        _, scene, tunnel, size, impl = parts
        table[(size, scene, tunnel)][impl] = b
    return table


def pixels(size):
    w, h = size.split("x")
    return int(w) * int(h)


def main():
    now = scenes(load(sys.argv[1]))
    before = scenes(load(sys.argv[2])) if len(sys.argv) > 2 else {}
    sizes = sorted({k[0] for k in now}, key=pixels)
    for size in sizes:
        print(f"\n### {size}\n")
        head = "| scene | tube | fast ms | x floor | ns/op | reference ms | ref/fast |"
        rule = "|---|---|---:|---:|---:|---:|---:|"
        if before:
            head += " before ms |"
            rule += "---:|"
        print(head)
        print(rule)
        keys = sorted((k for k in now if k[0] == size and "Fast" in now[k]),
                      key=lambda k: -now[k]["Fast"]["real_time"])
        for k in keys:
            fast = now[k]["Fast"]
            ref = now[k].get("Reference")
            row = (f"| {k[1]} | {k[2]} | {fast['real_time']:.3f} | {fast['x_floor']:.2f} | "
                   f"{fast['ns_per_op']:.3f} | "
                   + (f"{ref['real_time']:.3f} | {ref['real_time'] / fast['real_time']:.1f} |"
                      if ref else " | |"))
            if before:
                old = before.get(k, {}).get("Fast")
                row += f" {old['real_time']:.3f} |" if old else " |"
            print(row)

    for size in sizes:
        parted = [k for k in now if k[0] == size and
                  all(i in now[k] for i in ("Fast", "NoDrawing", "LinesOnly", "SpritesOnly"))]
        if not parted:
            continue
        print(f"\n### Where the time goes at {size}\n")
        print("| scene | tube | fast ms | own work ms | wires ms | sprites ms |")
        print("|---|---|---:|---:|---:|---:|")
        for k in sorted(parted, key=lambda k: -now[k]["Fast"]["real_time"]):
            t = {i: now[k][i]["real_time"] for i in now[k]}
            print(f"| {k[1]} | {k[2]} | {t['Fast']:.3f} | {t['NoDrawing']:.3f} | "
                  f"{t['LinesOnly'] - t['NoDrawing']:.3f} | {t['SpritesOnly'] - t['NoDrawing']:.3f} |")

    print("\n### Goals\n")
    hd = [k for k in now if k[0] == "1920x1080" and "Fast" in now[k]]
    if hd:
        heaviest = max(hd, key=lambda k: now[k]["Fast"]["real_time"])
        b = now[heaviest]["Fast"]
        print(f"- heaviest scene at 1920x1080: {heaviest[1]} ({heaviest[2]}), "
              f"{b['real_time']:.2f} ms, {b['x_floor']:.2f} x its floor of {b['floor_ms']:.2f} ms "
              f"(goal: within 2 x)")
    uhd = [k for k in now if k[0] == "3840x2160" and "Fast" in now[k]]
    if uhd:
        over = [k for k in uhd if now[k]["Fast"]["real_time"] >= 8.3]
        worst = max(uhd, key=lambda k: now[k]["Fast"]["real_time"])
        print(f"- 3840x2160: {len(uhd) - len(over)} of {len(uhd)} scenes under 8.3 ms; slowest "
              f"{worst[1]} ({worst[2]}) at {now[worst]['Fast']['real_time']:.2f} ms")
    for label, test in (("sprite-heavy", lambda b: b["sprite_px"] > 2 * b["samples"]),
                        ("line-heavy", lambda b: b["sprite_px"] == 0)):
        for size in sizes:
            ratios = [now[k]["Reference"]["real_time"] / now[k]["Fast"]["real_time"]
                      for k in now if k[0] == size and "Fast" in now[k] and "Reference" in now[k]
                      and test(now[k]["Fast"])]
            if ratios:
                print(f"- {label} scenes at {size}: reference / fast from {min(ratios):.1f} to "
                      f"{max(ratios):.1f} over {len(ratios)} scenes (goal: at least 3)")


if __name__ == "__main__":
    main()
