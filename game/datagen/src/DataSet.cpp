/*
 * Builds the sample data set in memory, keyed by Windows-style path, and writes it to a folder.
 * MakeDataSet gathers what the generators return or add. WriteDataSet then splits the set by its
 * Data prefix: files outside it are written loose whatever the options, those inside go loose,
 * into the pak, or both.
 */
#include "fennicks/datagen/DataSet.h"

#include <stdexcept>

#include "Art.h"
#include "SampleLevelFiles.h"
#include "fixture/TextObjectWriter.h"
#include "fixtures/fs/PakWriter.h"

namespace fennicks::datagen {
namespace {

constexpr std::string_view kDataPrefix = "Data\\";

}  // namespace

FileSet MakeDataSet() {
  FileSet files;
  files["Scripts.prg"] = MakeScriptProgram();
  files["Data\\Settings.xml"] = MakeSettingsXml();
  files["Data\\Levels.xml"] = MakeLevelsXml();
  AddSampleLevels(files);
  files["Data\\Locals\\English.txt"] = MakeEnglishTexts();
  AddArt(files);
  AddFonts(files);
  AddSounds(files);
  AddMovies(files);
  return files;
}

// Keys keep backslashes, which only Windows takes as separators: Data\Settings.xml under out
// becomes out/Data/Settings.xml.
std::filesystem::path HostPath(const std::filesystem::path& folder, const std::string& windowsPath) {
  std::string relative = windowsPath;
  for (char& c : relative)
    if (c == '\\') c = '/';
  return folder / relative;
}

void WriteDataSet(const std::filesystem::path& folder, const FileSet& files, const DataSetOptions& options) {
  std::vector<fixtures::PakEntry> members;
  for (const auto& [path, bytes] : files) {
    const bool inData = path.starts_with(kDataPrefix);
    if (options.looseFiles || !inData) fixtures::WriteFileBytes(HostPath(folder, path), bytes);
    // Members are stored under their name inside the data folder.
    if (inData) members.push_back({.name = path.substr(kDataPrefix.size()), .data = bytes});
  }
  // With neither option set, the files under Data are not written.
  if (options.pak) fixtures::WritePak(HostPath(folder, kPakName), members);
}

}  // namespace fennicks::datagen
