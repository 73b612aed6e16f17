// Reading "Data\Settings.xml" into the edition's configuration.
#include "game/core/Settings.h"

#include <cmath>
#include <new>
#include <string_view>

#include "crt/codepage.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/xml/Xml.h"

namespace fennicks::game {

GameSettings gameSettings;

// Every value other than 0 and 2, even one out of range, gets normFactor.
float GameSettings::DifficultyFactor(std::int32_t difficulty) const {
  return difficulty == 0 ? easyFactor : difficulty == 2 ? hardFactor : normFactor;
}

namespace {

using Utility::XmlNode;

// A hand-edited file must not reach the game's arithmetic with a factor that
// divides by zero, flips signs or overflows the score: the hero's health is
// 100 / factor, so these bounds keep it between 1 and 10000.
constexpr float kMinFactor = 0.01f;
constexpr float kMaxFactor = 100.0f;
// Logotypes are placed in GUI units; farther out than any mode they only
// overflow the drawing arithmetic.
constexpr std::int32_t kMaxLogotypeOffset = 8192;

// NaN, zero and negative factors keep the field's current value; finite or
// infinite values beyond the bounds are clamped.
void ReadFactor(const XmlNode& node, const char* name, float& field) {
  const float v = node.GetAttributeFloat(name, field);
  // Written as a negation so that NaN is refused too: v <= 0.0f would be false for it and let it
  // through.
  if (!(v > 0.0f)) {
    KEngine::Log("LoadSettings(): %s %g is not a positive number; keeping %g.\n", name, static_cast<double>(v),
                 static_cast<double>(field));
    return;
  }
  // For example, 250 becomes 100 and 0.001 becomes 0.01.
  const float clamped = v < kMinFactor ? kMinFactor : v > kMaxFactor ? kMaxFactor : v;
  if (clamped != v)
    KEngine::Log("LoadSettings(): %s %g is out of range; using %g.\n", name, static_cast<double>(v),
                 static_cast<double>(clamped));
  field = clamped;
}

// A colour channel of 0-255 as 0..1; NaN counts as 0.
float ColorChannel(const XmlNode& node, const char* name, const std::string& item) {
  const float raw = node.GetAttributeFloat(name, 255.0f);
  const float v = raw / 255.0f;
  // 300 gives about 1.18 and ends as 1, while -20 ends as 0. The negated test sends NaN to 0 as
  // well.
  const float clamped = !(v > 0.0f) ? 0.0f : v < 1.0f ? v : 1.0f;
  // Tests the raw value, so NaN, which fails both comparisons, is logged along with values outside
  // the range.
  if (!(raw >= 0.0f && raw <= 255.0f))
    KEngine::Log("LoadSettings(): BackColor %s %g of '%s' is outside 0-255; using %g.\n", name,
                 static_cast<double>(raw), item.c_str(), static_cast<double>(clamped * 255.0f));
  return clamped;
}

std::int32_t LogotypeOffset(const XmlNode& node, const char* name, const char* logotype) {
  const std::int32_t v = node.GetAttributeInt(name, 0);
  // The bound is the same on both sides of zero: 9000 becomes 8192 and -9000 becomes -8192.
  const std::int32_t clamped = v < -kMaxLogotypeOffset ? -kMaxLogotypeOffset : v > kMaxLogotypeOffset ? kMaxLogotypeOffset : v;
  if (clamped != v)
    KEngine::Log("LoadSettings(): logotype '%s' %s %d is out of range; using %d.\n", logotype, name, v, clamped);
  return clamped;
}

KEngine::KUString Wide(const char* text) { return KEngine::KUString(crt::CodePageToWide(text)); }

// Succeeds only if the file opens, is not empty and is read in full. After a failure text may
// already be resized, so its content must not be used.
bool ReadWholeFile(const char* fileName, std::string& text) {
  KEngine::KTextFile file{KEngine::KString(fileName)};
  if (!file.OpenRead()) return false;
  const std::int64_t size = file.Size();
  // A size of zero or below stops here, before the cast to an unsigned type could turn a negative
  // one into a huge length.
  bool ok = size > 0;
  if (ok) {
    try {
      text.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      // Lack of memory becomes an ordinary failure, so that the Close below still runs.
      ok = false;
    }
  }
  // A short read counts as a failure, so the parser never gets a text with an unfilled tail.
  ok = ok && file.Read(text.data(), size) == size;
  file.Close();
  return ok;
}

// Appends the items in document order, which is the order they keep in settings.intros. On false,
// the items before the faulty one stay in the list.
bool ReadIntros(const XmlNode& intros, GameSettings& settings) {
  settings.noMusic = intros.GetAttributeInt("noMusic", 0) != 0;
  for (const XmlNode* child = intros.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    const std::string_view kind = child->GetName();
    IntroEntry entry;
    if (kind == "BuiltIn")
      entry.kind = IntroItemKind::BuiltIn;
    else if (kind == "Image")
      entry.kind = IntroItemKind::Image;
    else if (kind == "Flash")
      entry.kind = IntroItemKind::Flash;
    else
      continue;
    const char* name = child->GetAttribute("name", nullptr);
    // Unknown elements were skipped above, so only the three known kinds fail for want of a name.
    if (name == nullptr) return false;
    entry.name = name;
    // Without a BackColor element the entry keeps the colour it was constructed with.
    if (const XmlNode* color = child->FindChild("BackColor")) {
      entry.backColor[0] = ColorChannel(*color, "r", entry.name);
      entry.backColor[1] = ColorChannel(*color, "g", entry.name);
      entry.backColor[2] = ColorChannel(*color, "b", entry.name);
    }
    settings.intros.push_back(std::move(entry));
  }
  return true;
}

bool ReadLogotypes(const XmlNode& logotypes, GameSettings& settings) {
  for (const XmlNode* child = logotypes.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (std::string_view(child->GetName()) != "Image") continue;
    const char* name = child->GetAttribute("name", nullptr);
    if (name == nullptr) return false;
    // The axes are inverted by exactly 1; any other number leaves them as they are, unlike
    // noMusic, where every nonzero value counts.
    settings.logotypes.push_back({name, LogotypeOffset(*child, "x", name), LogotypeOffset(*child, "y", name),
                                  child->GetAttributeInt("invertAxisX", 0) == 1,
                                  child->GetAttributeInt("invertAxisY", 0) == 1});
  }
  return true;
}

}  // namespace

// Resets settings first, then reads the sections one by one, each of them optional. On false,
// settings holds the defaults plus whatever was read before the failure, so a caller must not take
// it as unchanged.
bool LoadSettings(GameSettings& settings, const char* fileName) {
  settings = GameSettings{};
  std::string text;
  if (fileName == nullptr || !ReadWholeFile(fileName, text)) return false;
  Utility::XmlRoot root;
  // The root may be dereferenced only once parsing has succeeded, so this check comes before the
  // one on its name.
  if (!ParseXml(root, text.data(), static_cast<std::ptrdiff_t>(text.size()))) return false;
  if (std::string_view(root->GetName()) != "Settings") return false;

  if (const XmlNode* post = root->FindChild("PostScores")) {
    settings.postScores = post->GetAttributeInt("allow", 0) == 1;
    if (settings.postScores) {
      const char* address = post->GetAttribute("address", nullptr);
      const char* path = post->GetAttribute("path", nullptr);
      // Both texts are required only when posting is allowed. They are checked before either is
      // stored, but postScores is already true when this returns false.
      if (address == nullptr || path == nullptr) return false;
      settings.serverAddress = address;
      settings.serverPath = path;
    }
  }
  if (const XmlNode* info = root->FindChild("Info")) {
    settings.version = Wide(info->GetAttribute("version", ""));
    settings.copyright = Wide(info->GetAttribute("copyright", ""));
  }
  if (const XmlNode* difficulty = root->FindChild("Difficulty")) {
    ReadFactor(*difficulty, "easyFactor", settings.easyFactor);
    ReadFactor(*difficulty, "normFactor", settings.normFactor);
    ReadFactor(*difficulty, "hardFactor", settings.hardFactor);
  }
  // A missing section is fine, but one nameless item in a present section fails the whole load,
  // and Logotypes is then not read.
  if (const XmlNode* intros = root->FindChild("Intros"); intros != nullptr && !ReadIntros(*intros, settings))
    return false;
  if (const XmlNode* logotypes = root->FindChild("Logotypes"); logotypes != nullptr && !ReadLogotypes(*logotypes, settings))
    return false;
  return true;
}

}  // namespace fennicks::game
