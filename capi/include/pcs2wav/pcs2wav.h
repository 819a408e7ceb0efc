/*
 * libpcs2wav: voice archives (.PCS files of named entries, the sounds coded
 * as 4-bit IMA ADPCM) read, decoded to 16-bit PCM, converted into WAV files
 * and rewritten with new voices, from C.
 *
 * Every name of the library begins pcs2wav_ or PCS2WAV_. Every call returns
 * a result code (PCS2WAV_OK or a PCS2WAV_E_ code), except the few that
 * cannot fail: pcs2wav_version, pcs2wav_version_string and
 * pcs2wav_result_text. The library never prints, never ends the process and
 * keeps no global state: all that it knows lives in the handles it gives.
 *
 * Handles and threads:
 *   - pcs2wav_archive: may be used from several threads at once. Its
 *     directory is read once, when it is opened, and never changes; its
 *     reads through callbacks (pcs2wav_open_io) are made one at a time.
 *   - pcs2wav_decoder: one thread at a time. Any number of decoders, of the
 *     same archive or of others, may run on different threads at once.
 *   - pcs2wav_fault: never changes once made; free it exactly once.
 *   - pcs2wav_archive_convert and pcs2wav_rewrite run on the calling thread
 *     and call its on_event there, in order. Their work runs on a pool of
 *     threads, which read the stop flag and, for an archive opened with
 *     pcs2wav_open_io, call its read callbacks (one at a time).
 * A decoder keeps what it reads from alive: an archive may be closed before
 * its decoders. Memory given to pcs2wav_open_memory must stay valid and
 * unchanged until the archive and all of its decoders are closed.
 *
 * Structures that callers fill or read begin with struct_size, which the
 * caller sets to sizeof the structure as its header declares it: a later
 * library that grows a structure reads and writes only the bytes that the
 * caller's size covers, and an older one leaves the fields it does not know
 * as the caller set them (zero them first). Every other type is opaque.
 *
 * Texts are UTF-8. Entry names are stored in code page 932 (Shift-JIS); the
 * library gives them as `pcs2wav --list` shows them (decoded, with \xNN for
 * bytes that are not valid code page 932 and for control characters) and as
 * their stored bytes.
 */
#ifndef PCS2WAV_PCS2WAV_H
#define PCS2WAV_PCS2WAV_H

#include <stddef.h>
#include <stdint.h>
#if defined(_WIN32)
#include <wchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; pcs2wav_version() gives the library's. */
#define PCS2WAV_VERSION_MAJOR 1
#define PCS2WAV_VERSION_MINOR 0
#define PCS2WAV_VERSION_PATCH 0
#define PCS2WAV_VERSION_STRING "1.0.0"
#define PCS2WAV_VERSION_NUMBER \
  (PCS2WAV_VERSION_MAJOR * 10000 + PCS2WAV_VERSION_MINOR * 100 + PCS2WAV_VERSION_PATCH)
/* The ABI's number, in the library's SONAME (libpcs2wav.so.0). */
#define PCS2WAV_ABI_VERSION 0

#if defined(_WIN32)
#define PCS2WAV_CALL __cdecl
#if defined(PCS2WAV_BUILDING_LIBRARY)
#define PCS2WAV_API __declspec(dllexport)
#else
#define PCS2WAV_API __declspec(dllimport)
#endif
#else
#define PCS2WAV_CALL
#if defined(PCS2WAV_BUILDING_LIBRARY)
#define PCS2WAV_API __attribute__((visibility("default")))
#else
#define PCS2WAV_API
#endif
#endif

/* ---- Result codes ---------------------------------------------------- */

#define PCS2WAV_OK 0
#define PCS2WAV_E_ARGUMENT 1  /* a pointer is NULL, a size or value is out of bounds */
#define PCS2WAV_E_HANDLE 2    /* not a live handle of the kind the call takes */
#define PCS2WAV_E_RANGE 3     /* an entry index or a frame beyond the end */
#define PCS2WAV_E_NOT_SOUND 4 /* the entry is no sound (other data, or broken) */
#define PCS2WAV_E_BUFFER 5    /* the caller's buffer is too small */
#define PCS2WAV_E_FAULT 6     /* the engine reported a fault: see the fault given */
#define PCS2WAV_E_STOPPED 7   /* a job ended at its stop flag or its on_event */
#define PCS2WAV_E_NO_MEMORY 8 /* nothing could be allocated */
#define PCS2WAV_E_PATTERN 9   /* an entry choice is malformed ("#x", "#5-2") */

/* The version of the library that runs: PCS2WAV_VERSION_NUMBER's form. */
PCS2WAV_API unsigned PCS2WAV_CALL pcs2wav_version(void);
/* "1.0.0". */
PCS2WAV_API const char* PCS2WAV_CALL pcs2wav_version_string(void);
/* What a result code means, in English; a code it does not know gives
   "unknown result code". */
PCS2WAV_API const char* PCS2WAV_CALL pcs2wav_result_text(int result);

/* ---- Faults ---------------------------------------------------------- */

/* What went wrong, as the engine reports it: a code and its facts. */
typedef struct pcs2wav_fault pcs2wav_fault;

#define PCS2WAV_FAULT_OPEN_ERROR 1      /* a file cannot be opened or created */
#define PCS2WAV_FAULT_NOT_CONVERTIBLE 2 /* the file is no voice archive */
#define PCS2WAV_FAULT_READ_ERROR 3      /* the archive could not be read */
#define PCS2WAV_FAULT_BROKEN_ARCHIVE 4  /* its directory ends before its last record */
#define PCS2WAV_FAULT_BROKEN_ENTRY 5    /* an entry's record or data is inconsistent */
#define PCS2WAV_FAULT_ENTRY_TOO_LARGE 6 /* the entry's WAV would pass the 32-bit sizes */
#define PCS2WAV_FAULT_WRITE_ERROR 7     /* writing or closing an output failed */
#define PCS2WAV_FAULT_NO_MEMORY 8
#define PCS2WAV_FAULT_OUTPUT_FOLDER_UNUSABLE 9
/* A replacement of pcs2wav_rewrite cannot be used. */
#define PCS2WAV_FAULT_FOLDER_UNREADABLE 10
#define PCS2WAV_FAULT_FOLDER_HOLDS_NO_WAVE 11
#define PCS2WAV_FAULT_NO_SUCH_ENTRY 12 /* found: the index asked for; needed: the entry count */
#define PCS2WAV_FAULT_NOT_A_SOUND 13
#define PCS2WAV_FAULT_MATCHES_NO_ENTRY 14 /* name: the output name no sound has */
#define PCS2WAV_FAULT_MATCHES_SEVERAL 15  /* the other entries: those it matches */
#define PCS2WAV_FAULT_TWO_FILES_ONE_ENTRY 16
#define PCS2WAV_FAULT_NOT_WAVE 17
#define PCS2WAV_FAULT_OTHER_CONTAINER 18 /* name: what it is ("an RF64 file") */
#define PCS2WAV_FAULT_WAVE_TRUNCATED 19
#define PCS2WAV_FAULT_NO_FORMAT_CHUNK 20
#define PCS2WAV_FAULT_BAD_FORMAT_CHUNK 21
#define PCS2WAV_FAULT_NO_DATA_CHUNK 22
#define PCS2WAV_FAULT_PARTIAL_SAMPLE_FRAME 23 /* found: data bytes; needed: a frame's */
#define PCS2WAV_FAULT_WRONG_FORMAT 24         /* found_format, needed_format */
#define PCS2WAV_FAULT_TOO_LONG 25             /* found samples, needed samples */
#define PCS2WAV_FAULT_SHARES_BYTES 26
#define PCS2WAV_FAULT_BEYOND_32_BITS 27
#define PCS2WAV_FAULT_OUTPUT_IS_INPUT 28 /* other_file: the input it is */
#define PCS2WAV_FAULT_REWRITE_MISMATCH 29

typedef struct pcs2wav_wave_format {
  uint16_t format_tag; /* as stored */
  uint16_t pcm;        /* 1: PCM (tag 1, or extensible with the PCM sub-format) */
  uint16_t channels;
  uint16_t block_align;
  uint32_t sample_rate;
  uint16_t bits_per_sample;
  uint16_t reserved;
} pcs2wav_wave_format;

typedef struct pcs2wav_fault_info {
  size_t struct_size;
  int code;         /* PCS2WAV_FAULT_ */
  const char* file; /* the file concerned, "" when none */
  int has_entry;    /* the fault is about the entry below */
  uint32_t entry_index;
  const char* entry_name; /* as --list shows it */
  const char* entry_name_cp932;
  size_t entry_name_cp932_size;
  const char* reason; /* the system's, "" when none */
  int system_error;   /* errno's number for reason, 0 when it has none */
  const char* other_file;
  const char* name;
  size_t other_entry_count; /* pcs2wav_fault_other_entry */
  uint64_t found;
  uint64_t needed;
  pcs2wav_wave_format found_format;
  pcs2wav_wave_format needed_format;
} pcs2wav_fault_info;

/* The fault's fields; the texts are the fault's own, valid until it is
   freed (or, for a fault given to on_event, until on_event returns). */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_fault_get(const pcs2wav_fault* fault,
                                               pcs2wav_fault_info* info);
/* One of the other entries the fault names (MATCHES_SEVERAL, SHARES_BYTES). */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_fault_other_entry(const pcs2wav_fault* fault, size_t i,
                                                       uint32_t* index, const char** name);

#define PCS2WAV_LANGUAGE_ENGLISH 0
/* The texts the window shows ("ファイルオープンエラー！" and the path); a fault
   the window never shows has its English text. */
#define PCS2WAV_LANGUAGE_JAPANESE 1
/* The fault as a person reads it: one or more lines, no final line feed.
   The English text ends with the system's reason, where there is one. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_fault_text(const pcs2wav_fault* fault, int language,
                                                const char** text);
/* The fault's code in a word, as pcs2wav --json gives it: "open-error". */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_fault_code_name(int code, const char** word);
PCS2WAV_API int PCS2WAV_CALL pcs2wav_fault_copy(const pcs2wav_fault* fault, pcs2wav_fault** copy);
/* NULL is accepted and does nothing. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_fault_free(pcs2wav_fault* fault);

/* ---- Opening an archive ---------------------------------------------- */

typedef struct pcs2wav_archive pcs2wav_archive;

/* Each opens the archive, checks its header and reads its whole directory.
   A file that is no voice archive is PCS2WAV_E_FAULT with NOT_CONVERTIBLE,
   one that cannot be opened OPEN_ERROR. `fault`, when not NULL, receives
   the fault of a PCS2WAV_E_FAULT (free it with pcs2wav_fault_free), else
   NULL. A directory that ends early still opens: see
   pcs2wav_archive_directory_fault. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_open_path(const char* path, pcs2wav_archive** archive,
                                               pcs2wav_fault** fault);
#if defined(_WIN32)
PCS2WAV_API int PCS2WAV_CALL pcs2wav_open_wide_path(const wchar_t* path, pcs2wav_archive** archive,
                                                    pcs2wav_fault** fault);
#endif
/* Over `size` bytes at `data`, which are not copied. `name` (may be NULL)
   stands for the archive in faults. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_open_memory(const void* data, size_t size, const char* name,
                                                 pcs2wav_archive** archive, pcs2wav_fault** fault);

/* A reader of the caller's own: as dr_wav's and libsndfile's virtual I/O. */
typedef struct pcs2wav_io {
  size_t struct_size;
  /* Reads up to `size` bytes from the current position into `buffer`: the
     count read, or -1 on an error. Fewer than asked is fine: it is asked
     again for the rest; 0 before the end of the file is an error. */
  int64_t(PCS2WAV_CALL* read)(void* user, void* buffer, size_t size);
  /* Moves to `offset` from the start; 0, or nonzero on an error. */
  int(PCS2WAV_CALL* seek)(void* user, uint64_t offset);
  /* The file's length in bytes; 0, or nonzero on an error. Asked once. */
  int(PCS2WAV_CALL* size)(void* user, uint64_t* size);
  void* user;
} pcs2wav_io;
/* A read that fails, ends early or gives more than asked is READ_ERROR,
   in the header as anywhere else. The callbacks are called one at a time,
   never after the archive and its decoders are closed. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_open_io(const pcs2wav_io* io, const char* name,
                                             pcs2wav_archive** archive, pcs2wav_fault** fault);

/* NULL is accepted and does nothing. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_archive_close(pcs2wav_archive* archive);

/* ---- The directory --------------------------------------------------- */

#define PCS2WAV_KIND_SOUND 1  /* the data begins "ACCS": 4-bit IMA ADPCM */
#define PCS2WAV_KIND_OTHER 2  /* other data, passed over by pcs2wav */
#define PCS2WAV_KIND_BROKEN 3 /* unusable, for the reason in `broken` */

#define PCS2WAV_BROKEN_NONE 0
#define PCS2WAV_BROKEN_NAME_TOO_LONG 1
#define PCS2WAV_BROKEN_DATA_OUTSIDE_FILE 2
#define PCS2WAV_BROKEN_HEADER_CUT 3

typedef struct pcs2wav_entry_info {
  size_t struct_size;
  uint32_t index;
  int kind;         /* PCS2WAV_KIND_ */
  int broken;       /* PCS2WAV_BROKEN_ */
  const char* name; /* as --list shows it */
  /* The name as the entry is known: its stored bytes to the first NUL. */
  const char* name_cp932;
  size_t name_cp932_size;
  /* All of the record's name bytes, NULs and all. */
  const uint8_t* stored_name;
  size_t stored_name_size;
  int name_needs_escapes; /* name shows some bytes as \xNN */
  uint32_t size;          /* of the entry's data, in bytes */
  uint64_t data_position; /* where its data begins in the archive */
  /* Of a sound (else 0): its format as stored, its interleaved samples, its
     frames (samples / channels; a channel count of 0 counts as 1), and its
     length in seconds (a NaN when channels or rate is 0). */
  uint16_t channels;
  uint16_t block_align;
  uint32_t rate;
  uint32_t byte_rate;
  uint16_t bits_per_sample;
  uint16_t reserved;
  uint64_t samples;
  uint64_t frames;
  double seconds;
  /* The file pcs2wav writes for it, relative to its output folder ('/'
     between folders), or NULL when it writes none: no sound, or a name
     that is not code page 932 or would leave the folder. */
  const char* wav_name;
  uint64_t wav_size; /* of a sound: its WAV file's bytes */
} pcs2wav_entry_info;

/* The entries read: EntryCount, or fewer when the directory ended early. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_archive_entry_count(const pcs2wav_archive* archive,
                                                         uint32_t* count);
/* The texts live as long as the archive. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_archive_entry(const pcs2wav_archive* archive, uint32_t index,
                                                   pcs2wav_entry_info* info);
/* The first entry whose name, as --list shows it, is `name`: PCS2WAV_E_RANGE
   when none is. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_archive_find(const pcs2wav_archive* archive, const char* name,
                                                  uint32_t* index);
/* What ended the directory before its EntryCount records (BROKEN_ARCHIVE,
   READ_ERROR, NO_MEMORY), owned by the archive; NULL when nothing did. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_archive_directory_fault(const pcs2wav_archive* archive,
                                                             const pcs2wav_fault** fault);
/* Chooses entries as pcs2wav -e does: each choice a shell-style pattern
   matched against the name as --list shows it ('/' matches the '\' between
   folders), or "#N" / "#N-M" by index. chosen[i] becomes 1 for each entry
   that some choice takes, else 0 (entry_count bytes); used[j], when not
   NULL, 1 for each choice that took an entry. No choice takes every entry.
   A malformed index is PCS2WAV_E_PATTERN. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_archive_select(const pcs2wav_archive* archive,
                                                    const char* const* choices, size_t count,
                                                    uint8_t* chosen, size_t chosen_size,
                                                    uint8_t* used);
/* "sound", "other", "broken": as --list names them. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_kind_name(int kind, const char** word);
/* Why an entry is broken, in English: "the name is longer than a record's
   32 bytes". */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_broken_text(int broken, const char** text);

/* ---- Samples --------------------------------------------------------- */

/* The samples are those of the entry's WAV file, channels interleaved, in
   the host's byte order. Each sample follows from every code before it, so
   a seek decodes from the first code again (backwards) or decodes the codes
   in between (forwards); memory stays at one piece either way. */
typedef struct pcs2wav_decoder pcs2wav_decoder;

PCS2WAV_API int PCS2WAV_CALL pcs2wav_decoder_open(const pcs2wav_archive* archive, uint32_t index,
                                                  pcs2wav_decoder** decoder, pcs2wav_fault** fault);
/* NULL is accepted and does nothing. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_decoder_close(pcs2wav_decoder* decoder);
PCS2WAV_API int PCS2WAV_CALL pcs2wav_decoder_format(const pcs2wav_decoder* decoder,
                                                    uint16_t* channels, uint32_t* rate,
                                                    uint64_t* frames);
/* Up to `frames` frames from the current one into `buffer` (room for
   frames × channels samples); *read gets the count, fewer only at the end.
   A read error is PCS2WAV_E_FAULT (READ_ERROR), *read then the frames
   given before it. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_decoder_read(pcs2wav_decoder* decoder, int16_t* buffer,
                                                  size_t frames, size_t* read,
                                                  pcs2wav_fault** fault);
/* The same as floats: each sample / 32768, as libsndfile reads 16-bit PCM. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_decoder_read_float(pcs2wav_decoder* decoder, float* buffer,
                                                        size_t frames, size_t* read,
                                                        pcs2wav_fault** fault);
/* To `frame` (at most the total: PCS2WAV_E_RANGE beyond it). */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_decoder_seek(pcs2wav_decoder* decoder, uint64_t frame,
                                                  pcs2wav_fault** fault);
PCS2WAV_API int PCS2WAV_CALL pcs2wav_decoder_tell(const pcs2wav_decoder* decoder, uint64_t* frame);

#define PCS2WAV_SAMPLES_INT16 1
#define PCS2WAV_SAMPLES_FLOAT32 2
/* A decoder's work in one call: `count` frames from `start` into `buffer`
   (int16_t or float, as `format` says); *read gets the frames given. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_entry_read(const pcs2wav_archive* archive, uint32_t index,
                                                uint64_t start, size_t count, int format,
                                                void* buffer, size_t* read, pcs2wav_fault** fault);

/* ---- WAV files ------------------------------------------------------- */

/* The bytes of the entry's WAV file, as pcs2wav writes it. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_entry_wav_size(const pcs2wav_archive* archive, uint32_t index,
                                                    uint64_t* size);
/* Into `buffer`: PCS2WAV_E_BUFFER, and nothing written, when `size` is
   smaller than pcs2wav_entry_wav_size gives; *written gets the bytes. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_entry_wav(const pcs2wav_archive* archive, uint32_t index,
                                               void* buffer, size_t size, size_t* written,
                                               pcs2wav_fault** fault);
/* Takes `size` bytes; 0, or nonzero to refuse them (nothing more is given). */
typedef int(PCS2WAV_CALL* pcs2wav_write_fn)(void* user, const void* data, size_t size);
/* A piece at a time, in order, as pcs2wav -c writes it: a refusal is
   PCS2WAV_E_FAULT with WRITE_ERROR. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_entry_wav_write(const pcs2wav_archive* archive, uint32_t index,
                                                     pcs2wav_write_fn write, void* user,
                                                     pcs2wav_fault** fault);

/* ---- Jobs: pcs2wav and wav2pcs --------------------------------------- */

#define PCS2WAV_EVENT_BEGUN 1          /* chosen: the entries to convert */
#define PCS2WAV_EVENT_ENTRY_STARTED 2  /* an entry's work has started */
#define PCS2WAV_EVENT_FILE_WRITTEN 3   /* file (its path), bytes */
#define PCS2WAV_EVENT_FAULT 4          /* fault: as it is found */
#define PCS2WAV_EVENT_ENTRY_FINISHED 5 /* a chosen entry is done with */
#define PCS2WAV_EVENT_CHOICE_UNUSED 6  /* file: a choice that took no entry */
#define PCS2WAV_EVENT_PLANNED 7        /* chosen: the replacements; bytes_total */
#define PCS2WAV_EVENT_PROGRESS 8       /* the samples and bytes counts */

typedef struct pcs2wav_event {
  size_t struct_size;
  int kind; /* PCS2WAV_EVENT_ */
  int has_entry;
  uint32_t entry_index;
  const char* entry_name; /* as --list shows it */
  const char* file;
  uint64_t bytes;
  uint32_t chosen;
  uint32_t done; /* chosen entries finished so far; blocks encoded so far */
  const pcs2wav_fault* fault;
  uint64_t samples_done;
  uint64_t samples_total;
  uint64_t bytes_written;
  uint64_t bytes_total;
} pcs2wav_event;
/* Told on the job's calling thread; the event and its texts last for the
   call. Nonzero asks the job to stop, as the stop flag does. */
typedef int(PCS2WAV_CALL* pcs2wav_event_fn)(void* user, const pcs2wav_event* event);

#define PCS2WAV_OUTCOME_COMPLETED 1 /* every chosen entry was handled */
#define PCS2WAV_OUTCOME_STOPPED 2   /* stopped between two entries */
#define PCS2WAV_OUTCOME_FAILED 3    /* the archive could not be read to its end */
#define PCS2WAV_OUTCOME_FATAL 4     /* an output could not be written */
#define PCS2WAV_OUTCOME_WRITTEN 5   /* the new archive is in place */
#define PCS2WAV_OUTCOME_PLANNED 6   /* a dry run, checked and planned */
#define PCS2WAV_OUTCOME_REFUSED 7   /* a replacement or the output cannot be used */

typedef struct pcs2wav_convert_options {
  size_t struct_size;
  unsigned jobs;              /* entries at a time, 1 to 256; 0: one per processor */
  const char* const* choices; /* as pcs2wav_archive_select; none: every entry */
  size_t choice_count;
  pcs2wav_event_fn on_event; /* may be NULL */
  void* user;
  /* Nonzero asks for a stop: the entries in progress are finished, no
     other is started. Read from any thread; set it with an atomic store
     (a sig_atomic_t store from a signal handler will do). May be NULL. */
  const volatile int* stop;
} pcs2wav_convert_options;

typedef struct pcs2wav_convert_result {
  size_t struct_size;
  int outcome; /* COMPLETED, STOPPED, FAILED, FATAL */
  uint32_t chosen;
  uint32_t files_written;
  uint32_t passed_over; /* entries told as faults while the walk went on */
  uint32_t unused_choices;
  uint64_t bytes_written;
} pcs2wav_convert_result;

/* Sets struct_size and the defaults (every entry, a job per processor). */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_convert_options_init(pcs2wav_convert_options* options);
/* What pcs2wav -o FOLDER does with the archive: every chosen sound entry
   becomes a WAV file in `folder` (made when missing), each written under a
   temporary name and put in place only when complete. PCS2WAV_OK when the
   walk completed (passed_over and unused_choices may still be nonzero: then
   pcs2wav exits with 1), PCS2WAV_E_STOPPED, or PCS2WAV_E_FAULT with the
   fault that ended it (FAILED or FATAL). `options` and `result` may be
   NULL. */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_archive_convert(const pcs2wav_archive* archive,
                                                     const char* folder,
                                                     const pcs2wav_convert_options* options,
                                                     pcs2wav_convert_result* result,
                                                     pcs2wav_fault** fault);

#define PCS2WAV_EFFORT_MIN 0
#define PCS2WAV_EFFORT_DEFAULT 5
#define PCS2WAV_EFFORT_MAX 9

typedef struct pcs2wav_rewrite_options {
  size_t struct_size;
  /* wav2pcs's replacements: each a WAV file, or a folder searched for
     *.wav, matched by the name pcs2wav writes for an entry; or, where
     indexes[i] is 0 or more, the file for the entry at that index. */
  const char* const* replacements;
  const int64_t* indexes; /* NULL, or one per replacement: -1 matches by name */
  size_t replacement_count;
  int resize;  /* let a replaced entry's length change */
  int dry_run; /* check and plan, write nothing */
  int effort;  /* 0 (fastest) to 9 */
  unsigned jobs;
  pcs2wav_event_fn on_event;
  void* user;
  const volatile int* stop;
} pcs2wav_rewrite_options;

typedef struct pcs2wav_rewrite_result {
  size_t struct_size;
  int outcome;       /* WRITTEN, PLANNED, REFUSED, FAILED, STOPPED */
  uint32_t replaced; /* entries planned */
  uint32_t faults;   /* faults told */
  uint64_t new_size; /* of the new archive, once planned */
} pcs2wav_rewrite_result;

/* Sets struct_size and wav2pcs's defaults (effort 5, a job per processor). */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_rewrite_options_init(pcs2wav_rewrite_options* options);
/* What wav2pcs -o OUTPUT BASE REPLACEMENT... does: a copy of `base` in which
   the replaced entries carry new codes, proved by reading it back before it
   is put in place; `base` is never changed. PCS2WAV_OK when it is written
   (or planned), PCS2WAV_E_STOPPED, or PCS2WAV_E_FAULT with the first fault
   (on_event tells each). */
PCS2WAV_API int PCS2WAV_CALL pcs2wav_rewrite(const char* base, const char* output,
                                             const pcs2wav_rewrite_options* options,
                                             pcs2wav_rewrite_result* result, pcs2wav_fault** fault);

#ifdef __cplusplus
}
#endif

#endif /* PCS2WAV_PCS2WAV_H */
