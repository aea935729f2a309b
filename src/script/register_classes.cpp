/*
 * Exposes Renderer and Sprite to Lua under the demo namespace, each with a default constructor and
 * its script-callable methods bound by name.
 */
#include "script/register_classes.h"

#include "scene/renderer.h"
#include "scene/sprite.h"
#include "slb/class.h"

void registerClasses() {
  SLB::Class<Renderer>("demo::Renderer")
      .constructor()
      .set<&Renderer::log>("log")
      .set<&Renderer::time>("time")
      .set<&Renderer::beat>("beat")
      .set<&Renderer::getFFT>("getFFT");
  SLB::Class<Sprite>("demo::Sprite")
      .constructor()
      .set<&Sprite::setVisible>("setVisible")
      .set<&Sprite::setPosRotScaleAlpha>("setPosRotScaleAlpha")
      .set<&Sprite::load>("load")
      .set<&Sprite::unload>("unload")
      .set<&Sprite::render>("render");
}
