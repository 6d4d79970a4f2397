// A table's rows named in GoogleTest's output by the name each row carries, for the tests whose rows
// have a `name`.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}
