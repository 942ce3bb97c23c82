// The version note of ELF files. Any bytes: no crash, and a version only from a note of our
// owner and type. ELF images made from the input (either class and byte order, notes in a
// section, a segment or both, other notes around ours): the version found is the one stamped,
// also through GetVersionText and a file; any cut of such an image finds it or finds nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "settings/ElfVersionReader.h"
#include "settings/VersionText.h"

namespace {

using settings::TFixedFileInfo;

// Appends integers to Image in the chosen byte order. Word writes 8 bytes for 64-bit (Wide) fields
// and 4 bytes for 32-bit ones.
struct TElfWriter {
  bool Wide, BigEndian;
  std::string Image;

  void Put(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
      // Little endian takes the low byte first and big endian the high byte first: 0x0102 in two
      // bytes gives 02 01 or 01 02.
      int shift = 8 * (BigEndian ? size - 1 - i : i);
      Image += static_cast<char>((value >> shift) & 0xFF);
    }
  }
  // Overwrites size bytes at offset by cutting the image there, writing the value and appending
  // what followed. Offset plus size must lie inside the image, so it is used only after the header
  // is padded to full size.
  void PutAt(size_t offset, uint64_t value, int size) {
    std::string saved = Image.substr(offset + size);
    Image.resize(offset);
    Put(value, size);
    Image += saved;
  }
  void Word(uint64_t value) { Put(value, Wide ? 8 : 4); }
};

// Builds one note: owner size, description size and type as 4-byte fields, then owner and
// description, each zero-padded to align. The 7-byte owner pads to 8. The elf argument only
// supplies the byte order.
std::string Note(TElfWriter& elf, const std::string& owner, uint32_t type, const std::string& desc,
                 size_t align) {
  TElfWriter note{elf.Wide, elf.BigEndian, {}};
  note.Put(owner.size(), 4);
  note.Put(desc.size(), 4);
  note.Put(type, 4);
  note.Image += owner;
  note.Image.resize((note.Image.size() + align - 1) / align * align, '\0');
  note.Image += desc;
  note.Image.resize((note.Image.size() + align - 1) / align * align, '\0');
  return note.Image;
}

struct TMadeImage {
  std::string Image;
  std::optional<TFixedFileInfo> Stamped;
};

TMadeImage MakeImage(FuzzedDataProvider& input) {
  TElfWriter elf{input.ConsumeBool(), input.ConsumeBool(), {}};
  // Notes are padded to 8 or 4 bytes, so the reader meets both alignments.
  const size_t align = input.ConsumeBool() ? 8 : 4;
  const bool inSection = input.ConsumeBool(), inSegment = input.ConsumeBool();
  // The length argument keeps the terminating zero, making the owner 7 bytes.
  const std::string owner("Morvel\0", 7);
  TFixedFileInfo info{input.ConsumeIntegral<uint32_t>(), input.ConsumeIntegral<uint32_t>(),
                      input.ConsumeIntegral<uint32_t>(), input.ConsumeIntegral<uint32_t>()};
  TElfWriter desc{elf.Wide, elf.BigEndian, {}};
  for (uint32_t word :
       {info.FileVersionMS, info.FileVersionLS, info.ProductVersionMS, info.ProductVersionLS})
    desc.Put(word, 4);
  // Notes of other owners, of other types and of other sizes around ours.
  std::string notes;
  // Zero to three other notes go before ours and after it; ours sits at index before.
  const size_t before = input.ConsumeIntegralInRange<size_t>(0, 3),
               after = input.ConsumeIntegralInRange<size_t>(0, 3);
  for (size_t i = 0; i < before + 1 + after; ++i) {
    if (i == before) {
      notes += Note(elf, owner, 1, desc.Image, align);
    } else {
      switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
          notes += Note(elf, std::string("GNU\0", 4), 3, input.ConsumeBytesAsString(20), align);
          break;
        case 1:
          // Same owner but type 2 to 7, which must not give the version.
          notes += Note(elf, owner, 2 + input.ConsumeIntegralInRange(0, 5), desc.Image, align);
          break;
        // Type 1 with only 8 of the 16 description bytes.
        default: notes += Note(elf, owner, 1, desc.Image.substr(0, 8), align); break;
      }
    }
  }
  // Sizes of the ELF header, a section header entry and a program header entry for the 64-bit and
  // 32-bit classes.
  const size_t header = elf.Wide ? 64 : 52, sectionEntry = elf.Wide ? 64 : 40,
               segmentEntry = elf.Wide ? 56 : 32;
  elf.Image =
      "\x7f"
      "ELF";
  // e_ident class (1 is 32-bit, 2 is 64-bit), data encoding (1 little, 2 big endian) and version
  // 1. The other header fields stay zero until patched below.
  elf.Image += static_cast<char>(elf.Wide ? 2 : 1);
  elf.Image += static_cast<char>(elf.BigEndian ? 2 : 1);
  elf.Image += '\x01';
  elf.Image.resize(header, '\0');
  const size_t notesAt = header;
  elf.Image += notes;
  // The tables start on an 8-byte boundary after the notes.
  elf.Image.resize((elf.Image.size() + 7) / 8 * 8, '\0');
  const size_t tablesAt = elf.Image.size();
  // A null section first, as linkers write; then the note section.
  elf.Image.append(sectionEntry, '\0');
  elf.Put(0, 4);
  // As PROGBITS the section still covers the notes, so only its type decides whether they are read
  // there.
  elf.Put(inSection ? 7 : 1, 4);  // SHT_NOTE or SHT_PROGBITS
  elf.Word(0);
  elf.Word(0);
  elf.Word(notesAt);
  elf.Word(notes.size());
  elf.Put(0, 4);
  elf.Put(0, 4);
  elf.Word(align);
  elf.Word(0);
  const size_t segmentsAt = elf.Image.size();
  // A 64-bit program header has p_flags right after p_type, a 32-bit one after p_memsz, hence the
  // two conditional writes of 4.
  elf.Put(inSegment ? 4 : 1, 4);  // PT_NOTE or PT_LOAD
  if (elf.Wide) elf.Put(4, 4);
  elf.Word(notesAt);
  elf.Word(0);
  elf.Word(0);
  elf.Word(notes.size());
  elf.Word(notes.size());
  if (!elf.Wide) elf.Put(4, 4);
  elf.Word(align);
  // Patches e_phoff, e_shoff, e_phentsize, e_phnum of 1, e_shentsize and e_shnum of 2 at each
  // class's offsets.
  elf.PutAt(elf.Wide ? 0x20 : 0x1C, segmentsAt, elf.Wide ? 8 : 4);
  elf.PutAt(elf.Wide ? 0x28 : 0x20, tablesAt, elf.Wide ? 8 : 4);
  elf.PutAt(elf.Wide ? 0x36 : 0x2A, segmentEntry, 2);
  elf.PutAt(elf.Wide ? 0x38 : 0x2C, 1, 2);
  elf.PutAt(elf.Wide ? 0x3A : 0x2E, sectionEntry, 2);
  elf.PutAt(elf.Wide ? 0x3C : 0x30, 2, 2);
  // A version is expected only when a note section or a note segment points at the notes.
  return {elf.Image, inSection || inSegment ? std::optional(info) : std::nullopt};
}

bool Same(const std::optional<TFixedFileInfo>& a, const std::optional<TFixedFileInfo>& b) {
  // Two empty results are the same; one empty and one set are not.
  if (!a || !b) return !a && !b;
  return a->FileVersionMS == b->FileVersionMS && a->FileVersionLS == b->FileVersionLS &&
         a->ProductVersionMS == b->ProductVersionMS && a->ProductVersionLS == b->ProductVersionLS;
}

std::string VersionText(const TFixedFileInfo& info) {
  auto halves = [](uint32_t word) {
    return std::to_string(word >> 16) + "." + std::to_string(word & 0xFFFF);
  };
  return halves(info.FileVersionMS) + "." + halves(info.FileVersionLS);
}

void CheckMadeImage(FuzzedDataProvider& input) {
  TMadeImage made = MakeImage(input);
  fuzz::Check(Same(settings::FindVersionNote(made.Image), made.Stamped),
              "the stamped version is found", fuzz::Shown(made.Image));
  const std::string path = fuzz::ScratchFolder() + "/module.so";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  fuzz::Check(file != nullptr, "the image can be written to a file", path);
  std::fwrite(made.Image.data(), 1, made.Image.size(), file);
  std::fclose(file);
  fuzz::CheckSame(made.Stamped ? VersionText(*made.Stamped) : "", settings::GetVersionText(path),
                  "GetVersionText writes the stamped file version");
  // A cut may be empty or the whole image. It may lose the note but never yield another version.
  const size_t cut = input.ConsumeIntegralInRange<size_t>(0, made.Image.size());
  std::optional<TFixedFileInfo> found = settings::FindVersionNote(made.Image.substr(0, cut));
  fuzz::Check(!found || Same(found, made.Stamped), "a cut image finds the stamped version or none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // For raw input, any version found must come from bytes that hold the owner somewhere.
  if (std::optional<TFixedFileInfo> found = settings::FindVersionNote(bytes))
    fuzz::Check(bytes.find(std::string("Morvel\0", 7)) != std::string::npos,
                "a version comes only from a note of our owner");
  FuzzedDataProvider input(data, size);
  CheckMadeImage(input);
  return 0;
}
