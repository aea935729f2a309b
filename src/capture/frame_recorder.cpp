#include "capture/frame_recorder.h"

#include <exception>

static FrameRecorder *recording = nullptr;

void FrameRecorder::begin(DrawList &list) {
  list.draws.clear();
  list.images.clear();
  list_ = &list;
  lists_++;
  recording = this;
  spriteDrawSink = sink;
}

void FrameRecorder::end() {
  spriteDrawSink = nullptr;
  recording = nullptr;
  list_ = nullptr;
}

void FrameRecorder::sink(const Sprite &sprite, const SpriteDraw &draw, uint8_t alpha) {
  if (recording)
    recording->record(sprite, draw, alpha);
}

/* Called from inside a bound method: it must not throw. */
void FrameRecorder::record(const Sprite &sprite, const SpriteDraw &draw, uint8_t alpha) {
  if (failed_)
    return;
  try {
    /* The count of holders lives as long as the image, and the shelf's own
       holder keeps it alive: while shelved, it names this image only. */
    auto found = shelf_.find(sprite.holders);
    if (found == shelf_.end()) {
      ShelvedImage image{nextNumber_++, std::make_unique<Sprite>(sprite), 0, 0};
      found = shelf_.emplace(sprite.holders, std::move(image)).first;
    }
    ShelvedImage &image = found->second;
    if (image.lastList != lists_) {
      list_->images.push_back(&image);
      image.lastList = lists_;
      image.lists++;
    }
    list_->draws.push_back({image.number, sprite.surface, draw, alpha});
  } catch (const std::exception &) {
    failed_ = true;
  }
}

void FrameRecorder::release(DrawList &list) {
  for (ShelvedImage *image : list.images)
    image->lists--;
  list.images.clear();
  list.draws.clear();
  for (auto it = shelf_.begin(); it != shelf_.end();) {
    bool unheld = it->second.lists == 0 && *it->second.holder->holders == 1;
    it = unheld ? shelf_.erase(it) : std::next(it);
  }
}

void FrameRecorder::clear() {
  end();
  shelf_.clear();
}
