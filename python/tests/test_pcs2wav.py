"""The pcs2wav module over the built library: the directory, samples byte
for byte as the WAV files hold them, the jobs, the exceptions with their
fields, the command line's hostile archives, stops from another thread and
from Ctrl+C, and the module without numpy."""

import errno
import os
import random
import signal
import subprocess
import sys
import threading
import time

import pytest

import pcs2wav
from conftest import archive_bytes, sound_block

numpy = pytest.importorskip("numpy")


def wav_data(path_or_bytes):
    """The samples of a canonical 44-byte-header WAV file, as int16."""
    data = path_or_bytes if isinstance(path_or_bytes, bytes) else open(path_or_bytes, "rb").read()
    assert data[:4] == b"RIFF" and data[36:40] == b"data"
    return numpy.frombuffer(data[44:], dtype="<i2")


def test_the_directory_as_listed(demo):
    with pcs2wav.open(demo) as archive:
        assert len(archive) == 4
        assert [e.name for e in archive] == ["a001", "声_02", "readme.txt", "ひかり.snd"]
        assert [e.kind for e in archive] == ["sound", "sound", "other", "sound"]
        first = archive[0]
        assert (first.index, first.channels, first.rate, first.frames) == (0, 1, 22050, 22050)
        assert first.seconds == 1.0
        assert first.size == 60 + 22050 // 2
        assert first.wav_name == "a001.wav"
        assert archive["ひかり.snd"].index == 3
        assert archive["ひかり.snd"].stored_name == "ひかり.snd".encode("cp932")
        assert archive[-1].wav_name == "ひかり.wav"
        assert archive[2].channels is None and archive[2].wav_name is None
        assert [e.index for e in archive[1:3]] == [1, 2]
        assert "a001" in archive and "nothing" not in archive
        with pytest.raises(KeyError):
            archive["nothing"]
        with pytest.raises(IndexError):
            archive[4]
        assert [e.index for e in archive.select("*.snd")] == [3]
        assert [e.index for e in archive.select("#1-2", "a*")] == [0, 1, 2]
        assert [e.index for e in archive.sounds()] == [0, 1, 3]
        with pytest.raises(ValueError):
            archive.select("#3-1")
        assert archive.fault is None
    with pytest.raises(ValueError):
        len(archive[0].read())  # closed


def test_arrays_are_the_wav_files_samples(demo, cli, tmp_path):
    subprocess.run([cli, "-q", "-o", str(tmp_path), str(demo)], check=True)
    with pcs2wav.open(demo) as archive:
        for entry in archive.sounds():
            samples = entry.read()
            assert samples.dtype == numpy.int16 and samples.shape == (entry.frames,)
            expected = wav_data(str(tmp_path / entry.wav_name))
            assert samples.tobytes() == expected.astype("=i2").tobytes()
            assert entry.wav_bytes() == open(tmp_path / entry.wav_name, "rb").read()
            floats = entry.read(dtype="float32")
            assert floats.dtype == numpy.float32
            assert numpy.array_equal(floats, expected.astype(numpy.float32) / 32768)
            start = entry.frames // 3
            assert numpy.array_equal(entry.read(start, 1000), expected[start:start + 1000])
            assert len(entry.read(entry.frames - 5, 1000)) == 5
            with entry.open() as decoder:
                pieces = list(decoder.blocks(777))
                assert numpy.array_equal(numpy.concatenate(pieces), expected)
                decoder.seek(start)
                assert decoder.tell() == start
                assert numpy.array_equal(decoder.read(3), expected[start:start + 3])
        with pytest.raises(TypeError):
            archive[2].read()


def test_soundfile_reads_the_same_floats(demo, cli, tmp_path):
    soundfile = pytest.importorskip("soundfile")
    subprocess.run([cli, "-q", "-o", str(tmp_path), str(demo)], check=True)
    with pcs2wav.open(demo) as archive:
        for entry in archive.sounds():
            theirs, rate = soundfile.read(str(tmp_path / entry.wav_name), dtype="float32")
            assert rate == entry.rate
            assert numpy.array_equal(entry.read(dtype="float32"), theirs)


def test_stereo_is_frames_by_channels(hostile):
    with pcs2wav.open(hostile / "named" / "stereo.pcs") as archive:
        stereo = archive["stereo"]
        samples = stereo.read()
        assert samples.shape == (3000, 2)
        assert samples.tobytes() == wav_data(stereo.wav_bytes()).astype("=i2").tobytes()
        assert archive["silence"].read().shape == (0,)


def test_memory_and_file_objects_read_as_the_path(demo):
    data = demo.read_bytes()
    with pcs2wav.open(demo) as by_path, pcs2wav.open(data, name="mem") as in_memory, \
            open(demo, "rb") as file, pcs2wav.open(file) as through_file:
        for entries in zip(by_path, in_memory, through_file):
            assert len({e.name for e in entries}) == 1
            if entries[0].kind == "sound":
                first, *others = [e.read() for e in entries]
                assert all(numpy.array_equal(first, o) for o in others)
        assert in_memory.name == "mem"


def test_exceptions_carry_the_fault(tmp_path, hostile):
    missing = tmp_path / "missing.PCS"
    with pytest.raises(pcs2wav.FileError) as raised:
        pcs2wav.open(missing)
    e = raised.value
    assert isinstance(e, OSError) and isinstance(e, pcs2wav.Error)
    assert e.errno == errno.ENOENT and e.filename == str(missing)
    assert e.strerror == os.strerror(errno.ENOENT)
    assert e.fault.code == "open-error" and e.fault.file == str(missing)
    assert e.fault.japanese == "ファイルオープンエラー！\n" + str(missing)
    assert str(e) == f"cannot open '{missing}': {os.strerror(errno.ENOENT)}"

    for name in ("not-an-archive", "too-short", "too-many-entries"):
        with pytest.raises(pcs2wav.NotAnArchiveError) as raised:
            pcs2wav.open(hostile / "named" / f"{name}.pcs")
        assert isinstance(raised.value, pcs2wav.BrokenArchiveError)
        assert raised.value.fault.japanese.startswith("このファイルは変換できません！\n")

    # A directory cut short: it opens with the entries before the cut, and
    # the conversion writes those, then raises.
    cut = hostile / "named" / "directory-cut.pcs"
    with pcs2wav.open(cut) as archive:
        assert len(archive) == 1 and archive.fault.code == "broken-archive"
        with pytest.raises(pcs2wav.BrokenArchiveError) as raised:
            archive.extract(tmp_path / "cut")
        assert raised.value.result.files == [str(tmp_path / "cut" / "a001.wav")]
        assert os.listdir(tmp_path / "cut") == ["a001.wav"]

    # Broken entries are passed over and told; the rest is converted.
    with pcs2wav.open(hostile / "named" / "broken-entries.pcs") as archive:
        assert [e.kind for e in archive] == ["broken"] * 3 + ["sound"]
        assert archive[0].broken_reason == "the name is longer than a record's 32 bytes"
        result = archive.extract(tmp_path / "broken")
        assert result.outcome == "completed"
        assert [(f.code, f.entry_index) for f in result.faults] == [("broken-entry", i)
                                                                    for i in range(3)]
        assert os.listdir(tmp_path / "broken") == ["ok.wav"]

    # A name that would leave the folder, or holds a tab: the run ends.
    for name, shown in (("escaping-name", "..\\x.snd"), ("tab-name", "a\\x09b")):
        with pcs2wav.open(hostile / "named" / f"{name}.pcs") as archive:
            assert archive[0].wav_name is None
            with pytest.raises(pcs2wav.FileError) as raised:
                archive.extract(tmp_path / name)
            assert raised.value.fault.entry_index == 0
            assert raised.value.fault.entry_name == shown
            assert raised.value.fault.japanese == "ファイルオープンエラー！\n" + shown
        assert os.listdir(tmp_path / name) == []


def test_the_mutation_runs_archives(hostile, tmp_path):
    """Every corrupted archive opens or raises a pcs2wav.Error; every sound
    of one that opens reads as its WAV file's samples, or raises one."""
    opened = 0
    for path in sorted((hostile / "mutants").iterdir()):
        try:
            archive = pcs2wav.open(path)
        except pcs2wav.Error as e:
            assert e.fault.code in ("not-convertible", "open-error", "read-error")
            continue
        opened += 1
        with archive:
            for entry in archive.sounds():
                try:
                    samples = entry.read()
                except pcs2wav.Error as e:
                    assert e.fault.code in ("read-error", "entry-too-large")
                    continue
                assert samples.size == entry.frames * max(entry.channels, 1)
                if entry.wav_size < 1 << 24:
                    # Whole frames: a partial one at the end (3 channels and
                    # an even count of samples) is in the WAV file alone.
                    data = entry.wav_bytes()[44:]
                    assert samples.tobytes() == data[:samples.nbytes]
                    assert len(data) - samples.nbytes < 2 * max(entry.channels, 1)
    assert opened > 100


def big_archive(path, entries=24, codes=400_000):
    rng = random.Random(25)
    data = archive_bytes([(f"v{i:02}", sound_block(rng.randbytes(codes)))
                          for i in range(entries)])
    path.write_bytes(data)
    return path


def test_a_stop_from_another_thread(tmp_path):
    base = big_archive(tmp_path / "BIG.PCS")
    stop = threading.Event()
    first = threading.Event()
    stopper = threading.Thread(target=lambda: (first.wait(), stop.set()))
    stopper.start()

    def progress(event):
        if event.kind == "written":
            first.set()

    with pcs2wav.open(base) as archive:
        result = archive.extract(tmp_path / "out", jobs=2, stop=stop, progress=progress)
        stopper.join()
        assert result.outcome == "stopped"
        written = sorted(os.listdir(tmp_path / "out"))
        assert 1 <= len(written) < len(archive)
        # The first entries in order, each complete; no temporary file left.
        assert written == [f"v{i:02}.wav" for i in range(len(written))]
        for name in written:
            assert os.path.getsize(tmp_path / "out" / name) == 44 + 4 * 400_000

    # The same for the rewrite: stopped, nothing written.
    stop = threading.Event()
    stop.set()
    result = pcs2wav.rewrite(base, tmp_path / "NEW.PCS", str(tmp_path / "out"), stop=stop)
    assert result.outcome == "stopped"
    assert not (tmp_path / "NEW.PCS").exists()


def test_ctrl_c_stops_as_pcs2wav_does(tmp_path):
    base = big_archive(tmp_path / "BIG.PCS")
    script = f"""
import os, signal, threading, pcs2wav
archive = pcs2wav.open({str(base)!r})
def progress(event):
    if event.kind == "written":
        threading.Thread(target=os.kill, args=(os.getpid(), signal.SIGINT)).start()
try:
    archive.extract({str(tmp_path / "out")!r}, jobs=1, progress=progress)
    print("completed")
except KeyboardInterrupt:
    print("interrupted", len(os.listdir({str(tmp_path / "out")!r})))
"""
    env = dict(os.environ, PYTHONPATH=os.path.join(os.path.dirname(__file__), ".."))
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    words = run.stdout.split()
    assert words[0] == "interrupted" and 1 <= int(words[1]) < 24
    for name in os.listdir(tmp_path / "out"):
        assert os.path.getsize(tmp_path / "out" / name) == 44 + 4 * 400_000


def test_the_gil_is_released_while_decoding(tmp_path):
    base = tmp_path / "LONG.PCS"
    base.write_bytes(archive_bytes([("long", sound_block(bytes(range(256)) * 80_000))]))
    with pcs2wav.open(base) as archive:
        entry = archive[0]
        times, done = {}, []

        def read():
            times["in"] = time.perf_counter()
            entry.read()
            times["out"] = time.perf_counter()
            done.append(1)

        reader = threading.Thread(target=read)
        spins = []
        reader.start()
        while not done:
            spins.append(time.perf_counter())
        reader.join()
        # Held through the decoding, the GIL would give this thread no turn
        # until the library returns: none in the first four fifths of it.
        inside = times["in"], times["in"] + 0.8 * (times["out"] - times["in"])
        assert sum(inside[0] <= t <= inside[1] for t in spins) > 1000


def test_rewrite_from_arrays_paths_and_names(demo, tmp_path):
    with pcs2wav.open(demo) as archive:
        voices = {e.index: e.read() for e in archive.sounds()}
    # Every voice put back as it came out: the same archive.
    result = pcs2wav.rewrite(demo, tmp_path / "SAME.PCS", voices)
    assert result.outcome == "written" and result.replaced == 3
    assert (tmp_path / "SAME.PCS").read_bytes() == demo.read_bytes()
    # Floats as read() gives them go back as the same samples.
    with pcs2wav.open(demo) as archive:
        floats = archive[1].read(dtype="float32")
    pcs2wav.rewrite(demo, tmp_path / "FLOAT.PCS", {"声_02": floats})
    assert (tmp_path / "FLOAT.PCS").read_bytes() == demo.read_bytes()
    # So do loud ones: the same codes as the int16 samples they came from.
    loud = (numpy.sin(numpy.arange(22050) / 7) * 32767).astype(numpy.int16)
    pcs2wav.rewrite(demo, tmp_path / "LOUD16.PCS", {0: loud}, effort=0)
    pcs2wav.rewrite(demo, tmp_path / "LOUDF.PCS", {0: loud.astype(numpy.float32) / 32768},
                    effort=0)
    assert (tmp_path / "LOUDF.PCS").read_bytes() == (tmp_path / "LOUD16.PCS").read_bytes()
    # A new voice, shorter than the entry: padded with silence.
    tone = (numpy.sin(numpy.arange(11025) / 10) * 8000).astype(numpy.int16)
    pcs2wav.rewrite(demo, tmp_path / "NEW.PCS", {0: tone}, effort=1)
    with pcs2wav.open(tmp_path / "NEW.PCS") as new:
        got = new[0].read()
        assert new[0].frames == 22050
        # Past the codes' first adaptation, 40 dB of signal to error; the
        # silence after it settles to exact zeros.
        error = got[100:11025].astype(float) - tone[100:]
        signal_to_error = (tone[100:].astype(float) ** 2).sum() / (error ** 2).sum()
        assert 10 * numpy.log10(signal_to_error) > 40
        assert not got[11200:].any()
    # Too long without resize: refused with both lengths; with resize, written.
    with pytest.raises(pcs2wav.ReplacementError) as raised:
        pcs2wav.rewrite(demo, tmp_path / "LONG.PCS", {0: voices[3]})
    assert isinstance(raised.value, ValueError)
    assert (raised.value.fault.code, raised.value.fault.found,
            raised.value.fault.needed) == ("too-long", 44100, 22050)
    assert not (tmp_path / "LONG.PCS").exists()
    planned = pcs2wav.rewrite(demo, None, {0: voices[3]}, resize=True, dry_run=True)
    assert planned.outcome == "planned"
    with pytest.raises(ValueError):
        pcs2wav.rewrite(demo, tmp_path / "X.PCS", {0: numpy.zeros((10, 2), numpy.int16)})
    # A WAV of another format, by path: the fault names both formats.
    stereo = tmp_path / "stereo.wav"
    import wave
    with wave.open(str(stereo), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(bytes(40))
    with pytest.raises(pcs2wav.ReplacementError) as raised:
        pcs2wav.rewrite(demo, tmp_path / "X.PCS", {0: stereo})
    fault = raised.value.fault
    assert fault.code == "wrong-format" and fault.file == str(stereo)
    assert fault.found_format[1:3] == (2, 22050) and fault.needed_format[1:3] == (1, 22050)


def test_without_numpy(demo, cli, tmp_path):
    subprocess.run([cli, "-q", "-o", str(tmp_path), str(demo)], check=True)
    script = f"""
import sys
sys.modules["numpy"] = None
import array, pcs2wav
with pcs2wav.open({str(demo)!r}) as archive:
    samples = archive[1].read()
    assert isinstance(samples, array.array) and samples.typecode == "h"
    floats = archive[1].read(100, 10, dtype="float32")
    assert floats.typecode == "f" and len(floats) == 10
    assert floats[0] == samples[100] / 32768
    sys.stdout.buffer.write(samples.tobytes())
"""
    env = dict(os.environ, PYTHONPATH=os.path.join(os.path.dirname(__file__), ".."))
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, env=env)
    assert run.returncode == 0, run.stderr.decode()
    assert run.stdout == open(tmp_path / "声_02.wav", "rb").read()[44:]
