// The game's sample data set, made from scratch: the compiled script program,
// settings, level list, interface art, fonts, localised texts, sounds and
// music. Every file is kept in memory under its Windows path relative to the
// program's folder ("Scripts.prg", "Data\Settings.xml", ...) and can be
// written out loose, packed into "Data\Fennicks.pak", or both.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace fennicks::datagen {

// Windows path -> bytes, in path order.
using FileSet = std::map<std::string, std::string>;

struct DataSetOptions {
  bool looseFiles = true;  // every file as a file of its own
  bool pak = true;         // the files under Data\ packed into Data\Fennicks.pak
};

inline constexpr const char* kPakName = "Data\\Fennicks.pak";

// Every file of the data set.
FileSet MakeDataSet();
// The pieces, for tests that build a data set with one part changed.
// `externals`: the natives the program declares beyond index 0 (the game
// binds up to 415).
std::string MakeScriptProgram(std::uint32_t externals = 415);
std::string MakeSettingsXml();
std::string MakeLevelsXml();
std::string MakeEnglishTexts();

// Writes the files under `folder` as the options say; the program
// "Scripts.prg" is always loose, since it is never read from an archive.
// Throws std::runtime_error when a file cannot be written.
void WriteDataSet(const std::filesystem::path& folder, const FileSet& files, const DataSetOptions& options = {});

// The host path below `folder` for a Windows relative path.
std::filesystem::path HostPath(const std::filesystem::path& folder, const std::string& windowsPath);

}  // namespace fennicks::datagen
