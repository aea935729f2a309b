/* The MP3 decoder and the spectrum from arbitrary bytes, through a decode
   stream: read the start of the song (all of a short one) in reads of
   varied sizes, checking position and spectrum on the way and the length at
   the end, then seek back into it and past the end and check that the same
   frames come out. No device and no thread, so an input takes only as long
   as decoding it; the cap keeps that short, since the decoder's paths lie in
   the headers and frames, not in how many of them there are. */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio/bass.h"
#include "fuzz_util.h"

namespace {

const DWORD FAILED = 0xFFFFFFFFu;
const QWORD NO_LENGTH = ~QWORD(0);
/* Whole buffers, single frames, and counts that end inside a frame. */
const DWORD READ_BYTES[] = {4096 * 4, 1000 * 4 + 3, 4, 17 * 4 + 1, 2048 * 4 + 2};
const uint64_t MAX_FRAMES = 8192; /* read of one input: 0.19 s */
const size_t MARK_FRAMES = 1024;  /* compared after the seek */

void checkSpectrum(HSTREAM h) {
  float magnitudes[256];
  FUZZ_CHECK(BASS_ChannelGetData(h, magnitudes, BASS_DATA_FFT512) == sizeof magnitudes);
  /* Samples lie in [-1, 1): no bin can exceed twice full scale. */
  for (float m : magnitudes)
    FUZZ_CHECK(std::isfinite(m) && m >= 0.0f && m <= 2.01f);
}

/* Copies what of frames [first, first + n) falls in [mark, mark + kept.size()/2). */
void keepMarked(const int16_t *frames, uint64_t first, size_t n, uint64_t mark,
                std::vector<int16_t> &kept) {
  uint64_t end = mark + kept.size() / 2;
  uint64_t from = first > mark ? first : mark;
  uint64_t to = first + n < end ? first + n : end;
  if (from < to)
    std::memcpy(&kept[(from - mark) * 2], frames + (from - first) * 2, (to - from) * 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool up = BASS_Init(0, 44100, 0, nullptr, nullptr);
  FUZZ_CHECK(up);
  std::string path = fuzz::inputFile(data, size, ".mp3");
  HSTREAM h = BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  if (!h)
    return 0;
  /* From a scan of the frame headers: a damaged frame that is counted there
     but decodes to nothing makes it longer than the song, so only its form
     is checked here, and the exact length once the end has been read. */
  QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
  FUZZ_CHECK(length == NO_LENGTH || length % 4 == 0);
  uint64_t mark = length == NO_LENGTH ? 0 : length / 4 / 3; /* a third in */
  if (mark > MAX_FRAMES / 2)
    mark = MAX_FRAMES / 2;
  std::vector<int16_t> kept(MARK_FRAMES * 2, 0);

  static int16_t buffer[4096 * 2];
  QWORD total = 0;
  checkSpectrum(h);
  bool ended = false;
  for (int i = 0; total / 4 < MAX_FRAMES; i++) {
    DWORD want = READ_BYTES[i % (sizeof READ_BYTES / sizeof READ_BYTES[0])];
    DWORD got = BASS_ChannelGetData(h, buffer, want);
    if (got == FAILED) {
      ended = true;
      break;
    }
    FUZZ_CHECK(got % 4 == 0 && got <= want);
    FUZZ_CHECK(got > 0 || want < 4);
    keepMarked(buffer, total / 4, got / 4, mark, kept);
    total += got;
    FUZZ_CHECK(BASS_ChannelGetPosition(h, BASS_POS_BYTE) == total);
    checkSpectrum(h);
  }
  if (ended) {
    FUZZ_CHECK(BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED);
    FUZZ_CHECK(BASS_ChannelGetLength(h, BASS_POS_BYTE) == total);
  }

  /* Back to the mark (the end, if the scan promised more than there was):
     the frames decoded from the start the first time. */
  if (mark > total / 4)
    mark = total / 4;
  FUZZ_CHECK(BASS_ChannelSetPosition(h, mark * 4, BASS_POS_BYTE));
  FUZZ_CHECK(BASS_ChannelGetPosition(h, BASS_POS_BYTE) == mark * 4);
  checkSpectrum(h);
  uint64_t markedFrames = total / 4 - mark < MARK_FRAMES ? total / 4 - mark : MARK_FRAMES;
  DWORD again = markedFrames == 0 ? FAILED : static_cast<DWORD>(markedFrames * 4);
  FUZZ_CHECK(BASS_ChannelGetData(h, buffer, static_cast<DWORD>(markedFrames * 4)) ==
             again);
  FUZZ_CHECK(std::memcmp(buffer, kept.data(), markedFrames * 4) == 0);

  /* Past the end: held at the end, nothing more to read. */
  if (!ended)
    return 0;
  FUZZ_CHECK(BASS_ChannelSetPosition(h, total + 4 * 12345 + 2, BASS_POS_BYTE));
  FUZZ_CHECK(BASS_ChannelGetPosition(h, BASS_POS_BYTE) == total);
  FUZZ_CHECK(BASS_ChannelGetData(h, buffer, 4096) == FAILED);
  checkSpectrum(h);
  return 0;
}
