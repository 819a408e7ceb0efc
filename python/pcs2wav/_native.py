"""libpcs2wav's C API as ctypes declares it: the library, its structures,
callback types and functions. Nothing here is meant for users of the
module; ``pcs2wav`` builds its classes on it.

The library is found as ``PCS2WAV_LIBRARY`` names it, else by its SONAME
(``libpcs2wav.so.0``) through the system's loader, or as ``pcs2wav.dll``
beside this module or on the DLL search path on Windows.
"""

from __future__ import annotations

import ctypes
import os
import struct
import sys
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char_p, c_double, c_int,
                    c_int16, c_int64, c_size_t, c_uint, c_uint8, c_uint16,
                    c_uint32, c_uint64, c_void_p)

OK = 0
E_ARGUMENT = 1
E_HANDLE = 2
E_RANGE = 3
E_NOT_SOUND = 4
E_BUFFER = 5
E_FAULT = 6
E_STOPPED = 7
E_NO_MEMORY = 8
E_PATTERN = 9

KIND_SOUND = 1
LANGUAGE_ENGLISH = 0
LANGUAGE_JAPANESE = 1
SAMPLES_INT16 = 1
SAMPLES_FLOAT32 = 2

EVENT_BEGUN = 1
EVENT_ENTRY_STARTED = 2
EVENT_FILE_WRITTEN = 3
EVENT_FAULT = 4
EVENT_ENTRY_FINISHED = 5
EVENT_CHOICE_UNUSED = 6
EVENT_PLANNED = 7
EVENT_PROGRESS = 8

OUTCOMES = {1: "completed", 2: "stopped", 3: "failed", 4: "fatal",
            5: "written", 6: "planned", 7: "refused"}


def _load() -> ctypes.CDLL:
    named = os.environ.get("PCS2WAV_LIBRARY")
    if named:
        return ctypes.CDLL(named)
    if sys.platform == "win32":
        beside = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pcs2wav.dll")
        return ctypes.CDLL(beside if os.path.exists(beside) else "pcs2wav.dll")
    return ctypes.CDLL("libpcs2wav.so.0")


lib = _load()


class WaveFormat(Structure):
    _fields_ = [("format_tag", c_uint16), ("pcm", c_uint16), ("channels", c_uint16),
                ("block_align", c_uint16), ("sample_rate", c_uint32),
                ("bits_per_sample", c_uint16), ("reserved", c_uint16)]


class FaultInfo(Structure):
    _fields_ = [("struct_size", c_size_t), ("code", c_int), ("file", c_char_p),
                ("has_entry", c_int), ("entry_index", c_uint32), ("entry_name", c_char_p),
                ("entry_name_cp932", c_void_p), ("entry_name_cp932_size", c_size_t),
                ("reason", c_char_p), ("system_error", c_int), ("other_file", c_char_p),
                ("name", c_char_p), ("other_entry_count", c_size_t), ("found", c_uint64),
                ("needed", c_uint64), ("found_format", WaveFormat),
                ("needed_format", WaveFormat)]


class EntryInfo(Structure):
    _fields_ = [("struct_size", c_size_t), ("index", c_uint32), ("kind", c_int),
                ("broken", c_int), ("name", c_char_p), ("name_cp932", c_void_p),
                ("name_cp932_size", c_size_t), ("stored_name", c_void_p),
                ("stored_name_size", c_size_t), ("name_needs_escapes", c_int),
                ("size", c_uint32), ("data_position", c_uint64), ("channels", c_uint16),
                ("block_align", c_uint16), ("rate", c_uint32), ("byte_rate", c_uint32),
                ("bits_per_sample", c_uint16), ("reserved", c_uint16),
                ("samples", c_uint64), ("frames", c_uint64), ("seconds", c_double),
                ("wav_name", c_char_p), ("wav_size", c_uint64)]


READ_FN = CFUNCTYPE(c_int64, c_void_p, c_void_p, c_size_t)
SEEK_FN = CFUNCTYPE(c_int, c_void_p, c_uint64)
SIZE_FN = CFUNCTYPE(c_int, c_void_p, POINTER(c_uint64))


class Io(Structure):
    _fields_ = [("struct_size", c_size_t), ("read", READ_FN), ("seek", SEEK_FN),
                ("size", SIZE_FN), ("user", c_void_p)]


class Event(Structure):
    _fields_ = [("struct_size", c_size_t), ("kind", c_int), ("has_entry", c_int),
                ("entry_index", c_uint32), ("entry_name", c_char_p), ("file", c_char_p),
                ("bytes", c_uint64), ("chosen", c_uint32), ("done", c_uint32),
                ("fault", c_void_p), ("samples_done", c_uint64), ("samples_total", c_uint64),
                ("bytes_written", c_uint64), ("bytes_total", c_uint64)]


EVENT_FN = CFUNCTYPE(c_int, c_void_p, POINTER(Event))


class ConvertOptions(Structure):
    _fields_ = [("struct_size", c_size_t), ("jobs", c_uint), ("choices", POINTER(c_char_p)),
                ("choice_count", c_size_t), ("on_event", EVENT_FN), ("user", c_void_p),
                ("stop", POINTER(c_int))]


class ConvertResult(Structure):
    _fields_ = [("struct_size", c_size_t), ("outcome", c_int), ("chosen", c_uint32),
                ("files_written", c_uint32), ("passed_over", c_uint32),
                ("unused_choices", c_uint32), ("bytes_written", c_uint64)]


class RewriteOptions(Structure):
    _fields_ = [("struct_size", c_size_t), ("replacements", POINTER(c_char_p)),
                ("indexes", POINTER(c_int64)), ("replacement_count", c_size_t),
                ("resize", c_int), ("dry_run", c_int), ("effort", c_int), ("jobs", c_uint),
                ("on_event", EVENT_FN), ("user", c_void_p), ("stop", POINTER(c_int))]


class RewriteResult(Structure):
    _fields_ = [("struct_size", c_size_t), ("outcome", c_int), ("replaced", c_uint32),
                ("faults", c_uint32), ("new_size", c_uint64)]


def _declare(name: str, restype, *argtypes) -> None:
    function = getattr(lib, name)
    function.restype = restype
    function.argtypes = list(argtypes)


P = c_void_p
_declare("pcs2wav_version", c_uint)
_declare("pcs2wav_version_string", c_char_p)
_declare("pcs2wav_result_text", c_char_p, c_int)
_declare("pcs2wav_fault_get", c_int, P, POINTER(FaultInfo))
_declare("pcs2wav_fault_other_entry", c_int, P, c_size_t, POINTER(c_uint32), POINTER(c_char_p))
_declare("pcs2wav_fault_text", c_int, P, c_int, POINTER(c_char_p))
_declare("pcs2wav_fault_code_name", c_int, c_int, POINTER(c_char_p))
_declare("pcs2wav_fault_free", c_int, P)
_declare("pcs2wav_open_path", c_int, c_char_p, POINTER(P), POINTER(P))
if sys.platform == "win32":
    _declare("pcs2wav_open_wide_path", c_int, ctypes.c_wchar_p, POINTER(P), POINTER(P))
_declare("pcs2wav_open_memory", c_int, P, c_size_t, c_char_p, POINTER(P), POINTER(P))
_declare("pcs2wav_open_io", c_int, POINTER(Io), c_char_p, POINTER(P), POINTER(P))
_declare("pcs2wav_archive_close", c_int, P)
_declare("pcs2wav_archive_entry_count", c_int, P, POINTER(c_uint32))
_declare("pcs2wav_archive_entry", c_int, P, c_uint32, POINTER(EntryInfo))
_declare("pcs2wav_archive_find", c_int, P, c_char_p, POINTER(c_uint32))
_declare("pcs2wav_archive_directory_fault", c_int, P, POINTER(P))
_declare("pcs2wav_archive_select", c_int, P, POINTER(c_char_p), c_size_t, POINTER(c_uint8),
         c_size_t, POINTER(c_uint8))
_declare("pcs2wav_kind_name", c_int, c_int, POINTER(c_char_p))
_declare("pcs2wav_broken_text", c_int, c_int, POINTER(c_char_p))
_declare("pcs2wav_decoder_open", c_int, P, c_uint32, POINTER(P), POINTER(P))
_declare("pcs2wav_decoder_close", c_int, P)
_declare("pcs2wav_decoder_format", c_int, P, POINTER(c_uint16), POINTER(c_uint32),
         POINTER(c_uint64))
_declare("pcs2wav_decoder_read", c_int, P, P, c_size_t, POINTER(c_size_t), POINTER(P))
_declare("pcs2wav_decoder_read_float", c_int, P, P, c_size_t, POINTER(c_size_t), POINTER(P))
_declare("pcs2wav_decoder_seek", c_int, P, c_uint64, POINTER(P))
_declare("pcs2wav_decoder_tell", c_int, P, POINTER(c_uint64))
_declare("pcs2wav_entry_read", c_int, P, c_uint32, c_uint64, c_size_t, c_int, P,
         POINTER(c_size_t), POINTER(P))
_declare("pcs2wav_entry_wav_size", c_int, P, c_uint32, POINTER(c_uint64))
_declare("pcs2wav_entry_wav", c_int, P, c_uint32, P, c_size_t, POINTER(c_size_t), POINTER(P))
_declare("pcs2wav_convert_options_init", c_int, POINTER(ConvertOptions))
_declare("pcs2wav_archive_convert", c_int, P, c_char_p, POINTER(ConvertOptions),
         POINTER(ConvertResult), POINTER(P))
_declare("pcs2wav_rewrite_options_init", c_int, POINTER(RewriteOptions))
_declare("pcs2wav_rewrite", c_int, c_char_p, c_char_p, POINTER(RewriteOptions),
         POINTER(RewriteResult), POINTER(P))

# The words of every kind and broken reason, read once.
KIND_WORDS = {}
for _kind in (1, 2, 3):
    _word = c_char_p()
    lib.pcs2wav_kind_name(_kind, ctypes.byref(_word))
    KIND_WORDS[_kind] = _word.value.decode()
BROKEN_TEXTS = {}
for _broken in (1, 2, 3):
    _word = c_char_p()
    lib.pcs2wav_broken_text(_broken, ctypes.byref(_word))
    BROKEN_TEXTS[_broken] = _word.value.decode()
del _kind, _broken, _word


def layout(structure) -> struct.Struct:
    """A struct.Struct that reads a ctypes structure's bytes into a tuple of
    its fields, at the offsets ctypes gives them: one call instead of an
    attribute access for each field."""
    codes = {1: "B", 2: "H", 4: "I", 8: "Q"}
    signed = {ctypes.c_int: "i", ctypes.c_int64: "q", ctypes.c_double: "d"}
    text, at = "=", 0
    for name, kind in structure._fields_:
        offset = getattr(structure, name).offset
        text += "x" * (offset - at)
        text += signed.get(kind) or codes[ctypes.sizeof(kind)]
        at = offset + ctypes.sizeof(kind)
    text += "x" * (ctypes.sizeof(structure) - at)
    return struct.Struct(text)


ENTRY_LAYOUT = layout(EntryInfo)
ENTRY_FIELDS = {name: i for i, (name, _) in enumerate(EntryInfo._fields_)}
