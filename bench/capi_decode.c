/* The C decoder alone, for bench/python_compare.sh: the archive opened and
 * every sound entry decoded through libpcs2wav's decoder handle into a
 * buffer of its own, as the Python module opens it and reads each into an
 * array. Prints the seconds of the best of ROUNDS rounds and the samples
 * decoded.
 *
 *   capi_decode ARCHIVE.PCS [ROUNDS]
 */
#include <pcs2wav/pcs2wav.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  pcs2wav_archive* archive = NULL;
  uint32_t count = 0, i;
  int rounds = argc > 2 ? atoi(argv[2]) : 3, round;
  double best = 1e9;
  unsigned long long samples = 0;
  long checksum = 0;
  if (argc < 2) {
    fprintf(stderr, "usage: capi_decode ARCHIVE.PCS [ROUNDS]\n");
    return 2;
  }
  for (round = 0; round < rounds; ++round) {
    double start = now(), took;
    samples = 0;
    if (pcs2wav_open_path(argv[1], &archive, NULL) != PCS2WAV_OK) {
      fprintf(stderr, "capi_decode: cannot open %s\n", argv[1]);
      return 1;
    }
    pcs2wav_archive_entry_count(archive, &count);
    for (i = 0; i < count; ++i) {
      pcs2wav_entry_info info;
      pcs2wav_decoder* decoder = NULL;
      int16_t* buffer;
      size_t read = 0, width;
      memset(&info, 0, sizeof info);
      info.struct_size = sizeof info;
      pcs2wav_archive_entry(archive, i, &info);
      if (info.kind != PCS2WAV_KIND_SOUND) continue;
      width = info.channels ? info.channels : 1;
      buffer = malloc((size_t)info.frames * width * sizeof *buffer + 2);
      if (!buffer || pcs2wav_decoder_open(archive, i, &decoder, NULL) != PCS2WAV_OK ||
          pcs2wav_decoder_read(decoder, buffer, (size_t)info.frames, &read, NULL) != PCS2WAV_OK) {
        fprintf(stderr, "capi_decode: entry %u failed\n", i);
        return 1;
      }
      checksum += buffer[read / 2];
      samples += read * width;
      pcs2wav_decoder_close(decoder);
      free(buffer);
    }
    pcs2wav_archive_close(archive);
    took = now() - start;
    if (took < best) best = took;
  }
  printf("%.4f %llu %ld\n", best, samples, checksum);
  return 0;
}
