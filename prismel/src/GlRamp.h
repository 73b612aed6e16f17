// The gamma ramp applied by SDL's OpenGL renderer itself: the finished frame
// goes onto the window through a small shader that looks each channel up in a
// 256-texel copy of the ramp, in place of the plain copy that shows it. No
// pixel leaves the GL side and no pass is added: the ramp costs three look-ups
// a pixel instead of a read-back, a pass over the bytes on the CPU and an
// upload. Exact: a channel c of the frame is
// sampled as c / 255, turned back into c, and the ramp's byte is written as
// it is.
#pragma once
#include <SDL.h>
#include <memory>
#include <string>
#include "GammaRamp.h"

namespace prismel {

class GlRamp {
 public:
  // Null, with the reason in `why`, where the renderer is not SDL's OpenGL
  // one or its GL lacks what the pass needs.
  static std::unique_ptr<GlRamp> Create(SDL_Renderer* renderer, std::string& why);
  ~GlRamp();
  GlRamp(const GlRamp&) = delete;
  GlRamp& operator=(const GlRamp&) = delete;

  // Draws `from` into `to` (a render target of its size, or null: the
  // window, stretched over it) with every colour channel through `ramp`.
  // Leaves `to` the render target and the GL state as SDL had it. False, with
  // the reason in `why`, when GL refused.
  bool Apply(SDL_Texture* from, SDL_Texture* to, const GammaRamp& ramp, std::string& why);

 private:
  struct Gl;
  explicit GlRamp(SDL_Renderer* renderer);
  bool Build(std::string& why);

  SDL_Renderer* renderer_;
  std::unique_ptr<Gl> gl_;
  unsigned program_ = 0, rampTexture_ = 0;
  int frameUniform_ = -1, rampUniform_ = -1;
  GammaRamp uploaded_{};
  bool hasRamp_ = false;
};

}  // namespace prismel
