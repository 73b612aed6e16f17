/*
 * Builds and draws a framed panel of rows, each with an icon, a text or both, under an optional
 * title. The constructor does the whole layout once, stacking rows downwards and taking the final
 * height from the running y. Draw then paints the frame and icons at stored offsets and passes the
 * current alpha on to the title and texts before the base class draws.
 */
#include "game/ui/LevelInfoFrame.h"

#include <algorithm>

#include "kengine/locale/KUString.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {

LevelInfoFrame::LevelInfoFrame(std::span<const LevelInfoLine> lines, std::int32_t width, float textScale,
                               const char* titleKey)
    : scale(textScale) {
  frameArt = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\FrameLevelInfo.tga");
  // The three arrays run parallel to lines, so index i means the same row in each. Rows without a
  // text or an icon keep an empty entry, which Draw skips.
  texts.resize(lines.size());
  icons.resize(lines.size());
  iconRects.resize(lines.size());
  std::int32_t y = 10;
  if (titleKey != nullptr) {
    title.SetParent(this);
    title.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, 1.0f, 1.1f * scale, 0});
    title.SetFont(KEngine::GetFont(KEngine::KString("Title")));
    title.SetAlignment(KEngine::GuiLabel::kCenter | KEngine::GuiLabel::kMiddle);
    title.SetText(KEngine::KUString::GetLocal(KEngine::KString(titleKey)));
    title.SetPosition(10, 10);
    title.SetSize(width - 20, 25);
    // Rows start at 50, which leaves 15 units under the title's 10 to 35.
    y = 50;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::int32_t iconW = 0, iconH = 0, rowIcon = 0;
    if (!lines[i].image.empty()) {
      icons[i] = KEngine::KMaterial::GetMaterial(lines[i].image.c_str());
      if (icons[i]) {
        iconW = std::int32_t(icons[i]->GetWidth());
        iconH = std::int32_t(icons[i]->GetHeight());
      }
      iconRects[i].w = float(iconW);
      iconRects[i].h = float(iconH);
      // An icon adds at most 100 to the row height but is still drawn at full size, centred on the
      // row.
      rowIcon = std::min(iconH, 100);
    }
    // Goes by the name and not by the loaded material, so a row whose icon failed to load keeps
    // its text indented with the others.
    const bool hasIcon = !lines[i].image.empty();
    if (!lines[i].textId.empty()) {
      texts[i] = std::make_unique<TextBox>();
      TextBox& box = *texts[i];
      box.SetParent(this);
      box.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, 1.0f, scale, 0});
      const KEngine::KUString& text = KEngine::KUString::GetLocal(KEngine::KString(lines[i].textId.c_str()));
      if (hasIcon) {
        box.SetText(text, float(width - 130), false);
        // The taller of icon and text sets the row height, and both are centred in it. With y =
        // 10, an icon 80 high and a text 40 high, r is 80, the icon sits at 10, the text at 30,
        // and the next row starts at 100.
        const std::int32_t r = std::max(rowIcon, box.Height());
        box.SetPosition(120, y + r / 2 - box.Height() / 2);
        // Icons are centred on x = 60, whatever their width, and the text column begins at 120.
        iconRects[i].x = float(60 - iconW / 2);
        iconRects[i].y = float(y + r / 2 - iconH / 2);
        y += r;
      } else {
        box.SetText(text, float(width - 20), false);
        box.SetPosition(10, y);
        y += box.Height();
      }
    } else if (hasIcon) {
      iconRects[i].x = 10.0f;
      iconRects[i].y = float(y + rowIcon / 2 - iconH / 2);
      y += rowIcon;
    }
    // A line with neither icon nor text adds just this gap.
    y += 10;
  }
  alpha = 1.0f;
  SetSize(width, y);
  SetEnabled(false);
}

LevelInfoFrame::~LevelInfoFrame() = default;

void LevelInfoFrame::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  const Colour c{1.0f, 1.0f, 1.0f, alpha};
  const float fx = float(x), fy = float(y), w = float(Width()), h = float(Height());
  struct Band {
    float y, h, v, dv;
  } bands[3] = {{fy - 10.0f, 28.0f, 0.0f, 0.21875f},
                {fy + 18.0f, h - 18.0f, 0.8359375f, 0.0f},
                {fy + h, 21.0f, 0.8359375f, 0.1640625f}};
  for (const Band& b : bands) {
    DrawQuad(canvas, frameArt, c, fx - 10.0f, b.y, 64.0f, b.h, 0.0f, b.v, 0.5f, b.dv);
    DrawQuad(canvas, frameArt, c, fx + 54.0f, b.y, w - 108.0f, b.h, 0.5f, b.v, 0.0f, b.dv);
    DrawQuad(canvas, frameArt, c, fx + w - 54.0f, b.y, 64.0f, b.h, 0.5f, b.v, 0.5f, b.dv);
  }
  if (!title.Text().IsEmpty())
    title.SetTextStyle(true, KEngine::TextStyle{c.r, c.g, c.b, c.a, 1.1f * scale, 0});
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i]) texts[i]->SetAlpha(alpha);
    if (icons[i])
      DrawQuad(canvas, icons[i], c, fx + iconRects[i].x, fy + iconRects[i].y, iconRects[i].w, iconRects[i].h);
  }
  GuiItem::Draw(x, y, canvas);
}

}  // namespace fennicks::game
