/* Our audio library: the calls the player makes to play and measure its music.
   One MP3 stream at a time, decoded to 44 100 Hz 16-bit stereo whatever the
   file's own rate and channel count, so 176.4 bytes are always a millisecond.
   Without a usable output device it plays silently in real time. All calls
   from one thread (the main one). */
#ifndef QM_AUDIO_BASS_H
#define QM_AUDIO_BASS_H

#include <cstdint>

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
typedef DWORD HSTREAM;

#define BASS_DATA_FFT512 0x80000001u /* 256 magnitudes of a 512-point FFT */
#define BASS_POS_BYTE 0u             /* position in bytes of decoded audio */

/* device -1 is the default output; freq must be 44100. */
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void *win, const void *clsid);

/* Opens an MP3 file (mem must be false, offset and length 0: the whole
   file). Returns 0 when the file cannot be opened or decoded. Only one stream
   exists; a new one replaces (and stops) the old. */
HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length,
                              DWORD flags);

/* Starts playback; with restart, from the beginning even if playing. */
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);

/* With BASS_DATA_FFT512: writes 256 floats into buffer, the spectrum of what
   is being heard now (zeros before anything is heard and after the end).
   Returns the bytes written, or (DWORD)-1 on failure; when handle names no
   stream the buffer is still filled with zeros. */
DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length);

/* Bytes of decoded audio heard so far: never decreasing while playing,
   stopping at the last byte at the end; 0 when handle names no stream. */
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);

/* Stops playback and releases everything; harmless twice or before Init. */
BOOL BASS_Free(void);

#endif
