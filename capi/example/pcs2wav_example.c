/* A first program with libpcs2wav: lists an archive, reads the first sound
 * and seeks in it, converts every sound into a folder, and puts the first
 * sound's WAV file back into a copy of the archive.
 *
 *   pcs2wav_example ARCHIVE.PCS FOLDER
 *
 * Build it with: cc pcs2wav_example.c $(pkg-config --cflags --libs pcs2wav)
 */
#include <pcs2wav/pcs2wav.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Prints what went wrong, and frees the fault. */
static int fail(const char* what, int result, pcs2wav_fault* fault) {
  const char* text = NULL;
  if (fault && pcs2wav_fault_text(fault, PCS2WAV_LANGUAGE_ENGLISH, &text) == PCS2WAV_OK) {
    fprintf(stderr, "%s: %s\n", what, text);
  } else {
    fprintf(stderr, "%s: %s\n", what, pcs2wav_result_text(result));
  }
  pcs2wav_fault_free(fault);
  return 1;
}

static int PCS2WAV_CALL on_event(void* user, const pcs2wav_event* event) {
  (void)user;
  if (event->kind == PCS2WAV_EVENT_FILE_WRITTEN) {
    printf("wrote %s (%llu bytes)\n", event->file, (unsigned long long)event->bytes);
  }
  return 0; /* nonzero would ask the job to stop */
}

int main(int argc, char** argv) {
  pcs2wav_archive* archive = NULL;
  pcs2wav_fault* fault = NULL;
  uint32_t count = 0, i, first_sound = UINT32_MAX;
  int result;
  if (argc != 3) {
    fprintf(stderr, "usage: pcs2wav_example ARCHIVE.PCS FOLDER\n");
    return 2;
  }
  printf("libpcs2wav %s\n", pcs2wav_version_string());

  /* 1. Open the archive and list its directory. */
  result = pcs2wav_open_path(argv[1], &archive, &fault);
  if (result != PCS2WAV_OK) return fail(argv[1], result, fault);
  pcs2wav_archive_entry_count(archive, &count);
  for (i = 0; i < count; ++i) {
    pcs2wav_entry_info info;
    const char* kind = "";
    memset(&info, 0, sizeof info);
    info.struct_size = sizeof info;
    pcs2wav_archive_entry(archive, i, &info);
    pcs2wav_kind_name(info.kind, &kind);
    if (info.kind == PCS2WAV_KIND_SOUND) {
      printf("%u\t%s\t%s\t%u Hz\t%llu frames\t%.3f s\n", i, kind, info.name, info.rate,
             (unsigned long long)info.frames, info.seconds);
      if (first_sound == UINT32_MAX) first_sound = i;
    } else {
      printf("%u\t%s\t%s\n", i, kind, info.name);
    }
  }

  /* 2. Read the first sound's samples, then seek back and read again. */
  if (first_sound != UINT32_MAX) {
    pcs2wav_decoder* decoder = NULL;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint64_t frames = 0;
    int16_t* samples;
    int16_t again[2];
    size_t read = 0, got = 0;
    result = pcs2wav_decoder_open(archive, first_sound, &decoder, &fault);
    if (result != PCS2WAV_OK) return fail("decoder", result, fault);
    pcs2wav_decoder_format(decoder, &channels, &rate, &frames);
    if (channels == 0) channels = 1;
    samples = malloc((size_t)frames * channels * sizeof *samples + 1);
    if (!samples) return fail("samples", PCS2WAV_E_NO_MEMORY, NULL);
    result = pcs2wav_decoder_read(decoder, samples, (size_t)frames, &read, &fault);
    if (result != PCS2WAV_OK) return fail("read", result, fault);
    if (frames > 0) {
      result = pcs2wav_decoder_seek(decoder, frames / 2, &fault);
      if (result != PCS2WAV_OK) return fail("seek", result, fault);
      pcs2wav_decoder_read(decoder, again, 1, &got, NULL);
      printf("entry %u: %zu frames read; frame %llu is %d again after a seek\n", first_sound, read,
             (unsigned long long)(frames / 2), again[0]);
      if (got != 1 || again[0] != samples[(frames / 2) * channels]) {
        fprintf(stderr, "the seek gave another sample\n");
        return 1;
      }
    }
    free(samples);
    pcs2wav_decoder_close(decoder);
  }

  /* 3. Convert every sound into FOLDER, as pcs2wav -o FOLDER does. */
  {
    pcs2wav_convert_options options;
    pcs2wav_convert_result done;
    pcs2wav_convert_options_init(&options);
    options.on_event = on_event;
    memset(&done, 0, sizeof done);
    done.struct_size = sizeof done;
    result = pcs2wav_archive_convert(archive, argv[2], &options, &done, &fault);
    if (result != PCS2WAV_OK) return fail("convert", result, fault);
    printf("%u files written\n", done.files_written);
  }

  /* 4. Put the first sound's WAV file back into a copy: FOLDER/new.PCS. */
  if (first_sound != UINT32_MAX) {
    pcs2wav_entry_info info;
    pcs2wav_rewrite_options options;
    pcs2wav_rewrite_result done;
    char wav[4096], output[4096];
    const char* replacements[1];
    int64_t indexes[1];
    memset(&info, 0, sizeof info);
    info.struct_size = sizeof info;
    pcs2wav_archive_entry(archive, first_sound, &info);
    snprintf(wav, sizeof wav, "%s/%s", argv[2], info.wav_name);
    snprintf(output, sizeof output, "%s/new.PCS", argv[2]);
    replacements[0] = wav;
    indexes[0] = first_sound;
    pcs2wav_rewrite_options_init(&options);
    options.replacements = replacements;
    options.indexes = indexes;
    options.replacement_count = 1;
    memset(&done, 0, sizeof done);
    done.struct_size = sizeof done;
    result = pcs2wav_rewrite(argv[1], output, &options, &done, &fault);
    if (result != PCS2WAV_OK) return fail("rewrite", result, fault);
    printf("wrote %s: %u entry replaced, %llu bytes\n", output, done.replaced,
           (unsigned long long)done.new_size);
  }
  pcs2wav_archive_close(archive);
  return 0;
}
