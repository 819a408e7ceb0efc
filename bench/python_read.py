"""Reading every sound of an archive into numpy arrays, three ways, timed in
turn round after round, the best round of each (bench/python_compare.sh
runs it); the module and the C decoder on one and the same processor, so
that the machine's other work weighs on both alike:

  module     pcs2wav.open() and entry.read() for each sound
  files      pcs2wav -o FOLDER (on tmpfs), then soundfile.read() of each file
  c-decoder  libpcs2wav's decoder alone, from C (bench/capi_decode)

and the peak memory of the module's iteration (tracemalloc, which sees
numpy's arrays, and the process's peak RSS) against the largest entry.

  python_read.py ARCHIVE PCS2WAV CAPI_DECODE FOLDER [ROUNDS]
"""

import os
import resource
import shutil
import subprocess
import sys
import time
import tracemalloc

import numpy
import soundfile

import pcs2wav


def module_read(archive_path):
    total = 0
    with pcs2wav.open(archive_path) as archive:
        for entry in archive.sounds():
            total += entry.read().size
    return total


def files_read(archive_path, pcs2wav_path, folder):
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([pcs2wav_path, "-q", "-o", folder, archive_path], check=True)
    total = 0
    for name in sorted(os.listdir(folder)):
        samples, _ = soundfile.read(os.path.join(folder, name), dtype="int16")
        total += samples.size
    return total


def c_read(capi_decode, archive_path):
    out = subprocess.run([capi_decode, archive_path, "1"], check=True, capture_output=True,
                         text=True).stdout.split()  # on this process's processor
    return float(out[0]), int(out[1])


def main():
    archive_path, pcs2wav_path, capi_decode, folder = sys.argv[1:5]
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    times = {"module": [], "files": [], "c-decoder": []}
    counts = set()
    every = os.sched_getaffinity(0)
    one = {max(every)}
    for _ in range(rounds):
        os.sched_setaffinity(0, one)
        start = time.perf_counter()
        counts.add(module_read(archive_path))
        times["module"].append(time.perf_counter() - start)
        seconds, samples = c_read(capi_decode, archive_path)
        counts.add(samples)
        times["c-decoder"].append(seconds)
        # pcs2wav with its default jobs, on every processor, as users run it.
        os.sched_setaffinity(0, every)
        start = time.perf_counter()
        counts.add(files_read(archive_path, pcs2wav_path, folder))
        times["files"].append(time.perf_counter() - start)
    shutil.rmtree(folder, ignore_errors=True)
    assert len(counts) == 1, f"the three ways read different counts of samples: {counts}"

    with pcs2wav.open(archive_path) as archive:
        entries = len(archive)
        largest = max(e.frames * max(e.channels, 1) * 2 for e in archive.sounds())
        rss_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        tracemalloc.start()
        for entry in archive.sounds():
            entry.read()
        _, peak = tracemalloc.get_traced_memory()
        tracemalloc.stop()
        rss_after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss

    median = {k: min(v) for k, v in times.items()}
    samples = counts.pop()
    print(f"{entries} entries, {samples} samples ({samples * 2 / 1e6:.0f} MB as int16), "
          f"best of {rounds} rounds")
    print(f"{'way':<34} {'seconds':>8} {'ns/sample':>10}")
    for name, label in (("module", "pcs2wav module, entry.read()"),
                        ("files", "pcs2wav -o tmpfs + soundfile.read"),
                        ("c-decoder", "C decoder alone (capi_decode)")):
        print(f"{label:<34} {median[name]:8.3f} {median[name] / samples * 1e9:10.2f}")
    speedup = median["files"] / median["module"]
    overhead = median["module"] / median["c-decoder"]
    print(f"module against files:     {speedup:5.2f} x faster (goal: at least 3 x)"
          f"  {'met' if speedup >= 3 else 'NOT MET'}")
    print(f"module against C decoder: {overhead:5.2f} x the time (goal: within 1.3 x)"
          f"  {'met' if overhead <= 1.3 else 'NOT MET'}")
    print(f"peak while iterating: {peak / 1e6:.2f} MB traced, the largest entry {largest / 1e6:.2f} MB"
          f" ({peak / largest:.2f} x); peak RSS grew by {(rss_after - rss_before) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
