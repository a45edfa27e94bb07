#!/usr/bin/env python3
"""Size, speed and closeness of video encoder settings on the player's frames.

    tools/encoding_study.py PLAYER WORKDIR [--size 1920x1080] [--seconds 10]
                            [--cores 8-11] [--jobs 3] [--only NAME,...]

Renders lossless references (the player's own yuv420p pictures, x264 at
CRF 0) of a few stretches of the demo and of real music, encodes each with
every setting below through the ffmpeg command (the same libx264 that the
player links), and prints a Markdown table: the setting, the encoder's
processor time a frame and its speed pinned to --cores, the bit rate, and
PSNR and SSIM against the reference (mean over all frames, and the worst
frame).  The encoder reads raw frames from a pipe, so its processor time is
its own.  Key frames are two seconds apart, as the player writes them.
"""
import argparse
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import time

DEMO = None
CLIPS = [
    # name, input (None for the demo), start, what it is
    ("demo-beat", DEMO, 12),
    ("demo-finale", DEMO, 100),
    ("hedgewars-rock", "/usr/share/games/hedgewars/Data/Music/Rock.ogg", 30),
    ("wesnoth-north", "/usr/share/games/wesnoth/1.16/data/core/music/legends_of_the_north.ogg", 60),
]

TODAY = "cabac=1:8x8dct=1:deblock=1:bframes=2"
# name, preset, tune, x264-params, crf
SETTINGS = [
    ("ultrafast+ crf21 (before)", "ultrafast", None, TODAY, 21),
    ("ultrafast+ crf24", "ultrafast", None, TODAY, 24),
    ("ultrafast+ crf27", "ultrafast", None, TODAY, 27),
    ("superfast crf21", "superfast", None, None, 21),
    ("superfast crf24", "superfast", None, None, 24),
    ("veryfast crf15", "veryfast", None, None, 15),
    ("veryfast crf17", "veryfast", None, None, 17),
    ("veryfast crf19", "veryfast", None, None, 19),
    ("veryfast crf21", "veryfast", None, None, 21),
    ("veryfast crf23", "veryfast", None, None, 23),
    ("veryfast crf25", "veryfast", None, None, 25),
    ("veryfast crf27", "veryfast", None, None, 27),
    ("veryfast aq0 crf17", "veryfast", None, "aq-mode=0", 17),
    ("veryfast aq0 crf19", "veryfast", None, "aq-mode=0", 19),
    ("veryfast aq0 crf23", "veryfast", None, "aq-mode=0", 23),
    ("veryfast aq0 keyint600 crf17", "veryfast", None, "aq-mode=0:keyint=600", 17),
    ("veryfast aq0 deblock-1 crf17", "veryfast", None, "aq-mode=0:deblock=-1,-1", 17),
    ("veryfast aq3 crf23", "veryfast", None, "aq-mode=3", 23),
    ("veryfast nopsy crf23", "veryfast", None, "psy=0", 23),
    ("veryfast b5 crf23", "veryfast", None, "bframes=5:b-adapt=1", 23),
    ("veryfast animation crf23", "veryfast", "animation", None, 23),
    ("faster crf17", "faster", None, None, 17),
    ("faster crf19", "faster", None, None, 19),
    ("faster crf23", "faster", None, None, 23),
    ("faster crf25", "faster", None, None, 25),
    ("fast crf25", "fast", None, None, 25),
]

# Other encoders at the player's settings for them: name, encoder, options, crf.
OTHER_SETTINGS = [
    ("libx265 superfast crf22", "libx265", ["-preset", "superfast", "-x265-params", "log-level=error"], 22),
    ("libx265 superfast crf18", "libx265", ["-preset", "superfast", "-x265-params", "log-level=error"], 18),
    ("libvpx-vp9 realtime cpu8 crf28", "libvpx-vp9",
     ["-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-tile-columns", "2", "-b:v", "0"], 28),
    ("libsvtav1 preset11 crf30", "libsvtav1", ["-preset", "11"], 30),
    ("libsvtav1 preset11 crf24", "libsvtav1", ["-preset", "11"], 24),
]


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, **kwargs)


def reference(player, workdir, clip, size, seconds):
    name, source, start = clip
    path = os.path.join(workdir, f"ref-{name}-{size}.mkv")
    if os.path.exists(path):
        return path
    source_args = ["--demo"] if source is None else [source]
    run([player, "render", *source_args, "--start", str(start), "--duration", str(seconds),
         "--size", size, "--crf", "0", "--quiet", "--force", "-o", path + ".mp4"])
    # The video alone, in a container the encoders' outputs share.
    run(["ffmpeg", "-v", "error", "-y", "-i", path + ".mp4", "-an", "-c", "copy", path])
    os.remove(path + ".mp4")
    return path


def encode(ref, out, setting, cores, size):
    width, height = size.split("x")
    decoder = subprocess.Popen(["ffmpeg", "-v", "error", "-i", ref, "-f", "rawvideo", "-"],
                               stdout=subprocess.PIPE)
    argv = ["taskset", "-c", cores, "ffmpeg", "-v", "error", "-y", "-f", "rawvideo",
            "-pix_fmt", "yuv420p", "-s", f"{width}x{height}", "-r", "60", "-i", "-",
            "-g", "120", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709"]
    if len(setting) == 4:
        name, encoder, options, crf = setting
        argv += ["-c:v", encoder, *options, "-crf", str(crf)]
    else:
        name, preset, tune, params, crf = setting
        argv += ["-c:v", "libx264", "-preset", preset, "-crf", str(crf)]
        if tune:
            argv += ["-tune", tune]
        if params:
            argv += ["-x264-params", params]
    argv.append(out)
    began = time.monotonic()
    # SVT-AV1 prints its settings unless its environment says otherwise.
    encoder = subprocess.Popen(argv, stdin=decoder.stdout, env=dict(os.environ, SVT_LOG="1"))
    decoder.stdout.close()
    _, status, usage = os.wait4(encoder.pid, 0)
    wall = time.monotonic() - began
    encoder.returncode = status
    decoder.wait()
    if status != 0 or decoder.returncode != 0:
        raise RuntimeError(f"encoding {ref} with {name} failed")
    return usage.ru_utime + usage.ru_stime, wall


def closeness(ref, out, workdir, tag):
    psnr_log = os.path.join(workdir, f"{tag}.psnr")
    ssim_log = os.path.join(workdir, f"{tag}.ssim")
    graph = (f"[0:v]split[a0][a1];[1:v]split[b0][b1];[a0][b0]psnr=stats_file={psnr_log};"
             f"[a1][b1]ssim=stats_file={ssim_log}")
    run(["ffmpeg", "-v", "error", "-i", out, "-i", ref, "-filter_complex", graph, "-f", "null",
         "-"])
    mses, ssims = [], []
    with open(psnr_log) as f:
        for line in f:
            mses.append(float(re.search(r"mse_avg:([0-9.]+)", line).group(1)))
    with open(ssim_log) as f:
        for line in f:
            ssims.append(float(re.search(r"All:([0-9.]+)", line).group(1)))
    os.remove(psnr_log)
    os.remove(ssim_log)
    return mses, ssims


def psnr(mse):
    return 99.0 if mse <= 0 else 10 * math.log10(255 * 255 / mse)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("player")
    parser.add_argument("workdir")
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--cores", default="8-11")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    settings = SETTINGS + OTHER_SETTINGS
    if args.only:
        chosen = args.only.split(",")
        settings = [s for s in settings if any(c in s[0] for c in chosen)]

    refs = [reference(args.player, args.workdir, clip, args.size, args.seconds) for clip in CLIPS]
    print(f"load average before: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; "
          f"encoders pinned to cores {args.cores}", file=sys.stderr)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for setting in settings:
            cpu = wall = size_bytes = 0.0
            pending = []
            for clip, ref in zip(CLIPS, refs):
                tag = re.sub(r"[^a-z0-9]+", "-", f"{setting[0]}-{clip[0]}".lower())
                out = os.path.join(args.workdir, tag + ".mkv")
                c, w = encode(ref, out, setting, args.cores, args.size)
                cpu += c
                wall += w
                size_bytes += os.path.getsize(out)
                pending.append(pool.submit(closeness, ref, out, args.workdir, tag))
            mses, ssims = [], []
            for job in pending:
                m, s = job.result()
                mses += m
                ssims += s
            frames = len(mses)
            row = {
                "name": setting[0],
                "cpu_ms": 1000 * cpu / frames,
                "fps": frames / wall,
                "mbps": size_bytes * 8 / (frames / 60) / 1e6,
                "psnr": psnr(sum(mses) / frames),
                "worst_psnr": psnr(max(mses)),
                "ssim": sum(ssims) / frames,
                "worst_ssim": min(ssims),
            }
            rows.append(row)
            print(f"{row['name']}: {row['mbps']:.2f} Mb/s, PSNR {row['psnr']:.2f}", file=sys.stderr)
    print(f"load average after: {os.getloadavg()[0]:.1f}", file=sys.stderr)
    base = rows[0]["mbps"]
    print(f"| setting | CPU ms/frame | fps on {args.cores} | Mb/s | size | PSNR dB | worst PSNR | "
          "SSIM | worst SSIM |")
    print("|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        print(f"| {r['name']} | {r['cpu_ms']:.2f} | {r['fps']:.0f} | {r['mbps']:.2f} | "
              f"{100 * r['mbps'] / base:.0f} % | {r['psnr']:.2f} | {r['worst_psnr']:.2f} | "
              f"{r['ssim']:.5f} | {r['worst_ssim']:.5f} |")


if __name__ == "__main__":
    main()
