// The movie player the game's movie and intro screens use: it opens an Ogg
// movie, owns the texture the decoder writes shown frames into and the
// material that draws it, and keeps a state the screen polls.
#pragma once
#include <cstdint>

#include "kengine/core/Managed.h"
#include "kengine/movie/MovieDecoder.h"
#include "kengine/render/RenderDevice.h"
#include "win32/mmmixer.h"

namespace KEngine {

// What the player reads of the game, which sets it at start-up.
struct MovieHost {
  HWND mainWindow = nullptr;           // owner of the mixer and the sound device
  float (*effectsVolume)() = nullptr;  // the current profile's effects volume, 0 to 1; null: full
};
extern MovieHost movieHost;

// The GUI size the game's overlay keeps (800 x 600 at start).
extern std::int32_t guiScreenSize[2];

// The abstract movie: Close does nothing, the rest is the player's.
class KMovie {
 public:
  virtual void Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) = 0;  // 0
  virtual ~KMovie() = default;                                                 // 1
  virtual bool Open(const char* path, std::int32_t width, std::int32_t height) = 0;  // 2
  virtual void Unused(std::int32_t) {}                                         // 3
  virtual void Close() {}                                                      // 4
  virtual void Pause() = 0;                                                    // 5
  virtual void Resume() = 0;                                                   // 6
  virtual bool IsPlaying() = 0;                                                // 7
  virtual bool IsFinished() = 0;                                               // 8
  virtual void Update() = 0;                                                   // 9
  virtual void Render(std::int32_t x, std::int32_t y, RenderCanvas* canvas) = 0;  // 10
};

class MoviePlayer : public KMovie {
 public:
  enum State : std::int32_t { kPaused = 0, kStarting = 1, kPlaying = 2, kFinished = 3 };

  MoviePlayer();
  ~MoviePlayer() override;

  void Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) override;
  bool Open(const char* path, std::int32_t width, std::int32_t height) override;
  void Close() override;
  void Pause() override;
  void Resume() override;
  bool IsPlaying() override { return state_ == kStarting || state_ == kPlaying; }
  bool IsFinished() override { return state_ == kFinished; }
  void Update() override;
  void Render(std::int32_t x, std::int32_t y, RenderCanvas* canvas) override;

  State GetState() const { return static_cast<State>(state_); }
  float Du() const { return du_; }
  float Dv() const { return dv_; }
  MovieDecoder& Decoder() { return decoder_; }

  float backdrop[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // behind the picture; alpha 0 draws nothing

 private:
  void OpenSpeakerControl();
  void ReleaseResources();

  std::int32_t state_ = kPaused;
  std::int32_t pauseCount_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  KUnknownPtr<RenderTexture> texture_;
  KUnknownPtr<RenderMaterial> material_;
  std::int32_t textureWidth_ = 0;
  float du_ = 0.0f;
  float dv_ = 0.0f;
  HMIXER mixer_ = nullptr;
  DWORD controlId_ = 0;
  DWORD controlMinimum_ = 0;
  DWORD controlMaximum_ = 0;
  MovieDecoder decoder_;
};

}  // namespace KEngine
