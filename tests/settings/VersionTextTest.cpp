#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "settings/ElfVersionReader.h"
#include "settings/ModulePath.h"
#include "settings/VersionText.h"
#include "tests/settings/SettingsTestSupport.h"

namespace {

using namespace settings;
namespace fs = std::filesystem;

std::string ExePath() { return fs::read_symlink("/proc/self/exe").string(); }

// The probe module, loaded once: its answers come from the settings code linked into it.
class ProbeModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(MORVEL_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    answer_ = reinterpret_cast<AnswerFn>(dlsym(handle_, "ProbeAnswer"));
    ASSERT_NE(answer_, nullptr);
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
  }
  static std::string Ask(int what) {
    char buffer[4096];
    int length = answer_(what, buffer, sizeof buffer);
    return length < 0 ? "<too long>" : std::string(buffer, static_cast<std::size_t>(length));
  }

  using AnswerFn = int (*)(int, char*, int);
  static inline void* handle_ = nullptr;
  static inline AnswerFn answer_ = nullptr;
};

TEST_F(ProbeModuleTest, ModulePathIsThePluginsOwnFileNotTheHosts) {
  std::string path = Ask(0);
  EXPECT_EQ(path, fs::absolute(MORVEL_PROBE_MODULE).lexically_normal().string());
  EXPECT_NE(path, ExePath());
}

TEST_F(ProbeModuleTest, OwnVersionIsTheStampedFileVersion) { EXPECT_EQ(Ask(1), "2.1.0.15"); }

TEST_F(ProbeModuleTest, SettingsFilesAreNamedAfterTheModule) {
  std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tabrel Store UX/";
  EXPECT_EQ(Ask(2), folder + "morvel_probe.ini");
  EXPECT_EQ(Ask(3), folder + "morvel_probe_browser.xml");
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(ModulePathTest, InAProgramItIsTheProgramsFile) { EXPECT_EQ(GetModulePath("x"), ExePath()); }

struct TVersionCase {
  const char* name;
  std::string fileName;
  std::string expected;
};

void PrintTo(const TVersionCase& c, std::ostream* os) { *os << c.name; }

class VersionTextTest : public testing::TestWithParam<TVersionCase> {};

TEST_P(VersionTextTest, ReadsTheFileVersionOnly) {
  EXPECT_EQ(GetVersionText(GetParam().fileName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VersionTextTest,
    testing::Values(
        // the probe's product version is 9.8.7.6
        TVersionCase{"StampedModule", MORVEL_PROBE_MODULE, "2.1.0.15"},
        TVersionCase{"BlanksAroundTheName", std::string("  ") + MORVEL_PROBE_MODULE + " ",
                     "2.1.0.15"},
        TVersionCase{"ProjectVersionStamp", MORVEL_DEFAULT_STAMP_MODULE, MORVEL_PROJECT_VERSION},
        TVersionCase{"ElfWithoutStamp", "/proc/self/exe", ""},
        TVersionCase{"BlankNameMeansThisModule", "   ", ""},
        TVersionCase{"MissingFile", "/nonexistent/morvel.so", ""}, TVersionCase{"Folder", "/", ""},
        TVersionCase{"NotARegularFile", "/dev/null", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Damaged copies of the stamped module: the reader must neither crash nor invent a version.
struct TDamageCase {
  const char* name;
  std::size_t keepBytes;  // 0: keep the whole file
  std::size_t patchAt;    // where to write patch (when not empty)
  std::string patch;
  const char* expected;
};

void PrintTo(const TDamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedElfTest : public testing::TestWithParam<TDamageCase> {};

TEST_P(DamagedElfTest, NeverCrashesNorInventsAVersion) {
  std::string image = settingstest::ReadFile(MORVEL_PROBE_MODULE);
  if (GetParam().keepBytes) image.resize(GetParam().keepBytes);
  if (!GetParam().patch.empty())
    image.replace(GetParam().patchAt, GetParam().patch.size(), GetParam().patch);
  std::string path = settingstest::NewFolder("elf") + "/damaged.so";
  settingstest::WriteFile(path, image);
  EXPECT_EQ(GetVersionText(path), GetParam().expected);
}

const std::string kHugeOffset(8, '\xff');

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedElfTest,
    testing::Values(TDamageCase{"HeaderOnly", 64, 0, "", ""},
                    TDamageCase{"NotElf", 0, 0,
                                "\x7f"
                                "ELX",
                                ""},
                    TDamageCase{"UnknownClass", 0, 4, "\x07", ""},
                    // section table out of the file: the note segment still carries the stamp
                    TDamageCase{"SectionTableGone", 0, 0x28, kHugeOffset, "2.1.0.15"},
                    TDamageCase{"BothTablesGone", 0, 0x20, kHugeOffset + kHugeOffset, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a 32-bit big-endian ELF image whose one note section holds the given words.
std::string BigEndianElf32(const std::string& owner, std::uint32_t type,
                           const std::uint32_t (&words)[4]) {
  auto be = [](std::string& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string image =
      "\x7f"
      "ELF";
  image += std::string("\x01\x02\x01", 3);  // 32-bit, big-endian, version 1
  image.resize(0x1C, '\0');
  be(image, 0, 4);   // e_phoff
  be(image, 52, 4);  // e_shoff
  image.resize(0x2E, '\0');
  be(image, 40, 2);  // e_shentsize
  be(image, 1, 2);   // e_shnum
  image.resize(52, '\0');
  std::string note;
  be(note, owner.size() + 1, 4);
  be(note, 16, 4);
  be(note, type, 4);
  note += owner;
  note.resize(12 + (owner.size() + 4) / 4 * 4, '\0');
  for (std::uint32_t word : words) be(note, word, 4);
  std::string section;
  be(section, 0, 4);
  be(section, 7, 4);  // SHT_NOTE
  be(section, 0, 4);
  be(section, 0, 4);
  be(section, 92, 4);  // offset
  be(section, note.size(), 4);
  be(section, 0, 4);
  be(section, 0, 4);
  be(section, 4, 4);  // alignment
  be(section, 0, 4);
  return image + section + note;
}

TEST(ElfVersionReaderTest, ReadsBigEndian32BitFiles) {
  std::optional<TFixedFileInfo> info = FindVersionNote(
      BigEndianElf32("Morvel", 1, {0xFFFFFFFFu, 0x00010002u, 0x00090008u, 0x00070006u}));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->FileVersionMS, 0xFFFFFFFFu);
  EXPECT_EQ(info->FileVersionLS, 0x00010002u);
  EXPECT_EQ(info->ProductVersionMS, 0x00090008u);
  std::string path = settingstest::NewFolder("elf") + "/be32.so";
  settingstest::WriteFile(path, BigEndianElf32("Morvel", 1, {0xFFFFFFFFu, 0x00010002u, 0, 0}));
  EXPECT_EQ(GetVersionText(path), "65535.65535.1.2");
}

TEST(ElfVersionReaderTest, IgnoresNotesOfOtherOwnersAndTypes) {
  EXPECT_FALSE(FindVersionNote(BigEndianElf32("GNU", 1, {1, 2, 3, 4})));
  EXPECT_FALSE(FindVersionNote(BigEndianElf32("Morvel", 3, {1, 2, 3, 4})));
}

// A 64-bit little-endian ELF image: the header, the notes, then a table of `sections` entries of
// entrySize bytes, each a note section over all the notes aligned as given.
std::string LittleEndianElf64(const std::string& notes, std::uint64_t align, std::size_t sections,
                              std::uint16_t entrySize) {
  auto le = [](std::string& out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string image =
      "\x7f"
      "ELF";
  image += std::string("\x02\x01\x01", 3);  // 64-bit, little-endian, version 1
  image.resize(0x28, '\0');
  le(image, 64 + notes.size(), 8);  // e_shoff, right after the notes
  image.resize(0x3A, '\0');
  le(image, entrySize, 2);
  le(image, sections, 2);
  image.resize(64, '\0');
  image += notes;
  std::string section;
  le(section, 0, 4);
  le(section, 7, 4);   // SHT_NOTE
  le(section, 0, 8);   // flags
  le(section, 0, 8);   // address
  le(section, 64, 8);  // offset
  le(section, notes.size(), 8);
  le(section, 0, 8);
  le(section, align, 8);
  le(section, 0, 8);
  for (std::size_t i = 0; i < std::max<std::size_t>(sections, 1); ++i) image += section;
  return image;
}

std::string LittleEndianNote(const std::string& owner, std::uint32_t type, const std::string& desc,
                             std::size_t align) {
  auto le32 = [](std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  std::string note;
  le32(note, static_cast<std::uint32_t>(owner.size()));
  le32(note, static_cast<std::uint32_t>(desc.size()));
  le32(note, type);
  note += owner;
  note.resize((note.size() + align - 1) / align * align, '\0');  // counted from the note's start
  note += desc;
  note.resize((note.size() + align - 1) / align * align, '\0');
  return note;
}

// Notes aligned to 8 bytes (as GNU property notes are) pad the name from the note's start: the
// descriptor was looked for 4 bytes too far and the note after it was never reached.
TEST(ElfVersionReaderTest, ReadsNotesAlignedTo8Bytes) {
  const std::string words("\x02\x00\x01\x00\x0f\x00\x00\x00\x06\x00\x07\x00\x08\x00\x09\x00", 16);
  const std::string notes =
      LittleEndianNote(std::string("GNU\0", 4), 5, std::string(16, '\x01'), 8) +
      LittleEndianNote(std::string("Morvel\0", 7), 1, words, 8);
  std::optional<TFixedFileInfo> info = FindVersionNote(LittleEndianElf64(notes, 8, 1, 64));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->FileVersionMS, 0x00010002u);
  EXPECT_EQ(info->FileVersionLS, 0x0000000Fu);
}

// The processor time of this thread: unlike the wall clock, it does not grow when other
// processes keep the machine busy.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Damaged tables that point many times at the same notes: read in time linear in the file's
// size, where every entry walked the notes again (about a minute for each of these).
TEST(ElfVersionReaderTest, TablesPointingManyTimesAtTheSameNotesTakeLinearTime) {
  const std::string emptyNotes(1 << 16, '\0');  // 5,461 notes of no name and no descriptor
  for (auto [sections, entrySize] :
       {std::pair<std::size_t, std::uint16_t>{65535, 0}, {65535, 64}}) {
    const auto start = ThreadCpuTime();
    EXPECT_FALSE(FindVersionNote(LittleEndianElf64(emptyNotes, 4, sections, entrySize)))
        << entrySize;
    EXPECT_LT(ThreadCpuTime() - start, std::chrono::seconds(5)) << entrySize;
  }
}

// A module is mapped, not copied: a gigabyte after its note (sparse, no disk) costs the pages
// read, not a gigabyte of memory. Read in a child, whose peak memory is its own.
TEST(ElfVersionReaderTest, AModuleIsReadInThePagesItsNoteTakesNotCopiedWhole) {
  const std::string path = settingstest::NewFolder("mapped") + "/large.so";
  fs::copy_file(MORVEL_PROBE_MODULE, path);
  fs::resize_file(path, fs::file_size(path) + (std::uintmax_t(1) << 30));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::optional<TFixedFileInfo> note = ReadVersionNote(path);
    getrusage(RUSAGE_SELF, &after);
    const long grownKb = after.ru_maxrss - before.ru_maxrss;
    _exit(!note ? 1 : grownKb > 64 * 1024 ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no note found; 2: the file was copied into memory";
  EXPECT_EQ(GetVersionText(path), "2.1.0.15");
  fs::remove(path);
}

}  // namespace
