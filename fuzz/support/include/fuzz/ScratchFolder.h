// A scratch folder that stands for the program's folder, for targets whose
// readers open the data folder by relative names ("Data\Settings.xml"). The
// target enters it only while an input runs (EnterFolder), so that the
// fuzzer's own relative paths keep their meaning; a crash meanwhile still
// writes its input beside the fuzzer (KeepArtifactsHere).
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace fuzz {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return root_; }
  // Writes a file under a Windows relative path ("Data\Levels.xml"), making its folders.
  void Write(std::string_view windowsPath, std::span<const std::uint8_t> bytes) const;
  // Removes everything below the folder.
  void Clear() const;

 private:
  std::filesystem::path root_;
};

// The working folder is the scratch folder until the end of the scope.
class EnterFolder {
 public:
  explicit EnterFolder(const ScratchFolder& folder);
  ~EnterFolder();
  EnterFolder(const EnterFolder&) = delete;
  EnterFolder& operator=(const EnterFolder&) = delete;

 private:
  int saved_;
};

// The scratch program folder a target keeps for its whole run.
ScratchFolder& ProgramFolder();

// Writes the input as the one file of a scratch folder kept for the process,
// for readers that open files by name; returns its path ("" when it cannot
// be written).
std::string WriteScratchFile(std::span<const std::uint8_t> bytes);

// From LLVMFuzzerInitialize: adds -artifact_prefix=<working folder>/ unless
// one was given, so that crash inputs land where the fuzzer was started.
void KeepArtifactsHere(int* argc, char*** argv);

}  // namespace fuzz
