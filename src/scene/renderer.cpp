/*
 * Answers a script's music queries through Renderer: time and beat come from the music clock, and
 * spectrum bins from the fft array.
 */
#include "scene/renderer.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "common/music_clock.h"

Renderer *currentRenderer = nullptr;

Renderer::Renderer() : fft() {
  std::cout << "created renderer\n";
  currentRenderer = this;
}

Renderer::~Renderer() {
  std::cout << "destroyed renderer\n";
  currentRenderer = nullptr;
}

void Renderer::log(std::string text) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  std::cout << '\n';
}

uint32_t Renderer::time() { return musicTimeMs(); }

uint32_t Renderer::beat() { return musicBeat(); }

float Renderer::getFFT(int index) {
  // fft holds 256 bins, so an index such as 256 or -1 throws rather than reading past the array.
  if (index < 0 || index > 255)
    throw std::out_of_range("getFFT: index " + std::to_string(index) +
                            " is outside 0..255");
  return fft[index];
}
