/* The output device keeps alsa-lib quiet while SDL's audio is up and gives
   the library its own handler back afterwards. */
#include <gtest/gtest.h>

#include <SDL.h>
#include <alsa/error.h>

#include <cstdlib>

#include "audio/output_device.h"
#include "audio/sdl_output.h"

namespace {

void silence(void *, int16_t *frames, int count, FillTiming) {
  for (int i = 0; i < count * 2; i++)
    frames[i] = 0;
}

class OutputDeviceAlsa : public testing::TestWithParam<const char *> {
protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", GetParam(), 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

/* Quiet exactly while SDL's audio is up: not at all when no driver starts. */
bool quietWhileUp(snd_lib_error_handler_t before) {
  return (snd_lib_error != before) == (SDL_WasInit(SDL_INIT_AUDIO) != 0);
}

TEST_P(OutputDeviceAlsa, QuietWhileOpenAndRestoredAfter) {
  snd_lib_error_handler_t before = snd_lib_error;
  {
    OutputDevice device;
    device.open(&silence, nullptr);
    EXPECT_TRUE(quietWhileUp(before));
    device.close();
    EXPECT_EQ(snd_lib_error, before);
    device.open(&silence, nullptr); /* again, and closed by the destructor */
    EXPECT_TRUE(quietWhileUp(before));
  }
  EXPECT_EQ(snd_lib_error, before);
}

TEST(OutputDevice, LatencyIsOneBufferExceptOnPulseAudio) {
  struct Case {
    const char *driver;
    int buffer, latency;
  } cases[] = {
      {"pulseaudio", 1024, 1600}, {"pulseaudio", 512, 800}, {"alsa", 1024, 1024},
      {"dummy", 1024, 1024},      {"disk", 2048, 2048},     {nullptr, 1024, 1024},
  };
  for (const Case &c : cases)
    EXPECT_EQ(driverLatencyFrames(c.driver, c.buffer), c.latency)
        << (c.driver ? c.driver : "stand-in") << ", buffer " << c.buffer;
}

/* A real driver, one that always opens, and one that does not exist. */
INSTANTIATE_TEST_SUITE_P(Drivers, OutputDeviceAlsa,
                         testing::Values("alsa", "dummy", "no_such_driver"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

/* SDL's audio threads may already be reading the handler: it is not touched. */
TEST(OutputDevice, LeavesAlsaAloneWhenSdlAudioIsAlreadyUp) {
  for (const char *driver : {"alsa", "dummy"}) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    snd_lib_error_handler_t before = snd_lib_error;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << driver;
    {
      OutputDevice device;
      device.open(&silence, nullptr);
      EXPECT_EQ(snd_lib_error, before) << driver;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_EQ(snd_lib_error, before) << driver;
  }
  unsetenv("SDL_AUDIODRIVER");
}

} // namespace
