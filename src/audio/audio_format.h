/* The one format the library decodes to and every layer counts in:
   44 100 Hz, 16-bit signed stereo, whatever the file's own format. */
#ifndef QM_AUDIO_AUDIO_FORMAT_H
#define QM_AUDIO_AUDIO_FORMAT_H

constexpr int AUDIO_RATE = 44100; /* frames a second */
constexpr int AUDIO_CHANNELS = 2;
constexpr int SAMPLE_BYTES = 2;
constexpr int FRAME_BYTES = AUDIO_CHANNELS * SAMPLE_BYTES;

/* Bytes of position a millisecond, 176.4, rounded to single precision and
   then widened (5780275 / 32768): the music clock divides by exactly this. */
constexpr double BYTES_PER_MS = static_cast<double>(176.4f);

#endif
