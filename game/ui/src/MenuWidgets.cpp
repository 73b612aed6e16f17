/*
 * Implements the animated icon, menu button, pulsing frame and slider of the menus. Their Update
 * methods ease hover effects and play time forward, and Draw turns those values into quads.
 * MenuButton holds a sprite widget as its icon and drives it from its own hover state. Sliders
 * share one material, which EnsureSliderMaterial must load before a track can appear. Button and
 * slider both report hover and press to the shared cursor.
 */
#include "game/ui/MenuWidgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ui/GameUiRoot.h"
#include "game/ui/UiCursor.h"
#include "game/ui/UiSounds.h"
#include "game/ui/Units.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {
namespace {

constexpr Colour kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr const char* kIconFrame = "Data\\Gfx\\Ui\\FrameOpaque_Icon.tga";

struct SliderArt {
  KEngine::KUnknownPtr<KEngine::RenderMaterial> material;
  float texelU = 0.0f, texelV = 0.0f;  // reciprocal texture width and height
};
SliderArt sliderArt;

}  // namespace

// SpriteAnimWidget ----------------------------------------------------------

bool SpriteAnimWidget::SetAnimation(const char* name) {
  animation = KEngine::GetSpriteAnim(name);
  clip = 0;
  time = 0.0f;
  // The result tells whether the animation was found; MenuButton::SetIcon uses it to decide on
  // icon space.
  return animation.IsAlive();
}

void SpriteAnimWidget::Update(float dt) {
  KEngine::KSpriteAnim* anim = animation.Alive();
  if (anim == nullptr || !playing || clip < 0 || std::uint32_t(clip) >= anim->clips.Count()) return;
  const KEngine::KSpriteAnimClip& c = anim->clips[std::uint32_t(clip)];
  // Time counts frames, not seconds: at a frame rate of 10, a dt of 0.25 adds 2.5, and Draw then
  // shows frame 2.
  time += float(c.frameRate) * dt;
  // The negated test catches NaN as well as negative times.
  if (c.frameCount == 0 || !(time >= 0.0f)) {
    time = 0.0f;
    return;
  }
  if (std::uint32_t(TruncToInt(time)) >= c.frameCount) {
    if (loop) {
      // With 10 frames, 10.5 becomes 0.5. A long step to 25 leaves 15, which the fmod below brings
      // down to 5.
      time -= float(c.frameCount);
      // A long frame time must not leave the clip behind.
      if (time >= float(c.frameCount)) time = std::fmod(time, float(c.frameCount));
    } else {
      // A clip that does not loop stops on its first frame, not its last.
      playing = false;
      time = 0.0f;
    }
  }
}

void SpriteAnimWidget::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  KEngine::KSpriteAnim* anim = animation.Alive();
  if (anim == nullptr || clip < 0 || std::uint32_t(clip) >= anim->clips.Count()) return;
  const KEngine::KSpriteAnimClip& c = anim->clips[std::uint32_t(clip)];
  const std::int32_t index = TruncToInt(time);
  // Checked again here because time and clip may have been changed since the last Update.
  if (index < 0 || std::uint32_t(index) >= c.frameCount) return;
  const KEngine::KSpriteAnimFrame& f = c.frames[std::size_t(index)];
  if (!f.material || !f.texture) return;
  const float tw = float(f.texture->GetWidth()), th = float(f.texture->GetHeight());
  if (tw <= 0.0f || th <= 0.0f) return;
  // The frame's quad (left, bottom, right, top; y up) about the centre.
  const float left = f.quad[0], bottom = f.quad[1], right = f.quad[2], top = f.quad[3];
  const float cx = float(x + Width() / 2), cy = float(y + Height() / 2);
  // The quad's y axis points up and the screen's down, hence cy minus top: with cy = 100 and top =
  // 20 the upper edge is at 80. The source rectangle is in texels and is divided by the texture
  // size.
  DrawQuad(canvas, f.material, colour, cx + left * scale, cy - top * scale, (right - left) * scale,
           (top - bottom) * scale, f.source[0] / tw, f.source[1] / th, f.source[2] / tw, f.source[3] / th);
}

// MenuButton ----------------------------------------------------------------

MenuButton::MenuButton() {
  SetFont(KEngine::GetFont(KEngine::KString("Normal")));
  SetExactPlacement(true);
  MeasureText();
}

void MenuButton::SetScale(float s) {
  SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 0.0f, 1.0f, s, 0});
  // Kept apart from the text style because Update rebuilds that style from this base value.
  scale = s;
}

// Measures at 1.1 times the scale, the size that a fully highlighted or marked button reaches, so
// the grown text still fits. The previous style and its ownership flag are put back afterwards.
void MenuButton::SizeToText(std::int32_t h) {
  const KEngine::TextStyle saved = textStyle;
  const bool savedOwn = ownTextStyle;
  KEngine::TextStyle big = textStyle;
  big.scale = 1.1f * scale;
  SetTextStyle(true, big);
  const float w = TextWidth();
  SetSize(TruncToInt(std::ceil(w)) + leftMargin + rightMargin, h);
  textStyle = saved;
  SetTextStyle(savedOwn, saved);
}

// Called by both SetIcon and SetOpaque, so the two can be used in either order. The icon's frame
// exists only while there is both a frame and an icon.
void MenuButton::LoadIconFrame() {
  if (framed && hasIcon) iconFrame = KEngine::KMaterial::GetMaterial(kIconFrame);
  else iconFrame.Reset();
}

void MenuButton::SetIcon(const char* animation) {
  hasIcon = icon.SetAnimation(animation);
  SetMargins(hasIcon ? kIconMargin : 0, rightMargin, topMargin, bottomMargin);
  LoadIconFrame();
}

// Turns the frame on for either argument; false selects the transparent art, not an unframed
// button.
void MenuButton::SetOpaque(bool o) {
  framed = true;
  opaque = o;
  LoadIconFrame();
}

void MenuButton::OnMouseEnter() {
  BringToFront();
  hovered = true;
  SetCursorActive(true);
}

void MenuButton::OnMouseLeave() {
  hovered = false;
  SetCursorActive(false);
}

void MenuButton::Update(float dt) {
  // When the pointer leaves, looping stops but playing stays set, so the icon finishes its current
  // clip and then rests on the first frame.
  icon.loop = hovered;
  if (hovered) icon.playing = true;
  icon.Update(dt);
  // At 7 per second a full highlight takes about 0.14 seconds each way.
  highlight = hovered ? std::min(highlight + 7.0f * dt, 1.0f) : std::max(highlight - 7.0f * dt, 0.0f);
  KEngine::TextStyle style{};
  // A mark overrides both the enabled and the disabled colour and holds the size at 1.1 whether
  // hovered or not.
  if (marked) {
    style.r = markColour.r, style.g = markColour.g, style.b = markColour.b;
  } else if (IsEnabled()) {
    style.r = style.g = style.b = 0.75f + 0.25f * highlight;
  } else {
    style.r = style.g = style.b = 0.5f;
  }
  style.a = alpha;
  // A disabled button never grows.
  style.scale = marked ? scale * 1.1f : scale * (1.0f + 0.1f * highlight);
  style.spacing = 0;
  SetTextStyle(true, style);
  const bool pressed = LooksPressed();
  // The click sounds on the change to pressed, not on each frame the button is held.
  if (pressed && !wasPressed) PlayMenuClick();
  wasPressed = pressed;
  GuiButton::Update(dt);
  // The cursor is shared, so only the button under the pointer may set its pressed look.
  if (KEngine::guiState.hovered == this) SetCursorPressed(pressed);
}

void MenuButton::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  const float s = textStyle.scale;
  Colour c = IsEnabled() ? kWhite : kGrey;
  c.a = alpha;
  const float fw = float(Width() - leftMargin) * s, fh = float(Height()) * s;
  // Without an icon the frame grows about its centre. With one the left edge stays put beside the
  // icon, and the text below moves right by half the growth: a 200 wide frame at scale 1.1 becomes
  // 220, so the text shifts by 10.
  const float fx = hasIcon ? float(x + leftMargin) : float(x) + (float(Width()) - fw) / 2.0f;
  const float fy = float(y) + (float(Height()) - fh) / 2.0f;
  if (framed) {
    DrawUiFrame(canvas, c, opaque, nullptr, FloatRect{fx, fy, fw, fh});
    if (hasIcon)
      DrawQuad(canvas, iconFrame, c, float(x) - 1.0f, float(y) + float(Height() - 51) / 2.0f, 63.0f, 51.0f, 0.0f,
               0.015625f, 0.984375f, 0.796875f);
  }
  std::int32_t textX = x;
  if (hasIcon) {
    icon.colour = c;
    icon.Draw(x + 24, y + Height() / 2, canvas);
    textX = x + TruncToInt((fw - float(Width() - leftMargin)) / 2.0f);
  }
  GuiLabel::Draw(textX, y, canvas);
}

// PulsingFrame --------------------------------------------------------------

float PulsingFrame::ZoomAt(float a) {
  // Overshoots and settles: the zoom is 0 at a = 0 and peaks at 1.1 near a = 0.71. The sine alone
  // would fall to about 0.89 at a = 1, so the second half is held at 1 or more.
  float k = 1.1f * std::sin(0.7f * std::numbers::pi_v<float> * a);
  if (a > 0.5f) k = std::max(k, 1.0f);
  return k;
}

void PulsingFrame::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  const float k = ZoomAt(alpha);
  const float w = float(Width()) * k, h = float(Height()) * k;
  DrawUiFrame(canvas, Colour{1.0f, 1.0f, 1.0f, alpha}, opaque, nullptr,
              FloatRect{float(x) + (float(Width()) - w) / 2.0f, float(y) + (float(Height()) - h) / 2.0f, w, h});
  GuiItem::Draw(x, y, canvas);
}

// Slider --------------------------------------------------------------------

void EnsureSliderMaterial() {
  // Repeated calls are cheap once the material is loaded; after a failed load the next call tries
  // again.
  if (sliderArt.material) return;
  sliderArt.material = KEngine::KMaterial::GetMaterial("mtlSlider");
  if (!sliderArt.material) return;
  const std::uint32_t w = sliderArt.material->GetWidth(), h = sliderArt.material->GetHeight();
  sliderArt.texelU = w ? 1.0f / float(w) : 0.0f;
  sliderArt.texelV = h ? 1.0f / float(h) : 0.0f;
}

// Also zeroes the texel sizes, and a later EnsureSliderMaterial loads everything anew.
void FreeSliderMaterial() { sliderArt = SliderArt{}; }

float Slider::GetValue() const { return std::clamp(value, 0.0f, 1.0f); }

void Slider::Update(float dt) {
  hoverScale = hovered ? std::min(hoverScale + dt, 1.1f) : std::max(hoverScale - dt, 1.0f);
  GuiItem::Update(dt);
}

void Slider::OnMouseEnter() {
  hovered = true;
  SetCursorActive(true);
}

void Slider::OnMouseLeave() {
  hovered = false;
  SetCursorActive(false);
}

void Slider::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (sliderArt.material) {
    // The track is 40 units shorter than the widget and grows about its centre when hovered.
    // OnMouseButtons repeats this calculation, so the two must change together.
    const float s = hoverScale, L = (float(Width()) - 40.0f) * s;
    const float H = float(sliderArt.material->GetHeight()) * s;
    const float X0 = float(x) + (float(Width()) - L) / 2.0f, Y0 = float(y) + (float(Height()) - H) / 2.0f;
    const float tu = sliderArt.texelU;
    Colour c = IsEnabled() ? kWhite : kGrey;
    c.a = alpha;
    DrawQuad(canvas, sliderArt.material, c, X0, Y0, 20.0f * s, H, 1.0f * tu, 0.0f, 19.0f * tu, 1.0f);
    DrawQuad(canvas, sliderArt.material, c, X0 + L - 20.0f * s, Y0, 20.0f * s, H, 26.0f * tu, 0.0f, 20.0f * tu, 1.0f);
    // The middle is tiled from six texels, so its pattern keeps its proportions at any track
    // length.
    const float middle[8] = {X0 + 20.0f * s, Y0, L - 40.0f * s, H, 20.0f * tu, 0.0f, 6.0f * tu, 1.0f};
    canvas->DrawTiledQuad(sliderArt.material.Get(), c.Data(), middle, 6.0f * s, H, 1, 0);
    if (IsEnabled()) {
      // At scale 1 and a width of 240, L is 200 and the knob's left edge runs from X0 + 1.5 at
      // value 0 to X0 + 182.5 at value 1. A disabled slider shows no knob.
      const float knob = X0 + 10.0f * s + GetValue() * (L - 19.0f * s) - 8.5f * s;
      DrawQuad(canvas, sliderArt.material, c, knob, Y0, 17.0f * s, H, 45.0f * tu, 0.0f, 17.0f * tu, 1.0f);
    }
  }
  GuiItem::Draw(x, y, canvas);
}

void Slider::OnMouseButtons(const KEngine::MouseState& before, const KEngine::MouseState& now) {
  using KEngine::guiState;
  if (now.buttons[0]) {
    // A press takes the capture unless another item already holds it. If something else was
    // hovered, it gets its leave call before this slider's enter call, so the cursor ends up
    // active.
    if (!before.buttons[0] && !(guiState.mouseCaptured && guiState.hovered != this)) {
      if (guiState.hovered != this) {
        if (guiState.hovered) guiState.hovered->OnMouseLeave();
        guiState.hovered = this;
        OnMouseEnter();
      }
      guiState.mouseCaptured = true;
    }
    SetCursorPressed(true);
    std::int32_t lx = now.x, ly = now.y;
    ScreenToLocal(lx, ly);
    const float s = hoverScale, L = (float(Width()) - 40.0f) * s;
    const float span = L - 19.0f * s;
    const float old = GetValue();
    // Inverts the knob formula in Draw. With a width of 240 at scale 1, a local x of 30 gives 0,
    // 120 gives about 0.5 and 211 gives 1. A track too short to have a span leaves the value
    // alone.
    if (span > 0.0f) value = std::clamp((float(lx) - (float(Width()) - L) / 2.0f - 10.0f * s) / span, 0.0f, 1.0f);
    // Compares clamped values, so dragging on past either end sends no further commands.
    if (GetValue() != old) SendCommand(0);
  } else if (before.buttons[0]) {
    SetCursorPressed(false);
    if (guiState.hovered == this) guiState.mouseCaptured = false;
  }
  GuiItem::OnMouseButtons(before, now);
}

}  // namespace fennicks::game
