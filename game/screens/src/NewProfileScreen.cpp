/*
 * Runs the form that makes a new player profile: a name edit, a difficulty button that cycles, a
 * character selector with two arrows, and OK and back buttons. The child widgets report by command
 * id to OnNotify, which changes only the form's own state until Create is reached. Create checks
 * the name, fills a new record, saves and closes; Close then tells the listener, or else the
 * parent, where the record stands in the list. Meanwhile Update copies the chosen character to
 * backdropCharacter, which the destructor sets back to -1.
 */
#include "game/screens/NewProfileScreen.h"

#include <algorithm>
#include <iterator>

#include "game/ui/GameUiRoot.h"
#include "game/ui/Units.h"
#include "kengine/app/KApplication.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {
namespace {

using KEngine::GuiLabel;
using KEngine::KString;
using KEngine::KUString;
using KEngine::TextStyle;

constexpr TextStyle kYellow{1.0f, 1.0f, 0.0f, 1.0f, 1.1f, 0};
constexpr TextStyle kWhiteStyle{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0};
constexpr const char* kNameKeys[4] = {"CI_NAME_HOLLIS", "CI_NAME_MARIGOLD", "CI_NAME_TAMSIN", "CI_NAME_RUDY"};
constexpr const char* kNotesKeys[4] = {"CI_NOTES_HOLLIS", "CI_NOTES_MARIGOLD", "CI_NOTES_TAMSIN", "CI_NOTES_RUDY"};

// Looked up by the first new-profile screen and kept for the run.
const KUString& DifficultyName(std::int32_t d) {
  static const KUString names[3] = {KUString::GetLocal(KString("OP_DIFFICULTY_EASY")),
                                    KUString::GetLocal(KString("OP_DIFFICULTY_NORMAL")),
                                    KUString::GetLocal(KString("OP_DIFFICULTY_HARD"))};
  // The clamp keeps a value outside the range inside the table: -1 gives the easy name, 7 the hard
  // one.
  return names[std::clamp(d, 0, 2)];
}

KEngine::KFont* FontNamed(const char* name) { return KEngine::GetFont(KString(name)); }

void Caption(GuiLabel& label, KEngine::GuiItem* parent, const char* key, std::uint32_t align, std::int32_t x,
             std::int32_t y, std::int32_t w) {
  label.SetParent(parent);
  label.SetFont(FontNamed("Title"));
  label.SetAlignment(align);
  label.SetTextStyle(true, kWhiteStyle);
  label.SetText(KUString::GetLocal(KString(key)));
  label.SetPosition(x, y);
  label.SetSize(w, 30);
}

}  // namespace

// ProfileNameEdit -----------------------------------------------------------

ProfileNameEdit::ProfileNameEdit() {
  frame.opaque = false;
  frame.alpha = 0.0f;
  SetFont(FontNamed("Title"));
  SetTextStyle(true, kYellow);
}

void ProfileNameEdit::OnChar(char16_t c) {
  // Above ASCII only the letters of the system code page, which a profile
  // name (and the file and element named after it) can hold.
  if (c > 127 && !IsValidProfileName(KUString(std::u16string_view(&c, 1)))) return;
  GuiEdit::OnChar(c);
}

// The frame is drawn with its own size, so it has to follow the size of the edit.
void ProfileNameEdit::SetSize(std::int32_t w, std::int32_t h) {
  GuiEdit::SetSize(w, h);
  frame.SetSize(w, h);
}

void ProfileNameEdit::DrawFrame(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  frame.Draw(x, y, canvas);
}

void ProfileNameEdit::DrawCaret(float x, float y, float, KEngine::RenderCanvas* canvas) {
  KEngine::KFont* f = SelectFont(true);
  if (f == nullptr) return;
  // A negative barWidth stands for not yet measured; later draws reuse the stored width. Half of
  // it is taken off x below, which centres the bar on the caret position.
  if (barWidth < 0.0f) {
    barWidth = 0.0f;
    f->MeasureText(KEngine::currentTextStyle, u"|", &barWidth, -1);
  }
  f->DrawText(KEngine::currentTextStyle, canvas, x - barWidth / 2.0f, y, u"|", -1);
}

// Builds the style from kYellow anew on each call, so the grey of a disabled edit does not stick
// once it is enabled again. Text and frame get the same limited alpha.
void ProfileNameEdit::SetAlpha(float a) {
  a = Clamp01(a);
  TextStyle style = kYellow;
  if (!IsEnabled()) style.r = style.g = style.b = 0.5f;
  style.a = a;
  SetTextStyle(true, style);
  frame.alpha = a;
}

// CharacterSelector ---------------------------------------------------------

CharacterSelector::CharacterSelector() {
  opaque = false;
  alpha = 0.0f;
  for (int i = 0; i < 4; ++i) names[i] = KUString::GetLocal(KString(kNameKeys[i]));
  SetFont(FontNamed("Title"));
  SetTextStyle(true, kYellow);
  SetSize(240, 30);
}

void CharacterSelector::SetAlpha(float a) { alpha = Clamp01(a); }

// Draws the frame first so that the name lies on top of it. The name is measured in the style it
// is drawn with and centred: a name 100 wide in a selector 240 wide starts 70 from the left edge.
void CharacterSelector::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  PulsingFrame::Draw(x, y, canvas);
  KEngine::KFont* f = SelectFont(false);
  if (f == nullptr) return;
  TextStyle style = Style();
  style.a = alpha;
  const KUString& name = names[std::clamp(index, 0, 3)];
  float w = 0.0f;
  f->MeasureText(style, name.c_str(), &w, -1);
  const float h = f->GetHeight(style);
  f->DrawText(style, canvas, float(x + RoundHalfAway((float(Width()) - w) / 2.0f)),
              float(y + RoundHalfAway((float(Height()) - h) / 2.0f)), name.c_str(), -1);
}

// SelectorArrowButton -------------------------------------------------------

SelectorArrowButton::SelectorArrowButton() {
  arrow = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\ArrowRight.tga");
}

void SelectorArrowButton::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (!arrow) return;
  // The arrow grows around its centre, by a tenth when highlight is 1: a picture 40 wide is drawn
  // 44 wide and starts 2 further left.
  const float k = 1.0f + 0.1f * highlight;
  const float w = float(arrow->GetWidth()) * k, h = float(arrow->GetHeight()) * k;
  // One picture serves both directions: the mirrored arrow starts at the texture's right edge and
  // runs back with an extent of -1.
  DrawQuad(canvas, arrow, Colour{1.0f, 1.0f, 1.0f, alpha}, float(x) + (float(Width()) - w) / 2.0f,
           float(y) + (float(Height()) - h) / 2.0f, w, h, mirrored ? 1.0f : 0.0f, 0.0f, mirrored ? -1.0f : 1.0f, 1.0f);
}

// NewProfileScreen ----------------------------------------------------------

NewProfileScreen::NewProfileScreen(Screen* opener, bool first)
    : BackButtonScreen(opener, KUString::GetLocal(KString("PP_NEWPROFILE"))), firstRun(first) {
  // A first size for placing the upper rows. The height grows further down by the tallest notes
  // box, and only then are the bottom buttons placed.
  SetSize(400, 320);
  Caption(nameLabel, this, "PP_NAME", GuiLabel::kCenter | GuiLabel::kMiddle, 0, 10, 400);

  nameEdit.SetParent(this);
  nameEdit.SetLengthLimit(static_cast<std::uint32_t>(kMaxProfileNameLength));
  nameEdit.SetPosition(20, 50);
  nameEdit.SetSize(360, 30);
  nameEdit.SetFocus(true);
  nameEdit.SetAlignment(GuiLabel::kCenter | GuiLabel::kMiddle);
  nameEdit.SetCommandId(kName);

  Caption(difficultyLabel, this, "OP_DIFFICULTY", GuiLabel::kRight | GuiLabel::kMiddle, 0, 110, 220);
  difficultyButton.SetParent(this);
  difficultyButton.SetFont(FontNamed("Button"));
  difficultyButton.SetScale(1.0f);
  difficultyButton.SetOpaque(false);
  difficultyButton.SetAlignment(GuiLabel::kCenter | GuiLabel::kMiddle);
  difficultyButton.SetPosition(240, 110);
  difficultyButton.SetSize(140, 30);
  difficultyButton.SetCommandId(kDifficulty);
  difficultyButton.SetText(DifficultyName(difficulty));

  Caption(characterLabel, this, "PP_CHARACTER", GuiLabel::kCenter | GuiLabel::kMiddle, 0, 160, 400);
  selector.SetParent(this);
  selector.SetPosition((400 - selector.Width()) / 2, 200);
  // The arrows are squares of the selector's height, 10 away from it on both sides. A selector of
  // 240 by 30 starts at 80, which puts the arrows at 40 and 330.
  const std::int32_t sx = selector.X(), sy = selector.Y(), sw = selector.Width(), sh = selector.Height();
  arrows[0].mirrored = true;
  arrows[0].SetCommandId(kPrevious);
  arrows[0].SetPosition(sx - sh - 10, sy);
  arrows[1].SetCommandId(kNext);
  arrows[1].SetPosition(sx + sw + 10, sy);
  for (SelectorArrowButton& a : arrows) {
    a.SetParent(this);
    a.SetSize(sh, sh);
  }

  // The four notes boxes share one spot and ShowNotes leaves one of them visible. Room is kept for
  // the tallest, so the screen need not change its size when another character is chosen.
  std::int32_t notesHeight = 0;
  for (int i = 0; i < 4; ++i) {
    TextBox& box = notes[i];
    box.SetParent(this);
    box.SetTextStyle(true, TextStyle{1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0});
    box.SetText(KUString::GetLocal(KString(kNotesKeys[i])), 400.0f, true);
    box.SetPosition((400 - box.Width()) / 2, 250);
    notesHeight = std::max(notesHeight, box.Height());
  }
  ShowNotes();
  SetSize(400, 320 + notesHeight);

  okButton.SetParent(this);
  okButton.SetFont(FontNamed("Button"));
  okButton.SetOpaque(false);
  okButton.SetScale(1.0f);
  okButton.SetText(KUString::GetLocal(KString("M_OK")));
  okButton.SizeToText(30);
  okButton.SetCommandId(kOk);
  backButton.SetFont(FontNamed("Button"));
  backButton.SetOpaque(false);
  backButton.SetScale(1.0f);
  // On the first run, leaving without a profile ends the program (see Close), so the button uses
  // the quit text instead of the cancel text.
  backButton.SetText(KUString::GetLocal(KString(firstRun ? "MM_QUIT" : "M_CANCEL")));
  backButton.SizeToText(30);

  const std::int32_t b = std::max({110, okButton.Width(), backButton.Width()});
  const std::int32_t W = Width(), H = Height(), half = (W - 100) / 2;
  // Both buttons take the common width b, at least 110, and are placed with it before they are
  // resized. With W 400 and b 110, half is 150, so OK starts at 60 and back at 230: 60 free at
  // each side and 60 between them.
  okButton.SetPosition((half - b) / 2 + 40, H - 45);
  backButton.SetPosition(W - (half + b) / 2 - 40, H - 45);
  okButton.SetSize(b, 30);
  backButton.SetSize(b, 30);
  Centre();
  SetAlpha(0.0f);
}

NewProfileScreen::~NewProfileScreen() { backdropCharacter = -1; }

// Has to be called after each change of selector.index, or the notes of the previous character
// stay up. The hidden boxes are disabled too.
void NewProfileScreen::ShowNotes() {
  for (int i = 0; i < 4; ++i) {
    notes[i].SetVisible(i == selector.index);
    notes[i].SetEnabled(i == selector.index);
  }
}

bool NewProfileScreen::ValidateName() const {
  const KUString& name = nameEdit.Text();
  return !name.IsEmpty() && !ProfileNameInUse(name) && IsValidProfileName(name);
}

void NewProfileScreen::Create() {
  // The name edit can get here without the OK button, so the disabled state of that button does
  // not keep a bad name out.
  if (!ValidateName()) return;
  PlayerProfile* p = NewProfile(currentProfile, false);
  // Close reads this pointer to tell a finished form from one that was left, so it must be set
  // before Close is called.
  createdProfile = p;
  p->name = nameEdit.Text();
  p->difficulty = difficulty;
  p->favouriteCharacter = selector.index;
  // A real current profile stays in use; only a missing one or a guest gives way to the new
  // record.
  if (currentProfile == nullptr || currentProfile->guest) SelectProfile(p);
  // A new profile is on the disk at once, not only when the game ends.
  SaveProfiles();
  Close();
}

void NewProfileScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  switch (id) {
    case kOk:
      Create();
      return;
    case kName:
      // Only a nonzero code from the edit submits the form; code 0 is ignored.
      if (code != 0) Create();
      return;
    case kDifficulty:
      difficulty = (difficulty + 1) % 3;
      difficultyButton.SetText(DifficultyName(difficulty));
      return;
    case kPrevious:
      // Adding 3 modulo 4 is one step back without a negative value: 2 becomes 1, and 0 becomes 3.
      selector.index = (selector.index + 3) % 4;
      ShowNotes();
      return;
    case kNext:
      selector.index = (selector.index + 1) % 4;
      ShowNotes();
      return;
    default:
      BackButtonScreen::OnNotify(id, code);
  }
}

// A created record is reported only if a command id was set. Without a record, the first run
// requests the end of the program, while a later form just closes. The record is looked up by
// address, since its place in the list is what the receiver needs.
void NewProfileScreen::Close() {
  if (createdProfile != nullptr && commandId != 0) {
    // The code names the new record by its place in the profile list: a
    // pointer does not fit a notification code.
    const auto at = std::find_if(profileList.begin(), profileList.end(),
                                 [&](const PlayerProfile& p) { return &p == createdProfile; });
    if (at != profileList.end())
      if (KEngine::GuiItem* target = listener ? listener : parent)
        target->OnNotify(commandId, std::uint32_t(std::distance(profileList.begin(), at)));
  } else if (createdProfile == nullptr && firstRun) {
    KEngine::quitRequested = true;
  }
  SetState(kClosing);
}

void NewProfileScreen::Update(float dt) {
  // Checked on each update because the text can change with every key.
  okButton.SetEnabled(ValidateName());
  backdropCharacter = selector.index;
  BackButtonScreen::Update(dt);
}

// The constructor gives the name edit the focus already; it gets it again when the screen reaches
// kShown, so typing goes to the name from then on.
void NewProfileScreen::SetState(std::int32_t s) {
  BackButtonScreen::SetState(s);
  if (s == kShown) nameEdit.SetFocus(true);
}

void NewProfileScreen::SetAlpha(float a) {
  BackButtonScreen::SetAlpha(a);
  // The children follow the alpha the base class has settled on, not the raw argument. The labels
  // carry theirs in the text style, so that is set anew.
  const float shown = alpha;
  okButton.SetAlpha(shown);
  difficultyButton.SetAlpha(shown);
  for (SelectorArrowButton& arrow : arrows) arrow.SetAlpha(shown);
  for (GuiLabel* label : {&nameLabel, &difficultyLabel, &characterLabel})
    label->SetTextStyle(true, TextStyle{1.0f, 1.0f, 1.0f, shown, 1.0f, 0});
  nameEdit.SetAlpha(shown);
  selector.SetAlpha(shown);
  for (TextBox& box : notes) box.SetAlpha(Clamp01(a));
}

}  // namespace fennicks::game
