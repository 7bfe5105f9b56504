// SPDX-License-Identifier: MIT
// The reading table on the file drivers.
#include "reading/reading_table.h"

namespace quarvik::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Files, ReadingTableTest,
                         ::testing::ValuesIn(FileDrivers()), DriverName);

}  // namespace
}  // namespace quarvik::testing
