#include "kengine/movie/MoviePlayer.h"

#include <set>
#include <string>

#include "kengine/app/KApplication.h"
#include "kengine/core/Log.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "win32/fileapi.h"
#include "win32/processenv.h"

namespace KEngine {

MovieHost movieHost;
std::int32_t guiScreenSize[2] = {800, 600};

namespace {

constexpr std::int32_t kTextureFormat = 13;
constexpr std::int32_t kMovieTextureUsage = 12;

float EffectsVolume() { return movieHost.effectsVolume != nullptr ? movieHost.effectsVolume() : 1.0f; }

// Cut-scenes are skipped when they cannot play; the log names each file once a run.
void ReportUnplayable(const char* path, const char* full) {
  static std::set<std::string> reported;
  if (!reported.insert(path).second) return;
  if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES)
    Log("MoviePlayer::Open(): movie '%s' not found.\n", path);
  else
    Log("MoviePlayer::Open(): movie '%s' cannot be decoded.\n", path);
}

}  // namespace

MoviePlayer::MoviePlayer() { OpenSpeakerControl(); }

MoviePlayer::~MoviePlayer() {
  if (mixer_ != nullptr) mixerClose(mixer_);
  ReleaseResources();
}

// The speaker control is looked up as the mixer offers it, but never written:
// the movie's loudness is its own buffer's volume, and the user's speaker
// setting is not the game's to change.
void MoviePlayer::OpenSpeakerControl() {
  if (mixerGetNumDevs() == 0) return;
  if (mixerOpen(&mixer_, 0, reinterpret_cast<DWORD_PTR>(movieHost.mainWindow), 0, 0) != MMSYSERR_NOERROR) {
    mixer_ = nullptr;
    return;
  }
  MIXERCAPSA caps{};
  MIXERLINEA line{};
  line.cbStruct = sizeof(line);
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  MIXERCONTROLA control{};
  MIXERLINECONTROLSA controls{sizeof(controls), 0, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, sizeof(control), &control};
  const auto object = reinterpret_cast<HMIXEROBJ>(mixer_);
  bool ok = mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer_), &caps, sizeof(caps)) == MMSYSERR_NOERROR &&
            mixerGetLineInfoA(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) ==
                MMSYSERR_NOERROR;
  if (ok) {
    controls.dwLineID = line.dwLineID;
    ok = mixerGetLineControlsA(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
         MMSYSERR_NOERROR;
  }
  if (!ok) {
    mixerClose(mixer_);
    mixer_ = nullptr;
    return;
  }
  controlId_ = control.dwControlID;
  controlMinimum_ = control.Bounds.dwMinimum;
  controlMaximum_ = control.Bounds.dwMaximum;
}

void MoviePlayer::ReleaseResources() {
  material_.Reset();
  texture_.Reset();
}

bool MoviePlayer::Open(const char* path, std::int32_t width, std::int32_t height) {
  state_ = kFinished;
  pauseCount_ = 0;
  ReleaseResources();
  du_ = dv_ = 0.0f;
  width_ = height_ = textureWidth_ = 0;
  if (renderDevice == nullptr || width <= 0 || height <= 0) return false;

  texture_ = renderDevice->CreateTexture(static_cast<std::int32_t>(NextPowerOfTwo(static_cast<std::uint32_t>(width))),
                                         static_cast<std::int32_t>(NextPowerOfTwo(static_cast<std::uint32_t>(height))),
                                         kTextureFormat, kMovieTextureUsage, 0);
  if (!texture_) {
    texture_.Reset();
    return false;
  }
  {
    RenderMaterialDesc desc;
    desc.Init();
    desc.stages.SetSize(1);
    desc.stages[0].blendMode = 1;
    desc.stages[0].texture = texture_;
    material_ = renderDevice->CreateMaterial(2, &desc);
    desc.Destroy();
  }
  if (!material_) {
    ReleaseResources();
    return false;
  }
  char full[1024];
  const DWORD length = GetFullPathNameA(path != nullptr ? path : "", sizeof(full), full, nullptr);
  if (length == 0 || length >= sizeof(full) || !decoder_.Open(full)) {
    if (path != nullptr && length != 0 && length < sizeof(full)) ReportUnplayable(path, full);
    ReleaseResources();
    return false;
  }
  decoder_.SetVolume(EffectsVolume());
  decoder_.Preroll();
  decoder_.Resume();
  width_ = width;
  height_ = height;
  state_ = kStarting;
  textureWidth_ = static_cast<std::int32_t>(texture_->GetWidth());
  // Frames land in the texture at the movie's own size, so the quad takes
  // that part of it and scales it to the size asked for. A picture that does
  // not fit the texture is never drawn; the size asked for stands then.
  std::uint32_t pictureWidth = decoder_.PictureWidth(), pictureHeight = decoder_.PictureHeight();
  if (pictureWidth == 0 || pictureHeight == 0 || pictureWidth > texture_->GetWidth() ||
      pictureHeight > texture_->GetHeight()) {
    pictureWidth = static_cast<std::uint32_t>(width);
    pictureHeight = static_cast<std::uint32_t>(height);
  }
  du_ = static_cast<float>(pictureWidth) / static_cast<float>(texture_->GetWidth());
  dv_ = static_cast<float>(pictureHeight) / static_cast<float>(texture_->GetHeight());
  return true;
}

void MoviePlayer::Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) {
  if (backdrop[3] > 0.001f && canvas != nullptr)
    canvas->FillRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width_),
                     static_cast<float>(height_), backdrop);
}

void MoviePlayer::Render(std::int32_t x, std::int32_t y, RenderCanvas* canvas) {
  Draw(x, y, canvas);
  if (!texture_ || !material_) return;
  const std::int32_t rect[4] = {0, 0, width_, height_};
  std::int32_t pitch = 0;
  if (std::uint32_t* pixels = texture_->Lock(rect, &pitch)) {
    decoder_.FrameTarget() = MovieFrameTarget{static_cast<std::int32_t>(texture_->GetWidth()),
                                              static_cast<std::int32_t>(texture_->GetHeight()), pitch, pixels};
    decoder_.Step();
    // The pointer dies with the lock.
    decoder_.FrameTarget().pixels = nullptr;
  }
  texture_->Unlock();
  if (canvas == nullptr) return;
  static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float quad[8] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width_),
                         static_cast<float>(height_), 0.0f, 0.0f, du_, dv_};
  canvas->DrawQuads(material_.Get(), kWhite, 1, quad);
}

// A movie that ends before an Update has seen it playing is finished too, so
// that a screen waiting for the end never waits for ever.
void MoviePlayer::Update() {
  if (state_ == kPlaying || state_ == kStarting) state_ = decoder_.IsPlaying() ? kPlaying : kFinished;
}

void MoviePlayer::Pause() {
  if (state_ != kStarting && state_ != kPlaying) return;
  if (pauseCount_ == 0) {
    decoder_.Pause();
    state_ = kPaused;
  }
  ++pauseCount_;
}

void MoviePlayer::Resume() {
  if (state_ != kPaused) return;
  if (--pauseCount_ == 0) {
    decoder_.Resume();
    state_ = kStarting;
  }
}

void MoviePlayer::Close() { decoder_.Close(); }

}  // namespace KEngine
