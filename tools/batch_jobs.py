#!/usr/bin/env python3
"""How many renders at once make a batch into a folder quickest.

    tools/batch_jobs.py PLAYER WORKDIR [--sizes 1920x1080,1280x720]
                        [--jobs 1,2,3,4,6] [--seconds 20] [--rounds 4]

Renders the same six real tracks (the Wesnoth music package) with
'render A B ... -o WORKDIR/out/ --jobs N' at each size and job count, the
job counts in a new order each round so that a change in the machine's load
falls on all of them, and prints a Markdown table: the wall time of each
batch (the median, and the best and the worst of the rounds), the frames a
second of the whole batch at the median, and the processor time it took.  The load average is printed
before and after, as the machine is shared.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

MUSIC = "/usr/share/games/wesnoth/1.16/data/core/music"
TRACKS = ["battle.ogg", "breaking_the_chains.ogg", "casualties_of_war.ogg", "frantic.ogg",
          "heroes_rite.ogg", "into_the_shadows.ogg"]


def processor_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_batch(player, work, size, jobs, seconds):
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    inputs = [os.path.join(MUSIC, track) for track in TRACKS]
    command = [player, "render", *inputs, "-o", out + "/", "--size", size, "--duration",
               str(seconds), "--jobs", str(jobs), "--quiet"]
    cpu = processor_seconds()
    start = time.monotonic()
    subprocess.run(command, check=True)
    return time.monotonic() - start, processor_seconds() - cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("player")
    parser.add_argument("work")
    parser.add_argument("--sizes", default="1920x1080,1280x720")
    parser.add_argument("--jobs", default="1,2,3,4,6")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--rounds", type=int, default=4)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    job_counts = [int(n) for n in args.jobs.split(",")]
    print("load average before: %.1f %.1f %.1f" % os.getloadavg(), file=sys.stderr)
    results = {}
    for round_number in range(args.rounds):
        order = job_counts if round_number % 2 == 0 else list(reversed(job_counts))
        for size in args.sizes.split(","):
            for jobs in order:
                wall, cpu = run_batch(args.player, args.work, size, jobs, args.seconds)
                results.setdefault((size, jobs), []).append((wall, cpu))
                print("%s --jobs %d: %.1f s, %.1f s of processor time" % (size, jobs, wall, cpu),
                      file=sys.stderr)
    print("load average after: %.1f %.1f %.1f" % os.getloadavg(), file=sys.stderr)
    frames = len(TRACKS) * args.seconds * 60
    print("| size | --jobs | wall time, median (best-worst) | batch fps | processor time |")
    print("|---|---|---|---|---|")
    for size in args.sizes.split(","):
        for jobs in job_counts:
            runs = results[(size, jobs)]
            walls = sorted(wall for wall, _ in runs)
            median = statistics.median(walls)
            cpu = statistics.mean(c for _, c in runs)
            print("| %s | %d | %.1f s (%.1f-%.1f s) | %.0f | %.0f s |" % (
                size, jobs, median, walls[0], walls[-1], frames / median, cpu))


if __name__ == "__main__":
    main()
