// Pak archives: every "*.pak" file of the data folder. Members are stored
// uncompressed and read in place; their names are entered as the data folder
// followed by the stored name ("Data\Levels\level1.lvl").
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "kengine/core/KString.h"
#include "kengine/fs/Stream.h"

namespace KEngine {

struct KPakMember {
  KString name;  // full path, e.g. "Data\" + stored name
  std::uint32_t archive;
  std::uint32_t offset;
  std::uint32_t size;
};

// Opens every archive of the folder, checks headers and member checksums and
// enters the good members into the member table. Reports only through the log.
void LoadPakFiles(const KString& folder);

// Checks one archive's header and adds its good members under folderPath.
// Returns the number added, -1 for a bad header.
int ReadPakDirectory(const KString& folderPath, KStream& archive, std::uint32_t archiveIndex);

// The stored checksum of a byte range: the reflected CRC-32 register without its
// final inversion. The stream's position is restored.
std::uint32_t PakCrc32(KStream& stream, std::uint32_t offset, std::uint32_t length);

// The checksum register over bytes in memory, continuing from crc (start: ~0u).
std::uint32_t PakCrc32Update(std::uint32_t crc, const std::uint8_t* data, std::size_t length);

// The first member in table order whose name equals the path ignoring case,
// opened at position 0; null when there is none.
std::unique_ptr<KPakStream> OpenPakMember(const KString& path);
const KPakMember* FindPakMember(const KString& path);

// The folder's disk files with the extension (in the order of the search), then
// the pak members directly in that folder that are not listed yet.
void ListFiles(const KString& folder, std::vector<KString>& listing, const KString& extension);

// folder + "\" + name + "." + extension, each part only where needed; an empty
// folder is ".\".
KString MakePath(const KString& folder, const KString& name, const KString& extension);

// Frees the member table and closes every archive.
void UnloadPakFiles();

// The member table, sorted by name in byte order.
const std::vector<KPakMember>& PakMembers();

}  // namespace KEngine
