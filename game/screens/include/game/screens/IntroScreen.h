// The first page: plays the intro items of the settings in order (studio
// logo, still pictures, movies); a key press speeds the running item up four
// times and ends a movie. When the last item is over the intro deletes itself
// and opens the main menu, and the new-profile dialog above it when no
// profile exists.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/Quad.h"
#include "game/ui/Screen.h"
#include "kengine/movie/MoviePlayer.h"

namespace fennicks::game {

class IntroItem {
 public:
  IntroItem(std::string itemName, const float (&colour)[4]);
  virtual ~IntroItem() = default;
  virtual bool Start() { return false; }
  // True while the item still runs.
  virtual bool Update(float dt) { return false; }
  virtual void Draw(KEngine::RenderCanvas* canvas) {}

  std::string name;
  Colour background{0.0f, 0.0f, 0.0f, 1.0f};
};

class IntroImage : public IntroItem {
 public:
  using IntroItem::IntroItem;
  bool Start() override;
  bool Update(float dt) override;
  void Draw(KEngine::RenderCanvas* canvas) override;

  float time = 0.0f;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> material;
};

class IntroStudioLogo : public IntroItem {
 public:
  static constexpr const char* kBuiltInName = "KestrumGames";
  using IntroItem::IntroItem;
  bool Start() override;
  bool Update(float dt) override;
  void Draw(KEngine::RenderCanvas* canvas) override;

  float time = 0.0f;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> material;
};

class IntroVideo : public IntroItem {
 public:
  IntroVideo(std::string itemName, const float (&colour)[4]);
  bool Start() override;
  bool Update(float dt) override;
  void Draw(KEngine::RenderCanvas* canvas) override;

  std::int32_t phase = 0;  // 0 fade-in, 1 playing, 2 fade-out, 3 over
  float fade = 0.0f;
  std::unique_ptr<KEngine::MoviePlayer> player;
  std::int32_t rect[4] = {0, 0, 0, 0};
  bool needsOpening = true;
  bool failed = false;
};

// Set by a key press; cleared whenever the next item is taken.
inline bool introSkipRequest = false;

class IntroScreen : public Screen {
 public:
  IntroScreen();
  ~IntroScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnKey(const KEngine::KeyEvent& event) override;

  const std::vector<std::unique_ptr<IntroItem>>& Items() const { return items; }
  std::int32_t Current() const { return current; }
  float Speed() const { return speed; }

 private:
  std::vector<std::unique_ptr<IntroItem>> items;
  std::int32_t current = -1;
  float speed = 1.0f;
  bool running = false;
};

}  // namespace fennicks::game
