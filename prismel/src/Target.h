// The picture the device draws into: an SDL renderer with a render-target
// texture the size of the display mode. With a window the finished frame is
// stretched onto it; headless the renderer is SDL's software renderer over a
// surface of its own, so no video driver is needed and every frame is real.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include "FramePacer.h"
#include "GammaRamp.h"
#include "GlRamp.h"

namespace prismel {

class Target {
 public:
  // Null with the reason in `error` when SDL refuses.
  static std::shared_ptr<Target> Create(SDL_Window* window, int width, int height, std::string& error);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  bool Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Windowed() const { return window_ != nullptr; }
  const std::string& RendererName() const { return rendererName_; }
  SDL_Renderer* Renderer() const { return renderer_; }

  // Starts a frame filled with the clear colour (r, g, b, a from 0 to 1).
  void BeginFrame(const float clear[4]);
  // Maps every colour channel of the finished frame through the ramp, so that
  // what is read back and what the window shows both have it: on SDL's
  // OpenGL renderer by its own shader, elsewhere on the CPU. False, with
  // SDL's reason, when the frame could not be read or written.
  bool MapChannels(const GammaRamp& ramp);
  // How the last ramp was applied, for the log: "the renderer's shader", or
  // the CPU with the reason the shader was not used.
  const std::string& RampPass() const { return rampPass_; }

  // What a present did about the display's rate: the refresh period it
  // paced to and the deadline it slept to (0 when the frame was not held).
  struct Pace {
    Nanoseconds period = 0, sleptUntil = 0;
  };
  // Puts the frame on the window, if there is one, on the vertical blank or
  // paced to the display's rate. Headless nothing is shown and nothing waits.
  Pace Present();
  // The frame as 0xAARRGGBB words, row after row.
  bool ReadPixels(std::vector<std::uint32_t>& out);

  // Clip rectangle in target pixels; null switches clipping off.
  void SetClip(const SDL_Rect* rect);
  void Triangles(std::span<const SDL_Vertex> vertices, std::span<const int> indices, SDL_Texture* texture,
                 SDL_BlendMode blend);
  // Triangles handed to SDL since the frame began.
  std::size_t TriangleCount() const { return triangles_; }

 private:
  Target() = default;
  bool MakeFrame(int width, int height);
  // One SDL call for the indexed triangles, if there are any.
  void Geometry(std::span<const SDL_Vertex> vertices, std::span<const int> indices, SDL_Texture* texture);
  // Textured triangles on a renderer that samples each pixel at its centre.
  void SampledAtCentres(std::span<const SDL_Vertex> vertices, std::span<const int> indices, SDL_Texture* texture);
  bool MapOnCpu(const GammaRamp& ramp);
  void ShaderRefused(const std::string& why);
  Nanoseconds RefreshOfDisplay() const;

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // headless: what the software renderer owns
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  SDL_Texture* white_ = nullptr;  // drawn with when there is no texture
  SDL_Texture* mapped_ = nullptr;  // the frame's copy that MapChannels rewrites; made on first use
  std::unique_ptr<GlRamp> glRamp_;  // null where the renderer cannot run the shader
  bool glRampTried_ = false;
  SDL_Texture* rampTarget_ = nullptr;  // the shader's frame for reading back; made on first use
  std::optional<GammaRamp> presentRamp_;  // what the shader applies as the frame goes to the window
  std::string rampPass_;
  FramePacer pacer_{MonotonicClock()};
  int width_ = 0, height_ = 0;
  std::size_t triangles_ = 0;
  std::vector<SDL_Vertex> clamped_;
  std::vector<SDL_Vertex> inside_;  // one triangle after another, each sampled inside its own range
  // Every renderer but SDL's software one, which copies upright rectangles as whole texels.
  bool samplesAtCentres_ = false;
  std::string rendererName_;
};

}  // namespace prismel
