"""The module under test is the one in python/, over the library that
PCS2WAV_LIBRARY names; the archives come from the build's tools, named by
PCS2WAV_MAKE_DEMO, PCS2WAV_MAKE_HOSTILE and PCS2WAV_CLI (ctest sets them)."""

import os
import struct
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))


def tool(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} is not set")
    return path


@pytest.fixture(scope="session")
def demo(tmp_path_factory):
    path = tmp_path_factory.mktemp("demo") / "VOICE.PCS"
    subprocess.run([tool("PCS2WAV_MAKE_DEMO"), str(path)], check=True)
    return path


@pytest.fixture(scope="session")
def hostile(tmp_path_factory):
    folder = tmp_path_factory.mktemp("hostile")
    subprocess.run([tool("PCS2WAV_MAKE_HOSTILE"), str(folder)], check=True)
    return folder


@pytest.fixture(scope="session")
def cli():
    return tool("PCS2WAV_CLI")


def sound_block(codes, channels=1, rate=22050, bits=16):
    """A sound entry's data: "ACCS", 42 bytes, the format, the codes."""
    block_align = channels * bits // 8
    return (b"ACCS" + bytes(42) + struct.pack("<HIIHH", channels, rate, rate * block_align,
                                              block_align, bits) + bytes(codes))


def archive_bytes(entries):
    """A voice archive of (name, data) entries, data right after the directory."""
    names = [name.encode("cp932") if isinstance(name, str) else name for name, _ in entries]
    directory_size = sum(13 + len(n) for n in names)
    records, blobs, offset = b"", b"", 0
    for name, (_, data) in zip(names, entries):
        records += struct.pack("<B4s", len(name), bytes(4)) + name + struct.pack("<II", offset,
                                                                                 len(data))
        blobs += data
        offset += len(data)
    return b"PCCS" + bytes(4) + struct.pack("<II", len(entries), 16 + directory_size) + records \
        + blobs
