/*
 * Lists the profiles and lets the player create, delete or select one. Choosing an entry moves
 * only selectedProfile and its mark; Select is what makes the choice the current profile and
 * applies its video, brightness and sound settings. The entries are made in the order of
 * profileList, and Refresh relies on that when it takes a record's place in the list as an index
 * into them. Creating and the question before deleting run in screens opened from here, whose
 * results come back later through OnNotify as kCreated and kDeleteAnswer.
 */
#include "game/screens/ProfilesScreen.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "game/core/CheckedFormat.h"
#include "game/core/Video.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/NewProfileScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/font/KFont.h"
#include "kengine/sound/SoundSystem.h"

namespace fennicks::game {
namespace {

using KEngine::KString;
using KEngine::KUString;

constexpr Colour kRed{1.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

ScrollArrowButton::ScrollArrowButton() : material(KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\ArrowUp.tga")) {}

void ScrollArrowButton::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (!material) return;
  const float factor = 1.0f + 0.1f * highlight;
  const float w = float(material->GetWidth()) * factor, h = float(material->GetHeight()) * factor;
  const float left = float(x) + (float(Width()) - w) / 2.0f, top = float(y) + (float(Height()) - h) / 2.0f;
  // The picture points up; for the down arrow it is flipped by starting at the texture's bottom
  // edge with an extent of -1.
  DrawQuad(canvas, material, Colour{1.0f, 1.0f, 1.0f, alpha}, left, top, w, h, 0.0f, pointsUp ? 0.0f : 1.0f, 1.0f,
           pointsUp ? 1.0f : -1.0f);
}

ProfileListEntry::ProfileListEntry(PlayerProfile* p, std::uint32_t id) : profile(p) {
  SetFont(KEngine::GetFont(KString("Title")));
  SetScale(1.0f);
  SetText(p->name);
  SizeToText(35);
  SetCommandId(id);
}

ProfilesScreen::ProfilesScreen(Screen* opener)
    : FramedScreen(opener, KUString::GetLocal(KString("PP_CAPTION")), true), selectedProfile(currentProfile) {
  SetFont(KEngine::GetFont(KString("Title")));
  listPanel.SetParent(this);
  struct Spec {
    MenuButton& button;
    std::uint32_t command;
    const char* key;
  };
  const std::array<Spec, 3> specs = {Spec{createButton, kCreate, "PP_CREATE"}, Spec{deleteButton, kDelete, "PP_DELETE"},
                                     Spec{selectButton, kSelect, "PP_SELECT"}};
  std::int32_t b = 110;
  for (const Spec& s : specs) {
    s.button.SetParent(this);
    s.button.SetOpaque(false);
    s.button.SetFont(KEngine::GetFont(KString("Button")));
    s.button.SetScale(1.0f);
    s.button.SetText(KUString::GetLocal(KString(s.key)));
    s.button.SizeToText(30);
    s.button.SetCommandId(s.command);
    b = std::max(b, s.button.Width());
  }
  // Room for three buttons of equal width with 20 at the sides and between them. With b 110, w is
  // 410 and the buttons start at 20, 150 and 280.
  const std::int32_t w = 3 * b + 80;
  SetSize(w, 355);
  Centre();
  const std::int32_t xs[3] = {20, (w - b) / 2, w - b - 20};
  for (int i = 0; i < 3; ++i) {
    specs[static_cast<std::size_t>(i)].button.SetPosition(xs[i], 305);
    specs[static_cast<std::size_t>(i)].button.SetSize(b, 30);
  }
  listPanel.SetPosition(20, 20);
  listPanel.SetSize(w - 40, 265);
  for (ScrollArrowButton* arrow : {&scrollUp, &scrollDown}) {
    arrow->SetParent(this);
    arrow->SetScale(1.0f);
    arrow->SetSize(32, 32);
  }
  // The arrows sit in the right corners of the list panel and end with it at w - 20. The lower one
  // starts at 253, so its 32 pixels reach the panel's bottom edge at 285.
  scrollUp.SetPosition(w - 52, 20);
  scrollUp.pointsUp = true;
  scrollUp.SetCommandId(kScrollUp);
  scrollDown.SetPosition(w - 52, 20 + 265 - 32);
  scrollDown.SetCommandId(kScrollDown);
  for (PlayerProfile& p : profileList) AddEntry(&p);
  Refresh(true);
  UpdateButtons();
  SetAlpha(0.0f);
}

ProfilesScreen::~ProfilesScreen() {
  // The entries have listPanel as their parent, so they are destroyed here while the panel still
  // exists.
  entries.clear();
  backdropCharacter = -1;
}

ProfileListEntry& ProfilesScreen::AddEntry(PlayerProfile* profile) {
  // Ids are counted up and not handed out again after a deletion, so OnNotify can find an entry by
  // its id. The panel is the parent, but notifications go to this screen as the listener. The
  // entries vector owns the widget.
  auto entry = std::make_unique<ProfileListEntry>(profile, nextEntryId++);
  entry->SetParent(&listPanel);
  entry->SetListener(this);
  entry->SetAlpha(alpha);
  entries.push_back(std::move(entry));
  return *entries.back();
}

// A guest can be highlighted but neither deleted nor selected.
void ProfilesScreen::UpdateButtons() {
  const bool real = selectedProfile != nullptr && !selectedProfile->guest;
  deleteButton.SetEnabled(real);
  selectButton.SetEnabled(real);
}

void ProfilesScreen::Refresh(bool scrollToSelected) {
  const auto at = std::find_if(profileList.begin(), profileList.end(),
                               [&](const PlayerProfile& p) { return &p == selectedProfile; });
  const auto i = static_cast<std::size_t>(std::distance(profileList.begin(), at));
  if (at != profileList.end() && scrollToSelected) firstVisible = static_cast<std::uint32_t>(i);
  // Keeps the last page full: with two entries more than fit, firstVisible is at most 2. The first
  // test also keeps the unsigned subtraction from wrapping when there are fewer entries than
  // places.
  const std::size_t n = entries.size();
  if (n <= kVisibleEntries) firstVisible = 0;
  else if (firstVisible > n - kVisibleEntries) firstVisible = static_cast<std::uint32_t>(n - kVisibleEntries);
  const bool up = firstVisible > 0, down = firstVisible + kVisibleEntries < n;
  scrollUp.SetVisible(up);
  scrollUp.SetEnabled(up);
  scrollDown.SetVisible(down);
  scrollDown.SetEnabled(down);
  for (std::size_t k = 0; k < n; ++k) {
    ProfileListEntry& e = *entries[k];
    // The signed casts matter for entries scrolled off the top: entry 0 with firstVisible 2
    // belongs at -2 * kEntryPitch + 10, which unsigned values could not express.
    e.SetPosition((listPanel.Width() - e.Width()) / 2,
                  (static_cast<std::int32_t>(k) - static_cast<std::int32_t>(firstVisible)) * kEntryPitch + 10);
    const bool shown = k >= firstVisible && k < firstVisible + kVisibleEntries;
    e.SetVisible(shown);
    e.SetEnabled(shown);
    e.SetMarked(k == i);
    e.markColour = kRed;
  }
}

void ProfilesScreen::Highlight(PlayerProfile* profile) {
  selectedProfile = profile;
  for (auto& e : entries) {
    e->SetMarked(e->Profile() == selectedProfile);
    e->markColour = kRed;
  }
  UpdateButtons();
}

void ProfilesScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  switch (id) {
    case kCreate: {
      auto* screen = OpenScreen<NewProfileScreen>(this, false);
      // NewProfileScreen::Close reports the new record only when its command id is not 0.
      screen->SetCommandId(kCreated);
      screen->SetListener(this);
      return;
    }
    case kDelete: AskDelete(); return;
    case kSelect: Select(); return;
    case kScrollUp:
      if (firstVisible > 0) {
        --firstVisible;
        Refresh(false);
      }
      return;
    case kScrollDown:
      // There is no upper test here because Refresh pulls firstVisible back to the last full page.
      ++firstVisible;
      Refresh(false);
      return;
    case kCreated: {
      // The code is the new record's place in the profile list.
      if (code >= profileList.size()) return;
      PlayerProfile* p = &*std::next(profileList.begin(), static_cast<std::ptrdiff_t>(code));
      // The entry has to exist before Refresh, which limits the scroll position by the number of
      // entries.
      AddEntry(p);
      selectedProfile = p;
      Refresh(true);
      UpdateButtons();
      return;
    }
    case kDeleteAnswer:
      if (code != 0) Delete();
      return;
    default: break;
  }
  // The entry ids are given at run time and so cannot be cases of the switch. The break leaves
  // only the loop, so the base class receives the notification as well.
  for (auto& e : entries) {
    if (e->CommandId() == id) {
      Highlight(e->Profile());
      break;
    }
  }
  FramedScreen::OnNotify(id, code);
}

void ProfilesScreen::Update(float dt) {
  bool visible = true;
  // Looks at this screen and its parents: if one of them is hidden, backdropCharacter is left
  // alone. NewProfileScreen writes the same variable, so a hidden list must not overwrite it.
  for (const GuiItem* item = this; item != nullptr && visible; item = item->Parent()) visible = item->IsVisible();
  if (visible) backdropCharacter = selectedProfile != nullptr ? selectedProfile->favouriteCharacter : 4;
  FramedScreen::Update(dt);
}

void ProfilesScreen::SetAlpha(float a) {
  FramedScreen::SetAlpha(a);
  listPanel.alpha = std::clamp(alpha, 0.0f, 1.0f);
  for (MenuButton* button : {&createButton, &deleteButton, &selectButton}) button->SetAlpha(alpha);
  scrollUp.SetAlpha(alpha);
  scrollDown.SetAlpha(alpha);
  for (auto& e : entries) e->SetAlpha(alpha);
}

void ProfilesScreen::AskDelete() {
  if (selectedProfile == nullptr || selectedProfile->guest) return;
  // The localised text is the format; it only formats when it takes one string.
  std::array<char16_t, 1024> text{};
  FormatLocalised(text, KUString::GetLocal(KString("PP_WARN_DELETE_TEXT")).c_str(), selectedProfile->name.c_str());
  auto* box = OpenScreen<MessageDialog>(this, KUString::GetLocal(KString("PP_WARN_DELETE_TITLE")),
                                        KUString(std::u16string_view(text.data())), MessageDialog::kYesNo);
  // The box answers when it is destroyed: 1 for yes leads to Delete, 0 leaves the profile as it
  // is.
  box->SetCommandId(kDeleteAnswer);
  box->SetListener(this);
}

// The entry goes first because it points to the record. The neighbour is picked before
// DeleteProfile, as the iterator to the record cannot be used afterwards. Deleting B from A, B, C
// highlights C; if the last record goes, the one then at the end of the list is taken, or
// currentProfile if the list is empty.
void ProfilesScreen::Delete() {
  PlayerProfile* doomed = selectedProfile;
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->Profile() == doomed; });
  if (entry != entries.end()) entries.erase(entry);
  const auto node = std::find_if(profileList.begin(), profileList.end(),
                                 [&](const PlayerProfile& p) { return &p == doomed; });
  if (node != profileList.end()) {
    const auto following = std::next(node);
    PlayerProfile* next = following != profileList.end() ? &*following : nullptr;
    DeleteProfile(doomed);  // a current profile hands over to a guest with its options first
    if (next == nullptr && !profileList.empty()) next = &profileList.back();
    selectedProfile = next != nullptr ? next : currentProfile;
  }
  Refresh(false);
  UpdateButtons();
}

void ProfilesScreen::Select() {
  PlayerProfile* chosen = selectedProfile;
  if (chosen == nullptr || chosen->guest) return;
  // Refers to the current record itself, so it must not be read after SelectProfile, which may
  // free that record.
  const PlayerProfile& now = *currentProfile;
  if (chosen->fullscreen != now.fullscreen || chosen->width != now.width || chosen->height != now.height ||
      chosen->colorDepth != now.colorDepth) {
    if (!SetVideoMode(chosen->width, chosen->height, chosen->fullscreen, chosen->colorDepth)) {
      // When the mode cannot be set, the chosen profile takes over the mode of the current one,
      // and that mode is set again. Its own video values are lost by this.
      chosen->fullscreen = now.fullscreen;
      chosen->width = now.width;
      chosen->height = now.height;
      chosen->colorDepth = now.colorDepth;
      SetVideoMode(chosen->width, chosen->height, chosen->fullscreen, chosen->colorDepth);
    }
  }
  SelectProfile(chosen);  // frees a guest it replaces
  SetBrightness(chosen->brightness);
  if (KEngine::soundSystem != nullptr) {
    KEngine::soundSystem->SetVolume(chosen->volumeFx, 1);
    KEngine::soundSystem->SetVolume(chosen->volumeMusic, 0);
  }
  BindMenuActions();
  SetState(kClosing);
}

}  // namespace fennicks::game
