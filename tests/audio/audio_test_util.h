/* Small helpers shared by the audio tests: fixture paths, files, and the
   decoder's own reference output to compare ours with. */
#ifndef QM_TESTS_AUDIO_TEST_UTIL_H
#define QM_TESTS_AUDIO_TEST_UTIL_H

#include <cstdint>
#include <string>
#include <vector>

std::string fixturePath(const std::string &name);
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

/* A fresh folder under the system's temporary one, removed with the object. */
class TempDir {
public:
  TempDir();
  ~TempDir();
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

private:
  std::string dir_;
};

/* The whole file decoded by libmpg123 in its plain, native setup: interleaved
   stereo 16-bit samples. Empty if it does not decode. */
std::vector<int16_t> referenceDecode(const std::string &path);

/* A mono sine of `amplitude` at `frequency` Hz, 44 100 samples a second. */
std::vector<float> sine(double frequency, double amplitude, int count);

/* What playback's spectrum is at song frame `heard` of interleaved stereo
   `song`: the 512 frames around it in mono, silence outside the song. */
std::vector<float> referenceSpectrum(const std::vector<int16_t> &song, int64_t heard);

/* A recording cut into the pieces of `song` it plays, in order, with
   silence around them: where in the song each piece starts and how many
   frames it runs, and the silent frames recorded before it began. */
struct Piece {
  size_t start, frames, silentBefore;
};
/* Each piece must begin at the song frame given in `starts` (-1: wherever
   the previous one ended); false, with a message, when the recording holds
   anything else. */
bool splitIntoPieces(const std::vector<int16_t> &recording,
                     const std::vector<int16_t> &song, const std::vector<int64_t> &starts,
                     std::vector<Piece> *pieces, std::string *message);

/* The threads of this process now. */
int threadCount();

/* A driver name SDL does not have: BASS_Init then opens the silent stand-in. */
extern const char *const NO_SUCH_DRIVER;
/* The SDL audio driver the next BASS_Init opens. */
void useDriver(const char *name);
/* SDL's disk driver, recording into `file` and waiting `delayMs` after each
   buffer: less than a buffer's length plays faster than real time. */
void useDiskDriver(const std::string &file, const char *delayMs);
/* The disk driver's recording as interleaved stereo samples. */
std::vector<int16_t> readRecording(const std::string &file);
/* BASS_Free and no driver chosen: what every audio test leaves behind. */
void resetAudio();

bool allZero(const std::vector<float> &values);

#endif
