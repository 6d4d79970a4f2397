// Names handed to the system and back: UTF-8 inside, UTF-16 at each call, whole whatever their length
// or letters. The UTF-16 side is written out from the letters' code points. A long name reaches the
// file functions whole in each of the forms a user may write it in.
#include "system_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "simhost.h"

namespace {

struct Name {
  const char* row;
  std::string utf8;
  std::wstring utf16;
};

const Name names[] = {
    {"empty", "", L""},
    {"one_letter", "a", L"a"},
    {"two_letters", "ab", L"ab"},
    {"one_Greek_letter", "\xCE\x9B", L"\x039B"},  // Λ
    // Λέξη-нет
    {"Greek_and_Cyrillic", "\xCE\x9B\xCE\xAD\xCE\xBE\xCE\xB7-\xD0\xBD\xD0\xB5\xD1\x82",
     L"\x039B\x03AD\x03BE\x03B7-\x043D\x0435\x0442"},
    {"a_letter_past_the_first_plane", "\xF0\x9D\x84\x9E", L"\xD834\xDD1E"},  // U+1D11E, a surrogate pair
    {"a_path", "C:\\a\\b.session", L"C:\\a\\b.session"},
};

class SystemName : public testing::TestWithParam<Name> {};

TEST_P(SystemName, IsHandedOverWholeAndBack) {
  const Name& name = GetParam();
  EXPECT_EQ(simhost::utf16(name.utf8), name.utf16);
  EXPECT_EQ(simhost::utf8(name.utf16), name.utf8);
  EXPECT_EQ(simhost::utf8(name.utf16.data(), name.utf16.size()), name.utf8);
}

INSTANTIATE_TEST_SUITE_P(Names, SystemName, testing::ValuesIn(names),
                         [](const testing::TestParamInfo<Name>& info) {
                           return std::string(info.param.row);
                         });

// A file in a folder past MAX_PATH letters, like the long folder of corvane-sim's tests, named in full,
// after "\\?\" (the file system's own form) and after "\\.\" (the devices' form, which reaches the
// disks too): each opens for reading as the session player opens a session, and holds what was written.
struct LongNameForm {
  const char* row;
  const char* prefix;
};

const LongNameForm longNameForms[] = {
    {"in_full", ""},
    {"after_the_file_systems_prefix", "\\\\?\\"},
    {"after_the_devices_prefix", "\\\\.\\"},
};

class LongName : public testing::TestWithParam<LongNameForm> {};

TEST_P(LongName, OpensWhole) {
  std::string folder = simhost::folderOfThisProgram() + "long-names";
  const std::string sixty(60, 'a');
  for (const std::string& step :
       {sixty, sixty, sixty, sixty, std::string("\xD1\x81\xD0\xB1\xD0\xBE\xD1\x80\xD0\xBA\xD0\xB0")}) {
    CreateDirectoryW((L"\\\\?\\" + simhost::utf16(folder)).c_str(), nullptr);
    folder += "\\" + step;  // ..., сборка
  }
  CreateDirectoryW((L"\\\\?\\" + simhost::utf16(folder)).c_str(), nullptr);
  // Λέξη-ROW.session: a file a row, as the rows may run at once.
  const std::string file = folder + "\\\xCE\x9B\xCE\xAD\xCE\xBE\xCE\xB7-" + GetParam().row + ".session";
  const std::string written = "start\n";
  {
    std::FILE* const out = _wfopen((L"\\\\?\\" + simhost::utf16(file)).c_str(), L"wb");
    ASSERT_NE(out, nullptr) << file;
    std::fwrite(written.data(), 1, written.size(), out);
    std::fclose(out);
  }
  const std::string named = GetParam().prefix + file;
  ASSERT_GE(simhost::utf16(named).size(), std::size_t(MAX_PATH)) << named;
  std::FILE* const in = _wfopen(simhost::filePath(named).c_str(), L"rb");
  ASSERT_NE(in, nullptr) << named;
  char read[16] = {};
  const std::size_t length = std::fread(read, 1, sizeof read, in);
  std::fclose(in);
  DeleteFileW((L"\\\\?\\" + simhost::utf16(file)).c_str());
  EXPECT_EQ(std::string(read, length), written) << named;
}

INSTANTIATE_TEST_SUITE_P(Forms, LongName, testing::ValuesIn(longNameForms),
                         [](const testing::TestParamInfo<LongNameForm>& info) {
                           return std::string(info.param.row);
                         });

}  // namespace
