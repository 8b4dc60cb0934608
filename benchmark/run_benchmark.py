#!/usr/bin/env python3
"""Measures our four conversions against the codecs beneath them (our image decoders and
encoders and WAV reader and writer, libFLAC, libvorbisfile and SFML's Ogg writer) and against ImageMagick, libvips,
ffmpeg and sox, and the image conversions against SFML's image loader and writer they used before,
then writes results/benchmark.md, results/ratios.png and results/results.json.

Every measurement is one process: its wall and CPU time come from wait4(), its peak memory
from /usr/bin/time, and for ok-bench also the time of the job alone, which Google Benchmark
reports. Each job runs its
commands round after round, interleaved, and every figure is the median over the rounds.
Run it through scripts/benchmark.sh, which installs the tools and builds ok-bench first.
"""

import argparse
import collections
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import struct
import threading
import time
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
MIB = 1 << 20
IMAGE_SIZES = (4096, 8192)
IMAGE_FORMATS = ("png", "jpg", "bmp", "webp", "tif")
# What SFML's image loader and writer handled: the formats added since have no SFML column.
SFML_FORMATS = ("png", "jpg", "bmp")
SOUND_FORMATS = ("wav", "flac", "ogg")
# Read only: we write no MP3, and Opus is written by the same libopus encoder as the peers'.
SOUND_READ_FORMATS = SOUND_FORMATS + ("mp3", "opus")
RATE, CHANNELS = 44100, 2
# The recordings' lengths: one minute, and ten, where decoding in segments has room to pay.
RECORDING_SECONDS = (60, 600)
BATCH_RUNS = 3
# The window's batch, the listing and the watch: rounds of each, alternating where two are compared.
SCALE_ROUNDS = 5
LISTING_FILES = 100_000
WATCH_SAVES = 50
TOUCHED_FILES = 1000
TOUCHED_ROUNDS = 3
IDLE_SECONDS = 10
# Memory our conversion may add to what its codec alone needs: stream buffers, paths, our blocks.
SLACK_MIB = 8
# A bounded block, whatever the recording's length: the limit for the audio conversions'
# memory above what the idle process holds.
AUDIO_BOUND_MIB = 16
# Debian's ImageMagick policy caps its pixel cache at 256 MiB, so an 8192 x 8192 image goes
# through a disk cache; the benchmark's own policy.xml lifts that cap for a fair comparison.
MAGICK_ENV = dict(os.environ, MAGICK_CONFIGURE_PATH=str(HERE))
CONVERT = "/usr/bin/convert"  # the real one, whatever stands before it on PATH
SFML_QUALITY = {"jpg": "90", "ogg": "4"}  # what SFML's writers use: JPEG quality 90, Vorbis 0.4


def measure(cmd, env=None):
    """Runs cmd once: wall seconds, peak RSS in MiB, CPU seconds, standard output.

    The peak comes from /usr/bin/time: a child's own maximum RSS starts at its parent's size,
    and this Python process is bigger than the smallest jobs."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.NamedTemporaryFile(mode="r") as peak:
        start = time.perf_counter()
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak.name] + cmd, stdout=out, stderr=err, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            err.seek(0)
            sys.exit(f"failed ({proc.returncode}): {' '.join(cmd)}\n{err.read().decode(errors='replace')}")
        out.seek(0)
        peak_kib = int(peak.read().split()[-1])
        return wall, peak_kib / 1024, usage.ru_utime + usage.ru_stime, out.read().decode()


def job_seconds(gbench_json):
    """Wall and CPU seconds of the job alone, from ok-bench's Google Benchmark report."""
    run = json.loads(gbench_json)["benchmarks"][0]
    if run.get("error_occurred"):
        sys.exit(f"ok-bench: {run.get('error_message')}")
    assert run["time_unit"] == "ms"
    return run["real_time"] / 1000, run["cpu_time"] / 1000


def sh(*cmd, env=None):
    subprocess.run([str(c) for c in cmd], check=True, env=env, stdout=subprocess.DEVNULL)


def strip_header(data_file, raw_file):
    """The peers take headerless raw data: the data file without its 8 header bytes."""
    with open(data_file, "rb") as src, open(raw_file, "wb") as dst:
        src.seek(8)
        shutil.copyfileobj(src, dst, 4 * MIB)


def make_inputs(build, inputs, images=True, tiles_too=True):
    """Generates every input once (the images only when asked for); later runs reuse them."""
    inputs.mkdir(parents=True, exist_ok=True)
    cli = build / "orvantis-kelmrane-convert"
    for size in IMAGE_SIZES if images else ():
        base = inputs / f"image-{size}"
        if Path(f"{base}.rgba").exists():
            continue
        print(f"generating {size}x{size} images", flush=True)
        sh(build / "ok-bench-image", size, f"{base}.ppm")
        # Adaptive row filters, as photo tools write PNGs; libvips' default writes none.
        sh("vips", "copy", f"{base}.ppm", f"{base}.png[filter=all]")
        sh("vips", "copy", f"{base}.ppm", f"{base}.jpg[Q=90]")
        sh("ffmpeg", "-v", "error", "-y", "-i", f"{base}.ppm", "-pix_fmt", "bgr24", f"{base}.bmp")
        sh(cli, "encrypt", "image", f"{base}.png", f"{base}.dat")
        strip_header(f"{base}.dat", f"{base}.rgba")
        os.remove(f"{base}.ppm")
    for size in IMAGE_SIZES if images else ():
        # Made from the PNG, so that inputs made before WebP was measured serve on. Lossy, as web
        # pipelines deliver WebP; the writers are all asked for lossless.
        base = inputs / f"image-{size}"
        if not Path(f"{base}.webp").exists():
            sh("vips", "copy", f"{base}.png", f"{base}.webp[Q=90]")
        # As image editors save TIFF: RGB, Deflate with the horizontal predictor.
        if not Path(f"{base}.tif").exists():
            sh("vips", "copy", f"{base}.png", f"{base}.tif[compression=deflate,predictor=horizontal]")
        # The data file's pixels for cwebp, which reads no raw RGBA: a PAM is them behind a short header.
        if not Path(f"{base}.pam").exists():
            with open(f"{base}.pam", "wb") as pam, open(f"{base}.rgba", "rb") as rgba:
                pam.write(f"P7\nWIDTH {size}\nHEIGHT {size}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
                shutil.copyfileobj(rgba, pam)
    for length in RECORDING_SECONDS:
        base = inputs / recording_name(length)
        if Path(f"{base}.s16").exists():
            continue
        print(f"generating a {length // 60}-minute recording", flush=True)
        sh("sox", "-n", "-r", RATE, "-c", CHANNELS, "-b", 16, f"{base}.wav",
           "synth", length, "pinknoise", "vol", "0.3",
           "synth", length, "sine", "mix", "220-880", "synth", length, "sine", "mix", "330:2000",
           "tremolo", "0.5", "40")
        sh("sox", f"{base}.wav", f"{base}.flac")
        sh("sox", f"{base}.wav", "-C", "4", f"{base}.ogg")
        sh(cli, "encrypt", "audio", f"{base}.wav", f"{base}.dat")
        strip_header(f"{base}.dat", f"{base}.s16")
    for length in RECORDING_SECONDS:
        # Apart, so that recordings made before MP3 was measured serve on. LAME's VBR quality 2, as
        # music libraries rip, with the header that tells the gapless trim.
        base = inputs / recording_name(length)
        if not Path(f"{base}.mp3").exists():
            sh("ffmpeg", "-v", "error", "-y", "-i", f"{base}.wav", "-c:a", "libmp3lame", "-q:a", "2", f"{base}.mp3")
        # opusenc's defaults, as a user would make one.
        if not Path(f"{base}.opus").exists():
            sh("opusenc", "--quiet", f"{base}.wav", f"{base}.opus")
    if tiles_too:
        make_tiles(build, inputs)


def make_tiles(build, inputs):
    """The batch's 200 PNGs of 512², and the inputs of the window's batch, the listing and the watch."""
    make_scale_inputs(build, inputs)
    tiles = inputs / "tiles"
    if not tiles.exists():
        print("generating 200 images of 512x512", flush=True)
        staging = inputs / "tiles.part"
        shutil.rmtree(staging, ignore_errors=True)
        staging.mkdir()
        sh(build / "ok-bench-image", 8192, staging / "whole.ppm")
        sh(CONVERT, staging / "whole.ppm", "-crop", "512x512", "+repage", staging / "tile-%03d.png", env=MAGICK_ENV)
        (staging / "whole.ppm").unlink()
        for extra in sorted(staging.glob("tile-*.png"))[200:]:
            extra.unlink()
        staging.rename(tiles)


def small_png(side, shade):
    """A real PNG of side x side grey pixels, for the folders of many small files."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes([shade]) * side for _ in range(side))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def make_scale_inputs(build, inputs):
    """A folder of 100 000 small PNGs in 100 subfolders, and two 1024² PNGs a save alternates."""
    many = inputs / "many-small"
    if not many.exists():
        print(f"generating {LISTING_FILES} small files", flush=True)
        staging = inputs / "many-small.part"
        shutil.rmtree(staging, ignore_errors=True)
        for folder in range(LISTING_FILES // 1000):
            sub = staging / f"d{folder:03}"
            sub.mkdir(parents=True)
            for i in range(1000):
                (sub / f"f{i:03}.png").write_bytes(small_png(8, i % 256))
        staging.rename(many)
    save = inputs / "save-1024-a.png"
    if not save.exists():
        sh(build / "ok-bench-image", 1024, inputs / "save-1024.ppm")
        sh("vips", "copy", inputs / "save-1024.ppm", inputs / "save-1024-b.png")
        sh("vips", "flip", inputs / "save-1024.ppm", inputs / "save-1024-a.png", "vertical")
        (inputs / "save-1024.ppm").unlink()


# Each peer's options for a lossless WebP and for a Deflate TIFF, as our writers make them.
WRITER_OPTIONS = {
    "webp": {"ImageMagick": ["-define", "webp:lossless=true"], "libvips": "[lossless]",
             "ffmpeg": ["-c:v", "libwebp", "-lossless", "1"]},
    "tif": {"ImageMagick": ["-compress", "zip"], "libvips": "[compression=deflate,predictor=horizontal]",
            "ffmpeg": ["-compression_algo", "deflate"]},
}


def image_peers(direction, size, fmt, src, out, bench=None, data=None):
    """The peers' commands for one image job, by name."""
    dims = f"{size}x{size}"
    quality = SFML_QUALITY.get(fmt)
    options = WRITER_OPTIONS.get(fmt, {"ImageMagick": [], "libvips": "", "ffmpeg": []})
    if direction == "image-to-data":
        peers = {
            "ImageMagick": [CONVERT, src, "-depth", "8", f"RGBA:{out}"],
            "libvips": ["vips", "bandjoin_const", src, f"{out}.raw", "255"],
            "ffmpeg": ["ffmpeg", "-v", "error", "-y", "-i", src, "-f", "rawvideo", "-pix_fmt", "rgba", out],
        }
    else:
        peers = {
            "ImageMagick": [CONVERT, "-size", dims, "-depth", "8", f"RGBA:{src}"]
            + (["-quality", quality] if quality else []) + options["ImageMagick"] + [out],
            "libvips": ["vips", "rawload", src, f"{out}[Q={quality}]" if quality else out + options["libvips"],
                        str(size), str(size), "4"],
            "ffmpeg": ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", dims, "-i", src]
            + (["-q:v", "2"] if quality else []) + options["ffmpeg"] + [out],
        }
    # What the conversions used before our codecs; not a tool a user would pick, so never the fastest peer.
    if fmt in SFML_FORMATS:
        peers["SFML"] = bench + (["sfml-image-load", src] if direction == "image-to-data" else ["sfml-image-save", data, out])
    if fmt == "bmp":
        del peers["libvips"]  # it has no BMP codec of its own: it would hand the file to ImageMagick
    if fmt == "webp" and direction == "data-to-image":
        # libwebp's own tool at its lossless default, the size our default is held against.
        peers["cwebp"] = ["cwebp", "-quiet", "-lossless", src.replace(".rgba", ".pam"), "-o", out]
    return peers


def sound_peers(direction, fmt, src, out):
    raw = ["-t", "raw", "-r", str(RATE), "-c", str(CHANNELS), "-e", "signed", "-b", "16"]
    if direction == "audio-to-data":
        peers = {
            "sox": ["sox", src, "-t", "raw", "-e", "signed", "-b", "16", out],
            "ffmpeg": ["ffmpeg", "-v", "error", "-y", "-i", src, "-f", "s16le", "-c:a", "pcm_s16le", out],
        }
        if fmt == "opus":
            del peers["sox"]  # Debian's sox reads no Opus
            peers["opusdec"] = ["opusdec", "--quiet", "--rate", "48000", src, out]
        return peers
    vorbis = fmt == "ogg"
    peers = {
        "sox": ["sox"] + raw + [src] + (["-C", SFML_QUALITY["ogg"]] if vorbis else []) + [out],
        "ffmpeg": ["ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", str(RATE), "-ac", str(CHANNELS), "-i", src]
        + (["-c:a", "libvorbis", "-q:a", SFML_QUALITY["ogg"]] if vorbis else []) + [out],
    }
    if fmt == "flac":
        # libFLAC's own tool at its default level, without the padding block it adds.
        peers["flac"] = ["flac", "-s", "-f", "-5", "--no-padding", "--force-raw-format", "--endian=little",
                         "--sign=signed", f"--channels={CHANNELS}", "--bps=16", f"--sample-rate={RATE}", src, "-o", out]
    return peers


def recording_name(length):
    return f"recording-{length}s"


def define_jobs(build, inputs, scratch, only=""):
    """Each job: our conversion, the codec and the file I/O beneath it, and its peers; only the
    jobs whose label contains only."""
    bench = [str(build / "ok-bench"), "--benchmark_format=json"]
    jobs = []

    def add(direction, label, src, out, codec, io, peers, data_file):
        if only not in label:
            return
        jobs.append({
            "direction": direction, "label": label, "out": out, "encoded": not out.endswith(".dat"),
            "payload_mib": (os.path.getsize(data_file) - 8) / MIB,
            "ours": bench + [direction, src, out], "codec": bench + codec, "io": bench + io, "peers": peers,
        })

    data_out = str(scratch / "out.dat")
    for size in IMAGE_SIZES if any(only in label for label in image_labels()) else ():
        base = inputs / f"image-{size}"
        data = f"{base}.dat"
        for fmt in IMAGE_FORMATS:
            src = f"{base}.{fmt}"
            add("image-to-data", f"Image to Data {size}² {fmt.upper()}", src, data_out,
                ["image-load", src], ["write-bytes", str(os.path.getsize(data)), data_out],
                image_peers("image-to-data", size, fmt, src, data_out, bench), data)
            # --flip-y against the same floor: its rows go to their place from the end of the file.
            # No peer flips while it converts to raw RGBA.
            add("image-to-data-flipped", f"Image to Data {size}² {fmt.upper()} --flip-y", src, data_out,
                ["image-load", src], ["write-bytes", str(os.path.getsize(data)), data_out], {}, data)
        for fmt in IMAGE_FORMATS:
            out = str(scratch / f"out.{fmt}")
            add("data-to-image", f"Data to Image {size}² {fmt.upper()}", data, out,
                ["image-save", data, out], ["read-bytes", data],
                image_peers("data-to-image", size, fmt, f"{base}.rgba", out, bench, data), data)
            if fmt == "webp":
                # The converter's --effort 0 against the same floor at that effort, beside libwebp's
                # own tool at its fastest lossless setting.
                add("data-to-image-fastest", f"Data to Image {size}² WEBP --effort 0", data, out,
                    ["image-save-fastest", data, out], ["read-bytes", data],
                    {"cwebp": ["cwebp", "-quiet", "-lossless", "-z", "0", f"{base}.pam", "-o", out]}, data)
    for length in RECORDING_SECONDS:
        base = inputs / recording_name(length)
        data = f"{base}.dat"
        minutes = f"{length // 60} min"
        for fmt in SOUND_READ_FORMATS:
            src = f"{base}.{fmt}"
            add("audio-to-data", f"Audio to Data {minutes} {fmt.upper()}", src, data_out,
                ["sound-read", src], ["write-bytes", str(os.path.getsize(data)), data_out],
                sound_peers("audio-to-data", fmt, src, data_out), data)
        for fmt in SOUND_FORMATS:
            out = str(scratch / f"out.{fmt}")
            add("data-to-audio", f"Data to Audio {minutes} {fmt.upper()}", data, out,
                ["sound-write", data, out], ["read-bytes", data],
                sound_peers("data-to-audio", fmt, f"{base}.s16", out), data)
    return jobs


def image_labels():
    return [f"{direction} {size}² {fmt.upper()}{flag}" for direction in ("Image to Data", "Data to Image")
            for size in IMAGE_SIZES for fmt in IMAGE_FORMATS
            for flag in (("", " --flip-y") if direction == "Image to Data" else ("", " --effort 0"))]


def remove_outputs(out):
    for path in (out, f"{out}.raw"):
        if os.path.exists(path):
            os.remove(path)


def planned_rounds(first_round_s):
    """Rounds for ours and its floor, and for the peers: the 5 % target needs the former most."""
    if first_round_s <= 15:
        return 5, 3
    if first_round_s <= 60:
        return 3, 3
    return 3, 1


Sample = collections.namedtuple("Sample", "job_s job_cpu_s wall_s peak_mib cpu_s")


def run_job(job, fixed_rounds=None):
    """Runs the job's commands in interleaved rounds; returns the medians of each."""
    floor_part = {"ours": job["ours"], "codec": job["codec"], "io": job["io"]}
    commands = {**floor_part, **job["peers"]}
    samples = {name: [] for name in commands}
    sizes = {}

    def one_round(names):
        for name in names:
            cmd = commands[name]
            remove_outputs(job["out"])
            wall, peak, cpu, report = measure(cmd, env=MAGICK_ENV if cmd[0] == CONVERT else None)
            job_s, job_cpu_s = job_seconds(report) if name in floor_part else (wall, cpu)
            samples[name].append(Sample(job_s, job_cpu_s, wall, peak, cpu))
            written = [p for p in (job["out"], f"{job['out']}.raw") if os.path.exists(p)]
            if written and name != "io":
                sizes[name] = os.path.getsize(written[0])
        remove_outputs(job["out"])

    started = time.perf_counter()
    one_round(commands)
    ours_rounds, peer_rounds = (fixed_rounds,) * 2 if fixed_rounds else planned_rounds(time.perf_counter() - started)
    for r in range(1, max(ours_rounds, peer_rounds)):
        one_round([n for n in commands if r < (ours_rounds if n in floor_part else peer_rounds)])
    medians = {name: Sample(*(statistics.median(column) for column in zip(*runs))) for name, runs in samples.items()}
    return {"rounds": f"{ours_rounds}/{peer_rounds}", "medians": medians, "sizes": sizes,
            "samples": {name: [s._asdict() for s in runs] for name, runs in samples.items()},
            "seconds": time.perf_counter() - started}


def summarise(job, result, idle_peak):
    m = result["medians"]
    ours = m["ours"]
    peers = {name: m[name] for name in job["peers"]}
    fastest = min((name for name in peers if name != "SFML"), key=lambda name: peers[name].wall_s, default=None)
    if job["direction"] in ("audio-to-data", "data-to-audio"):
        memory_limit = idle_peak + AUDIO_BOUND_MIB
    else:
        memory_limit = m["codec"].peak_mib + SLACK_MIB
    return {
        "label": job["label"], "rounds": result["rounds"], "seconds": result["seconds"],
        "ours_s": ours.job_s, "ours_process_s": ours.wall_s, "codec_s": m["codec"].job_s, "io_s": m["io"].job_s,
        "over_floor": ours.job_s / (m["codec"].job_s + m["io"].job_s),
        "over_floor_cpu": ours.job_cpu_s / (m["codec"].job_cpu_s + m["io"].job_cpu_s),
        "peers_s": {name: peers[name].wall_s for name in peers},
        "peers_cpu_s": {name: peers[name].cpu_s for name in peers},
        "fastest_peer": fastest, "over_peer": ours.wall_s / peers[fastest].wall_s if fastest else None,
        "ours_peak_mib": ours.peak_mib, "codec_peak_mib": m["codec"].peak_mib, "memory_limit_mib": memory_limit,
        "payload_mib": job["payload_mib"], "peers_peak_mib": {name: peers[name].peak_mib for name in peers},
        "sizes": result["sizes"] if job["encoded"] else {}, "samples": result["samples"],
        "process_range_s": {name: (min(x["wall_s"] for x in runs), max(x["wall_s"] for x in runs))
                            for name, runs in result["samples"].items()},
        "audio": job["direction"] in ("audio-to-data", "data-to-audio"),
    }


def run_batch(build, inputs, scratch, results):
    """200 small PNGs: our command line with two jobs against ImageMagick in a loop and with xargs -P2."""
    tiles = sorted(str(p) for p in (inputs / "tiles").glob("*.png"))
    out = scratch / "batch"
    cli = build / "orvantis-kelmrane-convert"
    listing = scratch / "tiles.txt"
    listing.write_text("\n".join(tiles) + "\n")

    def magick_to_data(var):
        """ImageMagick's command for the file named in shell variable var."""
        return f'{CONVERT} "${var}" -depth 8 "RGBA:{out}/$(basename "${var}" .png).dat"'

    commands = {
        "ours -j 2": f"{cli} encrypt image -j 2 --out-dir {out} {' '.join(tiles)}",
        "ours -j 1": f"{cli} encrypt image -j 1 --out-dir {out} {' '.join(tiles)}",
        "ImageMagick loop": f"while read -r f; do {magick_to_data('f')}; done < {listing}",
        "ImageMagick xargs -P2": f"xargs -P2 -n1 sh -c '{magick_to_data('0')}' < {listing}",
    }
    report = results / "batch.json"
    cmd = ["hyperfine", "--style", "none", "--runs", str(BATCH_RUNS), "--prepare", f"rm -rf {out} && mkdir -p {out}", "--export-json", str(report)]
    for name, command in commands.items():
        cmd += ["-n", name, command]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    shutil.rmtree(out, ignore_errors=True)
    return [{"name": r["command"], "median_s": r["median"], "mean_s": r["mean"], "stddev_s": r["stddev"]}
            for r in json.loads(report.read_text())["results"]]


def alternate(commands, rounds):
    """Runs each command once a round, interleaved: the whole process's wall seconds, and for
    ok-bench the job's own, with its counters, per command."""
    samples = {name: [] for name in commands}
    for _ in range(rounds):
        for name, (cmd, prepare) in commands.items():
            prepare()
            wall, peak, cpu, report = measure(cmd)
            job = json.loads(report)["benchmarks"][0] if cmd[0].endswith("ok-bench") else None
            samples[name].append({"wall_s": wall, "peak_mib": peak, "cpu_s": cpu,
                                  "job_s": job["real_time"] / 1000 if job else wall, "job": job})
    return samples


def fresh_folder(path):
    def prepare():
        shutil.rmtree(path, ignore_errors=True)
        path.mkdir(parents=True)
    return prepare


def folder_bytes(path):
    return sum(f.stat().st_size for f in Path(path).rglob("*") if f.is_file())


def run_window_batch(build, inputs, scratch):
    """The 200 tiles dropped as a folder on the window's Encrypt panel (its listing job and batch
    run in ok-bench, looked at once a frame) against the command line with as many jobs."""
    tiles = inputs / "tiles"
    jobs = os.cpu_count()
    out = scratch / "batch"
    cli = [str(build / "orvantis-kelmrane-convert"), "encrypt", "image", "-j", str(jobs), "--out-dir", str(out)]
    commands = {
        "window": ([str(build / "ok-bench"), "--benchmark_format=json", "window-batch", str(tiles), str(out)],
                   fresh_folder(out)),
        "command line": (cli + sorted(str(p) for p in tiles.glob("*.png")), fresh_folder(out)),
    }
    samples = alternate(commands, SCALE_ROUNDS)
    written = folder_bytes(out)
    shutil.rmtree(out, ignore_errors=True)
    median = {name: {key: statistics.median(x[key] for x in runs) for key in ("wall_s", "job_s", "peak_mib")}
              for name, runs in samples.items()}
    return {"jobs": jobs, "files": len(list(tiles.glob("*.png"))), "source_mib": folder_bytes(tiles) / MIB,
            "written_mib": written / MIB, "median": median, "samples": samples,
            "ratio": median["window"]["job_s"] / median["command line"]["wall_s"]}


def run_listing(build, inputs):
    """Listing the folder of 100 000 small files for the Encrypt panel, files' contents sniffed."""
    cmd = [str(build / "ok-bench"), "--benchmark_format=json", "list-folder", str(inputs / "many-small")]
    runs = alternate({"listing": (cmd, lambda: None)}, SCALE_ROUNDS)["listing"]
    job = runs[0]["job"]
    return {"files": int(job["files"]), "entries": int(job["entries"]),
            "median_s": statistics.median(x["job_s"] for x in runs),
            "max_s": max(x["job_s"] for x in runs), "peak_mib": statistics.median(x["peak_mib"] for x in runs)}


class RunningWatch:
    """orvantis-kelmrane-convert watch, its output lines stamped as they arrive."""

    def __init__(self, cli, args):
        self.process = subprocess.Popen([str(cli), "watch", *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = collections.deque()
        self.arrived = threading.Condition()
        self.watching = threading.Event()
        self.pumps = [threading.Thread(target=self._stdout, daemon=True),
                      threading.Thread(target=self._stderr, daemon=True)]
        for pump in self.pumps:
            pump.start()

    def _stdout(self):
        for line in self.process.stdout:
            with self.arrived:
                self.lines.append((time.perf_counter(), line.rstrip("\n")))
                self.arrived.notify_all()

    def _stderr(self):
        for line in self.process.stderr:
            if " watching " in line:
                self.watching.set()

    def take(self, count, timeout=600):
        """The next count lines, with the time each arrived."""
        deadline = time.monotonic() + timeout
        with self.arrived:
            while len(self.lines) < count:
                if not self.arrived.wait(max(0.0, deadline - time.monotonic())):
                    sys.exit(f"the watch gave {len(self.lines)} of {count} lines")
            taken = [self.lines.popleft() for _ in range(count)]
        failed = [line for _, line in taken if " -> " not in line]
        if failed:
            sys.exit(f"the watch failed: {failed[0]}")
        return taken

    def cpu_seconds(self):
        fields = Path(f"/proc/{self.process.pid}/stat").read_text().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def end(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(60)
        for pump in self.pumps:
            pump.join(10)


def run_watch(build, inputs, scratch):
    """The watch: a 1024² PNG renamed over, 50 times, to its data file's line (printed as the data
    file is renamed over); its CPU while nothing changes; and 1 000 files touched at once against
    the command line converting the same files with as many jobs."""
    cli = build / "orvantis-kelmrane-convert"
    jobs = os.cpu_count()
    folder, out = scratch / "watched", scratch / "watched-out"
    for path in (folder, out):
        fresh_folder(path)()
    saves = [(inputs / f"save-1024-{side}.png").read_bytes() for side in "ab"]
    texture = folder / "texture.png"
    texture.write_bytes(saves[0])
    watch = RunningWatch(cli, ["encrypt", "image", "-j", str(jobs), "--out-dir", str(out), str(folder)])
    watch.take(1)
    if not watch.watching.wait(60):
        sys.exit("the watch did not start")
    latencies = []
    for i in range(WATCH_SAVES):
        temporary = folder / ".texture.png.tmp"
        temporary.write_bytes(saves[(i + 1) % 2])
        renamed = time.perf_counter()
        os.replace(temporary, texture)
        (arrived, _), = watch.take(1)
        latencies.append(arrived - renamed)
        time.sleep(0.3)
    time.sleep(1)
    before = watch.cpu_seconds()
    time.sleep(IDLE_SECONDS)
    idle_percent = (watch.cpu_seconds() - before) / IDLE_SECONDS * 100
    watch.end()
    bench = [str(build / "ok-bench"), "--benchmark_format=json"]
    conversion = [job_seconds(measure(bench + ["image-to-data", str(inputs / "save-1024-a.png"), str(scratch / "out.dat")])[3])[0]
                  for _ in range(SCALE_ROUNDS)]
    (scratch / "out.dat").unlink()

    # A thousand 512² PNGs, the tiles five times over under names of their own.
    many = scratch / "touched"
    fresh_folder(many)()
    for copy in range(TOUCHED_FILES // 200):
        for tile in sorted((inputs / "tiles").glob("*.png")):
            shutil.copyfile(tile, many / f"c{copy}-{tile.name}")
    files = sorted(str(p) for p in many.glob("*.png"))
    touched_out, batch_out = scratch / "touched-out", scratch / "touched-batch"
    fresh_folder(touched_out)()
    watch = RunningWatch(cli, ["encrypt", "image", "-j", str(jobs), "--out-dir", str(touched_out), str(many)])
    watch.take(len(files))
    if not watch.watching.wait(60):
        sys.exit("the watch did not start")
    # Both replace data files that are there already, as a save's conversion does: writing into an
    # empty folder was faster here, and would not compare like with like.
    batch_cmd = [str(cli), "encrypt", "image", "-j", str(jobs), "--out-dir", str(batch_out)] + files
    fresh_folder(batch_out)()
    measure(batch_cmd)
    touched, batch = [], []
    for _ in range(TOUCHED_ROUNDS):
        batch.append(measure(batch_cmd)[0])
        time.sleep(0.5)
        start = time.perf_counter()
        subprocess.run(["touch"] + files, check=True)
        lines = watch.take(len(files))
        touched.append(lines[-1][0] - start)
    watch.end()
    written = folder_bytes(touched_out)
    for path in (folder, out, many, touched_out, batch_out):
        shutil.rmtree(path, ignore_errors=True)
    return {"jobs": jobs, "latency_median_s": statistics.median(latencies), "latency_max_s": max(latencies),
            "latencies_s": latencies, "conversion_s": statistics.median(conversion),
            "data_mib": 1024 * 1024 * 4 / MIB, "idle_cpu_percent": idle_percent,
            "touched_s": statistics.median(touched), "touched_runs_s": touched,
            "batch_s": statistics.median(batch), "batch_runs_s": batch, "touched_files": len(files),
            "touched_written_mib": written / MIB}


def scale_markdown(scale):
    lines = []
    window = scale.get("window")
    if window:
        m = window["median"]
        lines += [
            "", f"## The window's batch against the command line ({window['files']} PNGs of 512², "
            f"{window['source_mib']:.1f} MiB to {window['written_mib']:.1f} MiB of data files; "
            f"{window['jobs']} workers each; medians of {SCALE_ROUNDS} alternating runs)", "",
            "| run | job (s) | whole process (s) | peak (MiB) |", "|---|---:|---:|---:|",
            f"| window (ok-bench window-batch: listing job, then batch run, looked at once a frame) "
            f"| {m['window']['job_s']:.3f} | {m['window']['wall_s']:.3f} | {m['window']['peak_mib']:.0f} |",
            f"| command line `-j {window['jobs']}` | – | {m['command line']['wall_s']:.3f} "
            f"| {m['command line']['peak_mib']:.0f} |", "",
            f"Window's job over the command line's whole process: {window['ratio']:.2f} (limit 1.1).",
        ]
    listing = scale.get("listing")
    if listing:
        lines += [
            "", f"## Listing a folder of {listing['files']} small files (ok-bench list-folder, "
            f"{SCALE_ROUNDS} runs)", "",
            f"{listing['entries']} entries looked at and {listing['files']} files listed, each one's content sniffed: "
            f"median {listing['median_s']:.3f} s, "
            f"slowest {listing['max_s']:.3f} s (limit 2 s), peak {listing['peak_mib']:.0f} MiB.",
        ]
    watch = scale.get("watch")
    if watch:
        beyond = watch["latency_median_s"] - watch["conversion_s"]
        lines += [
            "", f"## The watch ({watch['jobs']} jobs)", "",
            "| measure | value |", "|---|---:|",
            f"| 1024² PNG renamed over to its data file renamed over ({watch['data_mib']:.0f} MiB), median of "
            f"{WATCH_SAVES} saves | {watch['latency_median_s'] * 1000:.0f} ms |",
            f"| the same, slowest | {watch['latency_max_s'] * 1000:.0f} ms |",
            f"| the conversion alone (ok-bench image-to-data), median | {watch['conversion_s'] * 1000:.0f} ms |",
            f"| beyond the conversion: median / slowest (limit 150 ms) | {beyond * 1000:.0f} / "
            f"{(watch['latency_max_s'] - watch['conversion_s']) * 1000:.0f} ms |",
            f"| CPU while nothing changes, {IDLE_SECONDS} s, in steps of {100 / os.sysconf('SC_CLK_TCK') / IDLE_SECONDS:.2f} "
            f"(limit 1 %) | {watch['idle_cpu_percent']:.2f} % of a core |",
            f"| {watch['touched_files']} PNGs of 512² touched at once, all converted "
            f"({watch['touched_written_mib']:.0f} MiB), median of {TOUCHED_ROUNDS} | {watch['touched_s']:.2f} s |",
            f"| the same files by the command line `-j {watch['jobs']}`, median of {TOUCHED_ROUNDS} | "
            f"{watch['batch_s']:.2f} s |",
            f"| touched over the command line (limit 1.10) | {watch['touched_s'] / watch['batch_s']:.2f} |",
        ]
    return lines


def seconds(value):
    return f"{value:.3f}" if value < 10 else f"{value:.2f}"


PEER_NAMES = ("ImageMagick", "libvips", "ffmpeg", "sox", "cwebp", "flac", "opusdec", "SFML")
FLOOR_LIMIT = 1.05


def ratio(value, limit=None):
    text = f"{value:.2f}"
    return f"**{text}**" if limit and value > limit else text


def peer_ratio(r):
    """Ours over the fastest peer, or – for a job no peer does."""
    return f"{ratio(r['over_peer'])} ({r['fastest_peer']})" if r["fastest_peer"] else "–"


def markdown(rows, batch, idle_peak, fresh_s):
    peer_header = " | ".join(PEER_NAMES)
    peer_align = "---:|" * len(PEER_NAMES)
    lines = [
        "## Wall time (seconds, medians)", "",
        f"On this machine a process's first touch of 256 MiB of new memory takes {fresh_s:.2f} s: "
        "a job that allocates whole images pays that for each of them.", "",
        "Rounds: ours, codec and file I/O / the peers. Ours, codec and file I/O are the job alone "
        "inside ok-bench (the codec: our image decoders, our image encoders fed from memory, our WAV reader and writer, "
        "libFLAC and libvorbisfile by one decoder, our libmpg123 reader, libFLAC's encoder, SFML's Ogg writer); "
        "ours / floor is ours over codec + file I/O, in wall time and in CPU time "
        f"(which other load disturbs less); bold above {FLOOR_LIMIT}. Ours (process) and the peers are whole processes.", "",
        f"| job | rounds | ours | codec | file I/O | ours / floor | CPU | ours (process) | {peer_header} | ours / fastest peer |",
        f"|---|:-:|---:|---:|---:|---:|---:|---:|{peer_align}---|",
    ]
    for r in rows:
        peers = " | ".join(seconds(r["peers_s"][n]) if n in r["peers_s"] else "–" for n in PEER_NAMES)
        lines.append(
            f"| {r['label']} | {r['rounds']} | {seconds(r['ours_s'])} | {seconds(r['codec_s'])} | {seconds(r['io_s'])} "
            f"| {ratio(r['over_floor'], FLOOR_LIMIT)} | {ratio(r['over_floor_cpu'], FLOOR_LIMIT)} "
            f"| {seconds(r['ours_process_s'])} | {peers} | {peer_ratio(r)} |")
    audio = [r for r in rows if r["audio"]]
    if audio:
        lines += [
            "", "## Audio: whole processes against sox and ffmpeg (seconds, median [min–max])", "",
            "| job | rounds | ours | sox | ffmpeg | ours / fastest peer |", "|---|:-:|---:|---:|---:|---|",
        ]
        for r in audio:
            cells = []
            for name in ("ours", "sox", "ffmpeg"):
                if name not in r["process_range_s"]:
                    cells.append("–")
                    continue
                low, high = r["process_range_s"][name]
                median = r["ours_process_s"] if name == "ours" else r["peers_s"][name]
                cells.append(f"{seconds(median)} [{seconds(low)}–{seconds(high)}]")
            lines.append(f"| {r['label']} | {r['rounds']} | {' | '.join(cells)} | {ratio(r['over_peer'], 1.0)} ({r['fastest_peer']}) |")
    lines += [
        "", "## Peak memory (MiB, medians)", "",
        f"Limit: images, what the codec alone needs for the job plus {SLACK_MIB} MiB; audio, the idle ok-bench process "
        f"({idle_peak:.1f} MiB) plus {AUDIO_BOUND_MIB} MiB, whatever the recording's length.", "",
        f"| job | payload | ours | codec alone | limit | met | {peer_header} |",
        f"|---|---:|---:|---:|---:|:-:|{peer_align}",
    ]
    for r in rows:
        peers = " | ".join(f"{r['peers_peak_mib'][n]:.0f}" if n in r["peers_peak_mib"] else "–" for n in PEER_NAMES)
        met = "yes" if r["ours_peak_mib"] <= r["memory_limit_mib"] else "**no**"
        lines.append(
            f"| {r['label']} | {r['payload_mib']:.0f} | {r['ours_peak_mib']:.1f} | {r['codec_peak_mib']:.1f} "
            f"| {r['memory_limit_mib']:.1f} | {met} | {peers} |")
    lines += [
        "", "## Output sizes (MiB)", "",
        f"| job | ours | {peer_header} |", f"|---|---:|{peer_align}",
    ]
    for r in rows:
        if r["sizes"]:
            sizes = r["sizes"]
            peers = " | ".join(f"{sizes[n] / MIB:.1f}" if n in sizes else "–" for n in PEER_NAMES)
            lines.append(f"| {r['label']} | {sizes['ours'] / MIB:.1f} | {peers} |")
    if batch:
        lines += [
            "", f"## Batch: 200 PNGs of 512² to data files (seconds, hyperfine, {BATCH_RUNS} runs)", "",
            "| command | median | mean ± σ |", "|---|---:|---:|",
        ]
        for b in batch:
            lines.append(f"| {b['name']} | {b['median_s']:.2f} | {b['mean_s']:.2f} ± {b['stddev_s']:.2f} |")
    return "\n".join(lines) + "\n"


def plot(rows, results):
    data = results / "ratios.dat"
    with open(data, "w") as f:
        for r in rows:
            over_peer = f"{r['over_peer']:.4f}" if r["fastest_peer"] else "NaN"
            f.write(f"\"{r['label']}\" {r['over_floor']:.4f} {over_peer}\n")
    script = f"""
set terminal pngcairo size 1400,700 font ",10"
set output "{results / 'ratios.png'}"
set title "Our conversions: time over the floor and over the fastest peer (medians, log scale)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set logscale y 2
set yrange [0.03125:4]
set ylabel "ratio"
set xtics rotate by 45 right scale 0
set bmargin 9
set grid ytics
set key top left
set arrow from graph 0, first {FLOOR_LIMIT} to graph 1, first {FLOOR_LIMIT} nohead dt 2 lc rgb "red"
plot "{data}" using 2:xtic(1) title "ours / floor (limit {FLOOR_LIMIT}, dashed)", "" using 3 title "ours / fastest peer"
"""
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=HERE.parent / "build-bench")
    parser.add_argument("--only", default="", help="run only the jobs whose label contains this text")
    parser.add_argument("--no-batch", action="store_true", help="skip the batch of 200 PNGs")
    parser.add_argument("--no-scale", action="store_true",
                        help="skip the window's batch, the listing of 100 000 files and the watch")
    parser.add_argument("--scale-only", action="store_true",
                        help="run only the window's batch, the listing of 100 000 files and the watch")
    parser.add_argument("--rounds", type=int, help="rounds per job for every command, instead of 5/3 or fewer")
    args = parser.parse_args()
    build = args.build.resolve()
    inputs, results, scratch = build / "inputs", build / "results", build / "scratch"
    results.mkdir(parents=True, exist_ok=True)
    scratch.mkdir(parents=True, exist_ok=True)
    started = time.perf_counter()

    images = any(args.only in label for label in image_labels())
    if args.scale_only:
        make_tiles(build, inputs)
    else:
        make_inputs(build, inputs, images=images, tiles_too=not (args.no_batch and args.no_scale))
    bench = [str(build / "ok-bench"), "--benchmark_format=json"]
    idle_peak = statistics.median(measure(bench + ["idle"])[1] for _ in range(3))
    fresh_s = statistics.median(job_seconds(measure(bench + ["fresh-memory", str(256 * MIB)])[3])[0] for _ in range(3))
    rows = []
    for job in [] if args.scale_only else define_jobs(build, inputs, scratch, args.only):
        print(f"{job['label']} ...", end=" ", flush=True)
        row = summarise(job, run_job(job, args.rounds), idle_peak)
        print(f"ours {seconds(row['ours_s'])} s, ours/floor {row['over_floor']:.3f}, "
              f"ours/fastest peer {peer_ratio(row)}", flush=True)
        rows.append(row)
    batch = [] if args.no_batch or args.scale_only else run_batch(build, inputs, scratch, results)
    scale = {}
    if not args.no_scale:
        for name, run in (("window", lambda: run_window_batch(build, inputs, scratch)),
                          ("listing", lambda: run_listing(build, inputs)),
                          ("watch", lambda: run_watch(build, inputs, scratch))):
            print(f"{name} ...", flush=True)
            scale[name] = run()

    table = markdown(rows, batch, idle_peak, fresh_s) + "\n".join(scale_markdown(scale)) + ("\n" if scale else "")
    (results / "benchmark.md").write_text(table)
    (results / "results.json").write_text(json.dumps({"jobs": rows, "batch": batch, "scale": scale, "idle_peak_mib": idle_peak, "fresh_256mib_s": fresh_s}, indent=1))
    if rows:
        plot(rows, results)
    print()
    print(table)
    print(f"Written to {results} in {(time.perf_counter() - started) / 60:.1f} minutes.")


if __name__ == "__main__":
    main()
