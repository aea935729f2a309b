#include "script/register_classes.h"

#include "scene/renderer.h"
#include "scene/sprite.h"
#include "slb/class.h"

void registerClasses() {
  SLB::Manager *manager = SLB::Manager::defaultManager();
  SLB::Class<Renderer>("demo::Renderer", manager)
      .constructor()
      .set<&Renderer::log>("log")
      .set<&Renderer::time>("time")
      .set<&Renderer::beat>("beat")
      .set<&Renderer::getFFT>("getFFT");
  SLB::Class<Sprite>("demo::Sprite", manager)
      .constructor()
      .set<&Sprite::setVisible>("setVisible")
      .set<&Sprite::setPosRotScaleAlpha>("setPosRotScaleAlpha")
      .set<&Sprite::load>("load")
      .set<&Sprite::unload>("unload")
      .set<&Sprite::render>("render");
}
