// The edition's fixed configuration from "Data\Settings.xml".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kengine/locale/KUString.h"

namespace fennicks::game {

enum class IntroItemKind : std::int32_t { BuiltIn = 0, Image = 1, Flash = 2 };

struct IntroEntry {
  IntroItemKind kind = IntroItemKind::BuiltIn;
  std::string name;
  float backColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // r, g, b, a
};

struct Logotype {
  std::string name;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool invertAxisX = false;
  bool invertAxisY = false;
};

struct GameSettings {
  bool postScores = false;
  std::string serverAddress;
  std::string serverPath;
  KEngine::KUString version;
  KEngine::KUString copyright;
  float easyFactor = 0.5f;
  float normFactor = 1.0f;
  float hardFactor = 2.0f;
  std::vector<IntroEntry> intros;
  bool noMusic = false;
  std::vector<Logotype> logotypes;

  // The factor of difficulty 0-2; the normal factor for any other value.
  float DifficultyFactor(std::int32_t difficulty) const;
};

extern GameSettings gameSettings;

inline constexpr const char* kSettingsFile = "Data\\Settings.xml";

// Resets the record to its defaults, then reads the file into it. False when the
// file is missing, empty, not XML, not rooted at "Settings" or lacks a required
// attribute (what was read before the failure stays).
bool LoadSettings(GameSettings& settings, const char* fileName);

}  // namespace fennicks::game
