// Names handed to the system and back: UTF-8 inside, UTF-16 at each call, whole whatever their length
// or letters. The UTF-16 side is written out from the letters' code points.
#include "system_names.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
