// The built module as a dynamic loader sees it: its exports, its imports, the
// libraries it names, and that it brings no writable data or load-time code.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

#ifdef XWD_SANITIZED_BUILD
// An instrumented build relaxes three tests below: sanitizer imports and runtime libraries are let
// through, and the writable data test is skipped.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

struct Section {
  std::string name;
  Elf64_Shdr header;
};

// Just enough of an ELF64 reader for the dynamic symbol table, the dynamic
// section and the section list.
struct ElfImage {
  std::vector<uint8_t> bytes;
  std::vector<Section> sections;

  // Copies a T out of the file image. When the bound check fails the caller gets a zeroed value
  // and no error, so a header cut off by the end of the file reads as zeros.
  template <typename T>
  T at(uint64_t offset) const {
    T value{};
    if (offset + sizeof value <= bytes.size())
      std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }
  // Reads from the table's file offset plus index up to a zero byte. The loop is bounded by the
  // end of the file, not by the table's own size, so an unterminated last string ends there too.
  std::string stringAt(const Section& table, uint64_t index) const {
    uint64_t start = table.header.sh_offset + index;
    std::string text;
    while (start < bytes.size() && bytes[start])
      text += char(bytes[start++]);
    return text;
  }
  // Gives the first section of that name, or null. The pointer leads into sections, so it holds
  // only while that vector is left unchanged.
  const Section* find(const std::string& name) const {
    for (const Section& s : sections)
      if (s.name == name)
        return &s;
    return nullptr;
  }
};

// Fills image from the file and says whether the tests can use it. A file that cannot be opened
// leaves bytes empty and fails the size check. After a false return image may be partly filled,
// which is why SetUp stops every test in that case.
bool readElf(const char* path, ElfImage* image) {
  std::ifstream in(path, std::ios::binary);
  image->bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (image->bytes.size() < sizeof(Elf64_Ehdr))
    return false;
  auto ehdr = image->at<Elf64_Ehdr>(0);
  if (std::memcmp(ehdr.e_ident, ELFMAG, SELFMAG) != 0 || ehdr.e_ident[EI_CLASS] != ELFCLASS64)
    return false;
  std::vector<Elf64_Shdr> headers;
  // Headers are stepped by the entry size the file states, not by sizeof, and kept in file order,
  // so that section indexes found elsewhere in the file can index the list directly.
  for (uint16_t i = 0; i < ehdr.e_shnum; ++i)
    headers.push_back(image->at<Elf64_Shdr>(ehdr.e_shoff + uint64_t{i} * ehdr.e_shentsize));
  // This also refuses a file without section headers, since no index is below zero.
  if (ehdr.e_shstrndx >= headers.size())
    return false;
  // Section names are themselves stored in a section, so that one is wrapped first, with an empty
  // name, to let stringAt look up the others.
  Section names{"", headers[ehdr.e_shstrndx]};
  for (const Elf64_Shdr& h : headers)
    image->sections.push_back({image->stringAt(names, h.sh_name), h});
  // dynamicSymbols and dynamicEntries dereference find's result for these two sections without a
  // check, so both must be present before any test runs.
  return image->find(".dynsym") && image->find(".dynamic");
}

class ModuleBinary : public ::testing::Test {
 protected:
  // The file is read once for the whole suite. The result is asserted in SetUp instead, where a
  // fatal failure keeps each test body from running.
  static void SetUpTestSuite() { loaded = readElf(XWD_MODULE_PATH, &image); }
  void SetUp() override { ASSERT_TRUE(loaded) << "cannot read " << XWD_MODULE_PATH << " as ELF64"; }

  // Collects the names of the non-local dynamic symbols: the module's exports when defined is
  // true, its imports when it is false.
  static std::set<std::string> dynamicSymbols(bool defined) {
    const Section& dynsym = *image.find(".dynsym");
    // For a symbol table, sh_link is the section index of its string table.
    const Section& strings = image.sections.at(dynsym.header.sh_link);
    std::set<std::string> names;
    // Entry 0 of an ELF symbol table is the reserved null symbol, so the walk starts at the second
    // entry.
    for (uint64_t off = sizeof(Elf64_Sym); off < dynsym.header.sh_size; off += sizeof(Elf64_Sym)) {
      auto sym = image.at<Elf64_Sym>(dynsym.header.sh_offset + off);
      if (ELF64_ST_BIND(sym.st_info) == STB_LOCAL)
        continue;
      // An undefined section index marks a symbol that another object must supply.
      if ((sym.st_shndx != SHN_UNDEF) == defined)
        names.insert(image.stringAt(strings, sym.st_name));
    }
    return names;
  }

  static std::vector<Elf64_Dyn> dynamicEntries() {
    const Section& dynamic = *image.find(".dynamic");
    std::vector<Elf64_Dyn> entries;
    for (uint64_t off = 0; off + sizeof(Elf64_Dyn) <= dynamic.header.sh_size;
         off += sizeof(Elf64_Dyn)) {
      auto entry = image.at<Elf64_Dyn>(dynamic.header.sh_offset + off);
      // DT_NULL ends the dynamic array; the section may hold unused entries after it, which must
      // not be taken for real ones.
      if (entry.d_tag == DT_NULL)
        break;
      entries.push_back(entry);
    }
    return entries;
  }

  static inline ElfImage image;
  static inline bool loaded = false;
};

bool startsWith(const std::string& text, const char* prefix) {
  // Searching backwards from position 0 can match only at the start, so the rest of the text is
  // not scanned.
  return text.rfind(prefix, 0) == 0;
}

bool sanitizerName(const std::string& name) {
  for (const char* prefix : {"__asan_", "__ubsan_", "__tsan_", "__sanitizer_", "__lsan_"})
    if (startsWith(name, prefix))
      return true;
  return false;
}

TEST_F(ModuleBinary, ExportsExactlyTheFourEntryPoints) {
  // The sets are compared whole, so an extra export fails as surely as a missing one.
  EXPECT_EQ(dynamicSymbols(true),
            (std::set<std::string>{"fltInfo", "fltLoad", "fltSave", "VRAX_Load"}));
}

TEST_F(ModuleBinary, ImportsHostKernelServicesAndTheCLibraryOnly) {
  const std::set<std::string> services = {"hkAlloc",
                                          "hkFree",
                                          "hkOpen",
                                          "hkClose",
                                          "hkSeek",
                                          "hkRead",
                                          "hkWrite",
                                          "hkGreyPalette",
                                          "hkFixedPalette",
                                          "hkPaletteFromColors",
                                          "hkSetBitmapPalette",
                                          "hkFreePalette",
                                          "hkModuleEntry"};
  // RTLD_NOLOAD gives a handle to the C library already in this process and loads nothing; the
  // result is null if it is not there.
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(libc, nullptr);
  std::set<std::string> imported = dynamicSymbols(false);
  // All thirteen stay undefined for the host to bind, and nothing else of a host.
  for (const std::string& service : services)
    EXPECT_EQ(imported.count(service), 1u) << service << " is not imported";
  // Names starting with hk must be in the list above; the others must resolve through the C
  // library's handle, except sanitizer names in an instrumented build.
  for (const std::string& name : imported) {
    if (startsWith(name, "hk")) {
      EXPECT_EQ(services.count(name), 1u) << name << " is no host kernel service";
    } else if (!(sanitized && sanitizerName(name))) {
      EXPECT_NE(dlsym(libc, name.c_str()), nullptr) << name << " is not the C library's";
    }
  }
  dlclose(libc);
}

TEST_F(ModuleBinary, NamesTheCLibraryAlone) {
  // DT_NEEDED holds an offset into the string table that .dynamic links to, not the name itself.
  const Section& dynstr = image.sections.at(image.find(".dynamic")->header.sh_link);
  std::vector<std::string> needed;
  for (const Elf64_Dyn& entry : dynamicEntries())
    if (entry.d_tag == DT_NEEDED)
      needed.push_back(image.stringAt(dynstr, entry.d_un.d_val));
  if (!sanitized) {
    EXPECT_EQ(needed, std::vector<std::string>{"libc.so.6"});
    return;
  }
  // The sanitizer runtimes come with an instrumented build, and nothing else.
  for (const std::string& name : needed)
    EXPECT_TRUE(name == "libc.so.6" || startsWith(name, "libasan.so") ||
                startsWith(name, "libubsan.so") || startsWith(name, "libtsan.so"))
        << name;
}

TEST_F(ModuleBinary, HasNoWritableDataAndNoLoadTimeCode) {
  if (sanitized)
    GTEST_SKIP() << "sanitizer instrumentation brings its own data and constructors";
  // The loader's own tables; relro is read-only once the module is bound.
  const std::set<std::string> linkers = {".got", ".got.plt", ".dynamic", ".data.rel.ro"};
  for (const Section& s : image.sections) {
    // Empty writable sections pass, so a .data or .bss of size zero is no failure.
    if (!(s.header.sh_flags & SHF_WRITE) || s.header.sh_size == 0)
      continue;
    EXPECT_EQ(linkers.count(s.name), 1u) << s.name << " holds " << s.header.sh_size << " bytes";
  }
  // The INIT and PREINIT tags name code run when the module is loaded, the FINI tags code run when
  // it is unloaded.
  for (const Elf64_Dyn& entry : dynamicEntries()) {
    EXPECT_NE(entry.d_tag, DT_INIT);
    EXPECT_NE(entry.d_tag, DT_FINI);
    EXPECT_NE(entry.d_tag, DT_INIT_ARRAY);
    EXPECT_NE(entry.d_tag, DT_FINI_ARRAY);
    EXPECT_NE(entry.d_tag, DT_PREINIT_ARRAY);
  }
}

}  // namespace
