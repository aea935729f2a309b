/* The script's side of a capture's drawing: while a frame is recorded, every
   sprite draw goes to its draw list instead of the drawing target, and the
   images drawn are kept (as copies of their sprites) until every list that
   draws them has been drawn, however soon the script lets go of them. Used
   on the script's thread only. */
#ifndef QM_CAPTURE_FRAME_RECORDER_H
#define QM_CAPTURE_FRAME_RECORDER_H

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "capture/draw_list.h"
#include "scene/sprite.h"

struct ShelvedImage {
  uint64_t number;
  std::unique_ptr<Sprite> holder; /* keeps the image; its copy allocates nothing */
  long lists = 0;                 /* draw lists on their way that draw it */
  uint64_t lastList = 0;          /* the last list that counted it */
};

class FrameRecorder {
public:
  FrameRecorder() = default;
  ~FrameRecorder() { clear(); }
  FrameRecorder(const FrameRecorder &) = delete;
  FrameRecorder &operator=(const FrameRecorder &) = delete;

  /* Draws go to list from now on, which is emptied first; it must have
     been released since it was last recorded. */
  void begin(DrawList &list);
  void end();
  /* The list has been drawn: its images are no longer kept for it, and
     those nobody holds any more are let go. */
  void release(DrawList &list);
  /* Every image let go; the lists recorded must not be drawn after. */
  void clear();
  /* A draw could not be recorded (no memory): the frame is not whole. */
  bool failed() const { return failed_; }

private:
  static void sink(const Sprite &sprite, const SpriteDraw &draw, uint8_t alpha);
  void record(const Sprite &sprite, const SpriteDraw &draw, uint8_t alpha);

  std::unordered_map<const long *, ShelvedImage> shelf_; /* by the image's count */
  DrawList *list_ = nullptr;
  uint64_t lists_ = 0; /* recorded so far, the one being recorded too */
  uint64_t nextNumber_ = 0;
  bool failed_ = false;
};

#endif
