#pragma once
// Whole-file reads and replacing writes for the settings files.
#include <optional>
#include <string>

namespace settings {

// The file's bytes, or nothing when the file does not exist. Throws ESettingsError when it
// exists but cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file at path by bytes so that, whatever happens to the process or the disk, the
// file holds either its previous bytes or the new ones whole. The bytes go to a temporary
// "<path>.~<pid>.<unique>.tmp" beside it (created exclusively, with the file's mode), synced,
// then renamed over path; the folder is synced after. A failed write removes its temporary.
// Temporaries of this kind left for path by a process that died (or older than any save
// takes) are removed first; other files are never touched. Throws ESettingsError on failure.
void WriteFileReplacing(const std::string& path, const std::string& bytes);

// The steps of a replacing write, in order. A test that must end a save at a chosen moment
// watches them; nothing else does.
enum class TSaveStep { TemporaryCreated, HalfWritten, TemporarySynced, Renamed };
using TSaveStepObserver = void (*)(TSaveStep step, const std::string& path);
// Sets the process's observer of save steps (nullptr: none), answers the previous one.
TSaveStepObserver SetSaveStepObserver(TSaveStepObserver observer);

// Keeps the damaged content of a settings file (bytes, as read from path) in path + ".bak",
// replacing an earlier one, so that a save can write a fresh file without losing it. The file
// at path stays as it is until the fresh one replaces it. Throws ESettingsError on failure.
void KeepDamagedFileAside(const std::string& path, const std::string& bytes);

}  // namespace settings
