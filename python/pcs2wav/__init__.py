"""Voice archives (.PCS files) in Python: list them, read their sounds as
arrays, convert them into WAV files and rewrite them with new voices.

A thin layer over libpcs2wav's C API (loaded with ctypes). numpy is used
when it is installed: a sound reads as a ``numpy.ndarray``; without it, as
an ``array.array('h')`` (or ``'f'``) of interleaved samples.

>>> import pcs2wav
>>> with pcs2wav.open("VOICE.PCS") as archive:
...     for entry in archive:
...         if entry.kind == "sound":
...             samples = entry.read(dtype="float32")
...     archive.extract("out", jobs=4)

The library decodes, converts and encodes without the GIL. A long
``extract`` or ``rewrite`` ends as pcs2wav ends it (the entries in progress
finished, no other started) on Ctrl+C, which is then raised as
KeyboardInterrupt, or when its ``stop`` (a ``threading.Event``, say) is set
from another thread.
"""

from __future__ import annotations

import array
import ctypes
import os
import queue
import sys
import tempfile
import threading
import wave
from dataclasses import dataclass, field
from typing import (Any, Callable, Dict, Iterable, Iterator, List, Mapping, Optional,
                    Sequence, Tuple, Union)

from . import _native
from ._native import lib

try:
    import numpy
except ImportError:  # the module works without it
    numpy = None

__all__ = [
    "open", "rewrite", "Archive", "Entry", "Decoder", "Fault", "Event", "ExtractResult",
    "RewriteResult", "Error", "FileError", "BrokenArchiveError", "NotAnArchiveError",
    "BrokenEntryError", "ReplacementError", "OutOfMemoryError", "library_version",
]

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

#: The version of the loaded library, "1.0.0".
library_version: str = lib.pcs2wav_version_string().decode()
__version__ = library_version


# ---- Faults and exceptions ------------------------------------------------

@dataclass(frozen=True)
class Fault:
    """What went wrong, as the engine reports it.

    ``code`` is a word ("open-error", "broken-archive", "wrong-format", ...),
    as ``pcs2wav --json`` gives it; ``text`` says it in English and
    ``japanese`` as the window shows it.
    """
    code: str
    number: int
    file: str
    entry_index: Optional[int]
    entry_name: Optional[str]
    reason: str
    errno: Optional[int]
    other_file: str
    name: str
    found: int
    needed: int
    found_format: Tuple[int, int, int, int]  # format tag, channels, rate, bits
    needed_format: Tuple[int, int, int, int]
    others: Tuple[Tuple[int, str], ...]
    text: str
    japanese: str

    def __str__(self) -> str:
        return self.text


def _text(value: Optional[bytes]) -> str:
    return value.decode("utf-8", "replace") if value else ""


def _fault(handle: int) -> Fault:
    info = _native.FaultInfo()
    info.struct_size = ctypes.sizeof(info)
    lib.pcs2wav_fault_get(handle, ctypes.byref(info))
    word = ctypes.c_char_p()
    lib.pcs2wav_fault_code_name(info.code, ctypes.byref(word))
    texts = []
    for language in (_native.LANGUAGE_ENGLISH, _native.LANGUAGE_JAPANESE):
        text = ctypes.c_char_p()
        lib.pcs2wav_fault_text(handle, language, ctypes.byref(text))
        texts.append(_text(text.value))
    others = []
    for i in range(info.other_entry_count):
        index, name = ctypes.c_uint32(), ctypes.c_char_p()
        lib.pcs2wav_fault_other_entry(handle, i, ctypes.byref(index), ctypes.byref(name))
        others.append((index.value, _text(name.value)))

    def shape(f: _native.WaveFormat) -> Tuple[int, int, int, int]:
        return (f.format_tag, f.channels, f.sample_rate, f.bits_per_sample)

    return Fault(code=_text(word.value), number=info.code, file=_text(info.file),
                 entry_index=info.entry_index if info.has_entry else None,
                 entry_name=_text(info.entry_name) if info.has_entry else None,
                 reason=_text(info.reason), errno=info.system_error or None,
                 other_file=_text(info.other_file), name=_text(info.name), found=info.found,
                 needed=info.needed, found_format=shape(info.found_format),
                 needed_format=shape(info.needed_format), others=tuple(others),
                 text=texts[0], japanese=texts[1])


class Error(Exception):
    """A fault of the engine; ``fault`` holds it. ``faults`` holds every
    fault told, where several were (a rewrite checks every replacement)."""

    def __init__(self, fault: Fault, faults: Sequence[Fault] = ()):
        super().__init__(fault.text)
        self.fault = fault
        self.faults = list(faults) or [fault]
        self.result: Any = None  # what a job did before it ended, if any

    def __str__(self) -> str:
        return self.fault.text


class FileError(Error, OSError):
    """A file that cannot be opened, created, read or written: an OSError
    with ``errno``, ``strerror`` and ``filename``."""

    def __init__(self, fault: Fault, faults: Sequence[Fault] = ()):
        OSError.__init__(self, fault.errno, fault.reason or fault.text, fault.file or None)
        self.fault = fault
        self.faults = list(faults) or [fault]
        self.result = None

    def __str__(self) -> str:
        return self.fault.text


class BrokenArchiveError(Error):
    """The archive is broken: its directory ends before its last record."""


class NotAnArchiveError(BrokenArchiveError):
    """The file is no voice archive (no "PCCS" header)."""


class BrokenEntryError(Error):
    """An entry's record or data is inconsistent, or its WAV would be too large."""


class ReplacementError(Error, ValueError):
    """A replacement given to ``rewrite`` cannot be used."""


class OutOfMemoryError(Error, MemoryError):
    """The library could not allocate what it needed."""


_CLASSES = {
    "open-error": FileError, "read-error": FileError, "write-error": FileError,
    "output-folder-unusable": FileError, "folder-unreadable": FileError,
    "not-convertible": NotAnArchiveError, "broken-archive": BrokenArchiveError,
    "broken-entry": BrokenEntryError, "entry-too-large": BrokenEntryError,
    "no-memory": OutOfMemoryError, "rewrite-mismatch": Error,
}


def _error(fault: Fault, faults: Sequence[Fault] = ()) -> Error:
    return _CLASSES.get(fault.code, ReplacementError)(fault, faults)


def _take_fault(pointer: ctypes.c_void_p) -> Optional[Fault]:
    if not pointer.value:
        return None
    try:
        return _fault(pointer.value)
    finally:
        lib.pcs2wav_fault_free(pointer.value)


def _check(result: int, fault: Optional[ctypes.c_void_p] = None) -> None:
    if result == _native.OK:
        return
    if result == _native.E_FAULT and fault is not None:
        taken = _take_fault(fault)
        if taken:
            raise _error(taken)
    message = lib.pcs2wav_result_text(result).decode()
    if result == _native.E_RANGE:
        raise IndexError(message)
    if result == _native.E_NO_MEMORY:
        raise MemoryError(message)
    raise ValueError(message)


def _path_bytes(path: PathLike) -> bytes:
    # The library takes UTF-8 (any bytes on Linux, as the file system does).
    if sys.platform == "win32":
        return os.fsdecode(path).encode("utf-8")
    return os.fsencode(path)


# ---- Entries and samples ----------------------------------------------------

_INT16 = ("int16", "h", "<i2", "i2")
_FLOAT32 = ("float32", "f", "<f4", "f4")


def _sample_format(dtype: Any) -> Tuple[int, str]:
    name = dtype if isinstance(dtype, str) else getattr(dtype, "__name__", None)
    if numpy is not None and not isinstance(dtype, str):
        name = numpy.dtype(dtype).name
    if name in _INT16:
        return _native.SAMPLES_INT16, "int16"
    if name in _FLOAT32:
        return _native.SAMPLES_FLOAT32, "float32"
    raise ValueError(f"dtype must be int16 or float32, not {dtype!r}")


_NUMPY_TYPES = {"int16": numpy.dtype("int16"), "float32": numpy.dtype("float32")} \
    if numpy is not None else {}


def _samples_array(frames: int, channels: int, kind: str) -> Tuple[Any, int]:
    """An array for `frames` frames, and the address of its first sample."""
    if numpy is not None:
        samples = numpy.empty((frames, channels) if channels > 1 else frames, _NUMPY_TYPES[kind])
    else:
        samples = array.array("h" if kind == "int16" else "f", bytes(
            (2 if kind == "int16" else 4) * frames * channels))
    # The cheapest way to the address of the first byte: a ctypes view of it.
    return samples, ctypes.addressof(ctypes.c_char.from_buffer(samples)) if frames else 0


def _shorten(samples: Any, frames: int, channels: int) -> Any:
    if numpy is not None:
        return samples[:frames]
    del samples[frames * channels:]
    return samples


_INDEX, _KIND, _CHANNELS, _FRAMES = (_native.ENTRY_FIELDS[name]
                                     for name in ("index", "kind", "channels", "frames"))


class Entry:
    """One directory entry. For a sound, ``channels``, ``rate``, ``frames``
    and ``seconds`` are set (``seconds`` is None when the rate or channel
    count is 0); for other kinds they are None.

    ``name`` is the name as ``pcs2wav --list`` shows it, ``stored_name`` its
    bytes in the record (code page 932), ``wav_name`` the file pcs2wav
    writes for it (None when it writes none), ``broken_reason`` why a broken
    entry is broken.
    """

    __slots__ = ("archive", "index", "kind", "channels", "frames", "_info")

    def __init__(self, archive: "Archive", info: Tuple[Any, ...]):
        # `info` is the entry's pcs2wav_entry_info as a tuple of its fields;
        # its texts are the archive's, as long as it lives.
        self.archive = archive
        self._info = info
        self.index: int = info[_INDEX]
        kind = info[_KIND]
        self.kind: str = _native.KIND_WORDS[kind]
        sound = kind == _native.KIND_SOUND
        self.channels: Optional[int] = info[_CHANNELS] if sound else None
        self.frames: Optional[int] = info[_FRAMES] if sound else None

    def _field(self, name: str) -> Any:
        return self._info[_native.ENTRY_FIELDS[name]]

    @property
    def name(self) -> str:
        return _text(ctypes.string_at(self._field("name")))

    @property
    def size(self) -> int:
        return self._field("size")

    @property
    def stored_name(self) -> bytes:
        return ctypes.string_at(self._field("stored_name"), self._field("stored_name_size"))

    @property
    def wav_name(self) -> Optional[str]:
        address = self._field("wav_name")
        return _text(ctypes.string_at(address)) if address else None

    @property
    def broken_reason(self) -> Optional[str]:
        return _native.BROKEN_TEXTS.get(self._field("broken"))

    @property
    def rate(self) -> Optional[int]:
        return self._field("rate") if self.kind == "sound" else None

    @property
    def samples(self) -> Optional[int]:
        return self._field("samples") if self.kind == "sound" else None

    @property
    def seconds(self) -> Optional[float]:
        seconds = self._field("seconds")
        return seconds if self.kind == "sound" and seconds == seconds else None

    @property
    def wav_size(self) -> Optional[int]:
        return self._field("wav_size") if self.kind == "sound" else None

    def __repr__(self) -> str:
        if self.kind == "sound":
            return (f"<pcs2wav.Entry {self.index} {self.name!r} sound, {self.channels} ch, "
                    f"{self.rate} Hz, {self.frames} frames>")
        return f"<pcs2wav.Entry {self.index} {self.name!r} {self.kind}>"

    def _width(self) -> int:
        if self.kind != "sound":
            raise TypeError(f"entry {self.index} {self.name!r} is no sound ({self.kind})")
        return max(self.channels or 0, 1)

    def read(self, start: int = 0, count: Optional[int] = None, dtype: Any = "int16") -> Any:
        """The sound's frames from `start` on (`count` of them, or all):
        int16 as in its WAV file, or float32 scaled as soundfile scales
        (sample / 32768). With numpy an array of shape (frames,) for one
        channel, (frames, channels) for more; without it a flat
        ``array.array``. The samples are decoded straight into it."""
        frames = self.frames
        if frames is None:
            self._width()  # raises: no sound
        width = self.channels or 1
        format_code, kind = (_native.SAMPLES_INT16, "int16") if dtype == "int16" else \
            _sample_format(dtype)
        if start < 0 or start > frames:
            raise IndexError(f"frame {start} is beyond the entry's {frames}")
        available = frames - start
        count = available if count is None else min(max(count, 0), available)
        samples, address = _samples_array(count, width, kind)
        read = ctypes.c_size_t()
        fault = ctypes.c_void_p()
        result = lib.pcs2wav_entry_read(self.archive._handle or self.archive._live(),
                                        self.index, start, count,
                                        format_code, address, ctypes.byref(read),
                                        ctypes.byref(fault))
        if result != _native.OK:
            _check(result, fault)
        return samples if read.value == count else _shorten(samples, read.value, width)

    def wav_bytes(self) -> bytes:
        """The bytes of the entry's WAV file, as pcs2wav writes it."""
        self._width()
        buffer = ctypes.create_string_buffer(self.wav_size)
        written = ctypes.c_size_t()
        fault = ctypes.c_void_p()
        _check(lib.pcs2wav_entry_wav(self.archive._live(), self.index, buffer, self.wav_size,
                                     ctypes.byref(written), ctypes.byref(fault)), fault)
        return buffer.raw[:written.value]

    def open(self) -> "Decoder":
        """A decoder over the sound, to read it a piece at a time and seek."""
        self._width()
        return Decoder(self)


class Decoder:
    """A sound read a piece at a time: ``read(n)`` gives the next n frames,
    ``seek(frame)`` moves exactly (decoding from the first code again when
    it goes back), ``tell()`` says where it is. One thread at a time."""

    def __init__(self, entry: Entry):
        self.entry = entry
        self.channels = max(entry.channels or 0, 1)
        self.frames: int = entry.frames or 0
        handle = ctypes.c_void_p()
        fault = ctypes.c_void_p()
        _check(lib.pcs2wav_decoder_open(entry.archive._live(), entry.index,
                                        ctypes.byref(handle), ctypes.byref(fault)), fault)
        self._handle: Optional[int] = handle.value

    def _live(self) -> int:
        if not self._handle:
            raise ValueError("the decoder is closed")
        return self._handle

    def read(self, frames: int, dtype: Any = "int16") -> Any:
        format_code, kind = _sample_format(dtype)
        samples, address = _samples_array(max(frames, 0), self.channels, kind)
        read = ctypes.c_size_t()
        fault = ctypes.c_void_p()
        call = (lib.pcs2wav_decoder_read if format_code == _native.SAMPLES_INT16 else
                lib.pcs2wav_decoder_read_float)
        _check(call(self._live(), address, max(frames, 0), ctypes.byref(read),
                    ctypes.byref(fault)), fault)
        return samples if read.value == frames else _shorten(samples, read.value, self.channels)

    def seek(self, frame: int) -> None:
        fault = ctypes.c_void_p()
        _check(lib.pcs2wav_decoder_seek(self._live(), frame, ctypes.byref(fault)), fault)

    def tell(self) -> int:
        at = ctypes.c_uint64()
        _check(lib.pcs2wav_decoder_tell(self._live(), ctypes.byref(at)))
        return at.value

    def blocks(self, frames: int = 4096, dtype: Any = "int16") -> Iterator[Any]:
        """The rest of the sound in pieces of `frames` frames."""
        while True:
            piece = self.read(frames, dtype)
            if len(piece) == 0:
                return
            yield piece

    def close(self) -> None:
        if self._handle:
            lib.pcs2wav_decoder_close(self._handle)
            self._handle = None

    def __enter__(self) -> "Decoder":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()


# ---- Jobs -----------------------------------------------------------------------

@dataclass(frozen=True)
class Event:
    """What a job tells as it goes: ``kind`` is "begun", "started",
    "written", "fault", "finished", "unused", "planned" or "progress"."""
    kind: str
    entry_index: Optional[int] = None
    entry_name: Optional[str] = None
    file: Optional[str] = None
    bytes: int = 0
    chosen: int = 0
    done: int = 0
    fault: Optional[Fault] = None
    samples_done: int = 0
    samples_total: int = 0
    bytes_written: int = 0
    bytes_total: int = 0


_EVENT_KINDS = {1: "begun", 2: "started", 3: "written", 4: "fault", 5: "finished",
                6: "unused", 7: "planned", 8: "progress"}


def _event(e: _native.Event) -> Event:
    return Event(kind=_EVENT_KINDS.get(e.kind, "unknown"),
                 entry_index=e.entry_index if e.has_entry else None,
                 entry_name=_text(e.entry_name) if e.entry_name else None,
                 file=_text(e.file) if e.file else None, bytes=e.bytes, chosen=e.chosen,
                 done=e.done, fault=_fault(e.fault) if e.fault else None,
                 samples_done=e.samples_done, samples_total=e.samples_total,
                 bytes_written=e.bytes_written, bytes_total=e.bytes_total)


class _Job:
    """A job of the library on a thread of its own, while the calling thread
    hands its events to `progress`, watches `stop` and takes Ctrl+C: a stop
    ends it as pcs2wav ends it, and KeyboardInterrupt is raised when it has
    ended."""

    def __init__(self, progress: Optional[Callable[[Event], Any]], stop: Any):
        self.progress = progress
        self.stop = stop
        self.flag = ctypes.c_int(0)
        self.events: "queue.Queue[Event]" = queue.Queue()
        self.told: List[Event] = []

        def hear(user: Any, event: Any) -> int:
            self.events.put(_event(event.contents))
            return 0

        self.on_event = _native.EVENT_FN(hear)

    def run(self, call: Callable[[], int]) -> int:
        outcome: List[Any] = []

        def work() -> None:
            try:
                outcome.append(call())
            except BaseException as e:  # handed to the calling thread
                outcome.append(e)

        worker = threading.Thread(target=work, name="pcs2wav job", daemon=True)
        interrupted: Optional[BaseException] = None
        raised: Optional[BaseException] = None
        worker.start()
        while True:
            try:
                try:
                    event = self.events.get(timeout=0.05)
                except queue.Empty:
                    event = None
                if event is not None:
                    self.told.append(event)
                    if self.progress is not None and raised is None:
                        try:
                            self.progress(event)
                        except Exception as e:
                            raised = e
                            self.flag.value = 1
                if self.stop is not None and self.stop.is_set():
                    self.flag.value = 1
                if event is None and not worker.is_alive():
                    break
            except KeyboardInterrupt as e:
                interrupted = e
                self.flag.value = 1
        worker.join()
        if interrupted is not None:
            raise interrupted
        if raised is not None:
            raise raised
        if isinstance(outcome[0], BaseException):
            raise outcome[0]
        return outcome[0]

    def faults(self) -> List[Fault]:
        return [e.fault for e in self.told if e.kind == "fault" and e.fault is not None]


@dataclass
class ExtractResult:
    """What ``Archive.extract`` did: ``outcome`` is "completed" or "stopped";
    ``files`` the WAV files written (paths); ``faults`` the entries passed
    over; ``unused`` the choices that took no entry."""
    outcome: str
    chosen: int
    files: List[str] = field(default_factory=list)
    bytes_written: int = 0
    faults: List[Fault] = field(default_factory=list)
    unused: List[str] = field(default_factory=list)


@dataclass
class RewriteResult:
    """What ``rewrite`` did: ``outcome`` is "written", "planned" (a dry
    run) or "stopped"."""
    outcome: str
    replaced: int
    new_size: int


def _choices(select: Union[None, str, Iterable[str]]) -> List[str]:
    if select is None:
        return []
    return [select] if isinstance(select, str) else list(select)


def _char_array(texts: Sequence[bytes]) -> Any:
    return (ctypes.c_char_p * max(len(texts), 1))(*texts)


# ---- Archives -------------------------------------------------------------------

_ENTRY_INFO_SIZE = ctypes.sizeof(_native.EntryInfo)

class Archive:
    """An open voice archive: a sequence of its entries (``len``, iteration,
    indexing by number or by name), usable as a context manager.

    ``fault`` is what ended the directory before its last record, if
    anything did (the entries before it are there).
    """

    def __init__(self, source: Any, name: Optional[str] = None):
        self._keep: List[Any] = []  # what the library reads from
        handle = ctypes.c_void_p()
        fault = ctypes.c_void_p()
        if isinstance(source, (str, os.PathLike)):
            self.path: Optional[str] = os.fsdecode(source)
            if sys.platform == "win32":
                result = lib.pcs2wav_open_wide_path(self.path, ctypes.byref(handle),
                                                    ctypes.byref(fault))
            else:
                result = lib.pcs2wav_open_path(os.fsencode(source), ctypes.byref(handle),
                                               ctypes.byref(fault))
        elif isinstance(source, (bytes, bytearray, memoryview)):
            self.path = None
            data = bytes(source) if not isinstance(source, bytes) else source
            self._keep.append(data)
            label = (name or "<memory>").encode("utf-8")
            result = lib.pcs2wav_open_memory(ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p),
                                             len(data), label, ctypes.byref(handle),
                                             ctypes.byref(fault))
        elif hasattr(source, "readinto") and hasattr(source, "seek"):
            self.path = None
            result = self._open_file(source, name, handle, fault)
        else:
            raise TypeError("open() takes a path, bytes or a binary file object")
        _check(result, fault)
        self._handle: Optional[int] = handle.value
        self.name: str = name or self.path or "<memory>"
        count = ctypes.c_uint32()
        lib.pcs2wav_archive_entry_count(self._handle, ctypes.byref(count))
        self._count = count.value
        self._entries: Dict[int, Entry] = {}
        end = ctypes.c_void_p()
        lib.pcs2wav_archive_directory_fault(self._handle, ctypes.byref(end))
        self.fault: Optional[Fault] = _fault(end.value) if end.value else None

    def _open_file(self, file: Any, name: Optional[str], handle: Any, fault: Any) -> int:
        def read(user: Any, buffer: int, size: int) -> int:
            try:
                view = (ctypes.c_char * size).from_address(buffer)
                return file.readinto(memoryview(view).cast("B")) or 0
            except Exception:
                return -1

        def seek(user: Any, offset: int) -> int:
            try:
                file.seek(offset)
                return 0
            except Exception:
                return 1

        def size(user: Any, into: Any) -> int:
            try:
                into[0] = file.seek(0, os.SEEK_END)
                return 0
            except Exception:
                return 1

        io = _native.Io()
        io.struct_size = ctypes.sizeof(io)
        io.read, io.seek, io.size = _native.READ_FN(read), _native.SEEK_FN(seek), \
            _native.SIZE_FN(size)
        self._keep += [io, file]
        label = (name or getattr(file, "name", None) or "<file>")
        return lib.pcs2wav_open_io(ctypes.byref(io), os.fsdecode(label).encode("utf-8")
                                   if not isinstance(label, int) else b"<file>",
                                   ctypes.byref(handle), ctypes.byref(fault))

    def _live(self) -> int:
        if not self._handle:
            raise ValueError("the archive is closed")
        return self._handle

    def close(self) -> None:
        """Closes the archive; decoders opened from it go on working."""
        if getattr(self, "_handle", None):
            lib.pcs2wav_archive_close(self._handle)
            self._handle = None

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def __len__(self) -> int:
        return self._count

    def _entry(self, index: int) -> Entry:
        entry = self._entries.get(index)
        if entry is None:
            info = _native.EntryInfo()
            info.struct_size = _ENTRY_INFO_SIZE
            result = lib.pcs2wav_archive_entry(self._live(), index, ctypes.byref(info))
            if result != _native.OK:
                _check(result)
            entry = self._entries[index] = Entry(self, _native.ENTRY_LAYOUT.unpack(info))
        return entry

    def __iter__(self) -> Iterator[Entry]:
        for index in range(self._count):
            yield self._entry(index)

    def __getitem__(self, key: Union[int, str, slice]) -> Any:
        """By index (negative from the end), by slice, or by the name as
        ``pcs2wav --list`` shows it (the first entry of that name)."""
        if isinstance(key, slice):
            return [self._entry(i) for i in range(*key.indices(self._count))]
        if isinstance(key, str):
            index = ctypes.c_uint32()
            if lib.pcs2wav_archive_find(self._live(), key.encode("utf-8"),
                                        ctypes.byref(index)) != _native.OK:
                raise KeyError(key)
            return self._entry(index.value)
        if not isinstance(key, int):
            raise TypeError("entries are indexed by number or by name")
        if key < 0:
            key += self._count
        if not 0 <= key < self._count:
            raise IndexError(f"the archive has {self._count} entries")
        return self._entry(key)

    def __contains__(self, name: object) -> bool:
        if not isinstance(name, str):
            return False
        index = ctypes.c_uint32()
        return lib.pcs2wav_archive_find(self._live(), name.encode("utf-8"),
                                        ctypes.byref(index)) == _native.OK

    def __repr__(self) -> str:
        return f"<pcs2wav.Archive {self.name!r}, {self._count} entries>"

    def sounds(self) -> Iterator[Entry]:
        """The sound entries, in directory order."""
        return (entry for entry in self if entry.kind == "sound")

    def select(self, *patterns: str) -> List[Entry]:
        """The entries that any of the patterns takes, as ``pcs2wav -e``
        chooses: shell-style (``*``, ``?``, ``[...]``) on the names as listed,
        ``/`` matching the ``\\`` between folders, or ``#N`` / ``#N-M``."""
        texts = [p.encode("utf-8") for p in patterns]
        chosen = (ctypes.c_uint8 * max(self._count, 1))()
        result = lib.pcs2wav_archive_select(self._live(), _char_array(texts), len(texts),
                                            chosen, self._count, None)
        if result == _native.E_PATTERN:
            raise ValueError(f"a malformed entry choice among {list(patterns)!r}")
        _check(result)
        return [self._entry(i) for i in range(self._count) if chosen[i]]

    def extract(self, folder: PathLike, jobs: Optional[int] = None,
                select: Union[None, str, Iterable[str]] = None,
                progress: Optional[Callable[[Event], Any]] = None,
                stop: Any = None) -> ExtractResult:
        """Does what ``pcs2wav -o FOLDER`` does: every chosen sound becomes a
        WAV file in `folder` (made when missing), each complete before it
        appears. `jobs` entries at a time (default: one per processor);
        `select` a pattern or patterns as ``-e`` takes them; `progress`
        called with each Event on this thread; `stop` anything with
        ``is_set()`` (a threading.Event) that asks for a stop.

        Raises the Error that ended the conversion (an archive cut short, an
        output that cannot be written), its ``result`` telling what was done
        before; Ctrl+C stops it as pcs2wav stops, then raises
        KeyboardInterrupt."""
        texts = [c.encode("utf-8") for c in _choices(select)]
        job = _Job(progress, stop)
        options = _native.ConvertOptions()
        lib.pcs2wav_convert_options_init(ctypes.byref(options))
        options.jobs = jobs or 0
        choices = _char_array(texts)
        options.choices = ctypes.cast(choices, ctypes.POINTER(ctypes.c_char_p))
        options.choice_count = len(texts)
        options.on_event = job.on_event
        options.stop = ctypes.pointer(job.flag)
        done = _native.ConvertResult()
        done.struct_size = ctypes.sizeof(done)
        fault = ctypes.c_void_p()
        where = _path_bytes(folder)
        handle = self._live()
        code = job.run(lambda: lib.pcs2wav_archive_convert(
            handle, where, ctypes.byref(options), ctypes.byref(done), ctypes.byref(fault)))
        base = os.fsdecode(folder)
        result = ExtractResult(
            outcome=_native.OUTCOMES.get(done.outcome, "failed"), chosen=done.chosen,
            files=[os.path.join(base, e.file) for e in job.told if e.kind == "written" and e.file],
            bytes_written=done.bytes_written, unused=[e.file or "" for e in job.told
                                                      if e.kind == "unused"])
        told = job.faults()
        if code in (_native.OK, _native.E_STOPPED):
            result.faults = told
            return result
        ended = _take_fault(fault)
        if ended is None:
            _check(code)
        result.faults = told[:-1] if told and told[-1] == ended else told
        error = _error(ended)
        error.result = result
        raise error


def open(source: Any, name: Optional[str] = None) -> Archive:
    """Opens a voice archive: a path, the archive's bytes (``bytes``,
    ``bytearray``, ``memoryview``), or a binary file object with
    ``readinto`` and ``seek``. Raises NotAnArchiveError for a file that is
    no voice archive and FileError (an OSError) for one that cannot be
    opened. A directory cut short opens, its ``fault`` set."""
    return Archive(source, name)


def _write_wave(path: str, samples: Any, channels: int, rate: int) -> None:
    """A 16-bit PCM WAV file of the samples: int16 as they are, floats
    scaled back as read() scales them (× 32768, rounded, clipped)."""
    if numpy is not None and isinstance(samples, numpy.ndarray):
        data = samples
        if data.ndim == 2 and data.shape[1] != channels:
            raise ValueError(f"the samples have {data.shape[1]} channels; the entry has {channels}")
        if data.ndim > 2:
            raise ValueError("samples are (frames,) or (frames, channels)")
        if data.dtype.kind == "f":
            data = numpy.clip(numpy.rint(data.astype(numpy.float64) * 32768), -32768, 32767)
        data = numpy.ascontiguousarray(data, dtype="<i2")
        raw = data.tobytes()
    elif isinstance(samples, array.array):
        if samples.typecode == "f" or samples.typecode == "d":
            samples = array.array("h", (max(-32768, min(32767, round(s * 32768)))
                                        for s in samples))
        elif samples.typecode != "h":
            samples = array.array("h", samples)
        if sys.byteorder == "big":
            samples = array.array("h", samples)
            samples.byteswap()
        raw = samples.tobytes()
    else:
        raise TypeError("a replacement is a WAV path, a numpy array or an array.array")
    if len(raw) % (2 * max(channels, 1)):
        raise ValueError("the samples are not a whole number of frames")
    with wave.open(path, "wb") as out:
        out.setnchannels(max(channels, 1))
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(raw)


def rewrite(base: PathLike, output: Optional[PathLike],
            replacements: Union[Mapping[Union[int, str], Any], PathLike, Iterable[PathLike]],
            effort: int = 5, resize: bool = False, jobs: Optional[int] = None,
            dry_run: bool = False, progress: Optional[Callable[[Event], Any]] = None,
            stop: Any = None) -> RewriteResult:
    """Does what ``wav2pcs -o OUTPUT BASE ...`` does: a copy of `base` in
    which the replaced entries carry new codes, proved before it is put in
    place; `base` is never changed.

    `replacements` maps an entry, by index or by name (as listed), to its
    new samples: a WAV path, or a numpy array (int16, or floats as read()
    gives them; (frames,) or (frames, channels)) or array.array. A path or
    a list of paths (WAV files, or folders laid out as pcs2wav writes them)
    is matched by name as wav2pcs matches them.

    Raises ReplacementError (a ValueError) when a replacement cannot be
    used, with every fault in ``faults``; FileError for a file that cannot
    be read or written."""
    paths: List[bytes] = []
    indexes: List[int] = []
    with tempfile.TemporaryDirectory(prefix="pcs2wav-") as scratch:
        if isinstance(replacements, Mapping):
            arrays = any(not isinstance(v, (str, bytes, os.PathLike))
                         for v in replacements.values())
            names = any(isinstance(k, str) for k in replacements)
            archive = open(base) if arrays or names else None
            try:
                for n, (key, value) in enumerate(replacements.items()):
                    if isinstance(key, str):
                        matching = [e.index for e in archive if e.name == key]
                        if not matching:
                            raise KeyError(f"no entry is named {key!r}")
                        if len(matching) > 1:
                            raise ValueError(f"entries {matching} are all named {key!r}: "
                                             "give the index")
                        key = matching[0]
                    if isinstance(value, (str, bytes, os.PathLike)):
                        paths.append(_path_bytes(value))
                    else:
                        entry = archive[key]
                        if entry.kind != "sound":
                            raise TypeError(f"entry {key} {entry.name!r} is no sound")
                        path = os.path.join(scratch, f"{n}.wav")
                        _write_wave(path, value, entry.channels or 1, entry.rate or 0)
                        paths.append(_path_bytes(path))
                    indexes.append(int(key))
            finally:
                if archive is not None:
                    archive.close()
        elif isinstance(replacements, (str, bytes, os.PathLike)):
            paths, indexes = [_path_bytes(replacements)], [-1]
        else:
            paths = [_path_bytes(p) for p in replacements]
            indexes = [-1] * len(paths)

        job = _Job(progress, stop)
        options = _native.RewriteOptions()
        lib.pcs2wav_rewrite_options_init(ctypes.byref(options))
        texts = _char_array(paths)
        numbers = (ctypes.c_int64 * max(len(indexes), 1))(*indexes)
        options.replacements = ctypes.cast(texts, ctypes.POINTER(ctypes.c_char_p))
        options.indexes = ctypes.cast(numbers, ctypes.POINTER(ctypes.c_int64))
        options.replacement_count = len(paths)
        options.resize = 1 if resize else 0
        options.dry_run = 1 if dry_run else 0
        options.effort = effort
        options.jobs = jobs or 0
        options.on_event = job.on_event
        options.stop = ctypes.pointer(job.flag)
        done = _native.RewriteResult()
        done.struct_size = ctypes.sizeof(done)
        fault = ctypes.c_void_p()
        source = _path_bytes(base)
        target = _path_bytes(output) if output is not None else None
        code = job.run(lambda: lib.pcs2wav_rewrite(source, target, ctypes.byref(options),
                                                   ctypes.byref(done), ctypes.byref(fault)))
    result = RewriteResult(outcome=_native.OUTCOMES.get(done.outcome, "failed"),
                           replaced=done.replaced, new_size=done.new_size)
    if code in (_native.OK, _native.E_STOPPED):
        return result
    first = _take_fault(fault)
    if first is None:
        _check(code)
    error = _error(first, job.faults())
    error.result = result
    raise error
