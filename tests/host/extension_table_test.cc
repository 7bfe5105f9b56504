// SPDX-License-Identifier: MIT
#include "host/extension_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvik::host {
namespace {

using ::testing::ElementsAre;

// An extension that notes its release, and while it goes asks the table
// for every extension it knows of.
class NotingExtension : public IUnknown {
 public:
  // Table and log are plain pointers used in the destructor, so both must still exist when the
  // last reference goes.
  NotingExtension(std::string name, const ExtensionTable* table,
                  std::vector<std::string>* log)
      : name_(std::move(name)), table_(table), log_(log) {}

  // The pointer handed out carries a reference of its own, which the caller has to release. An
  // unknown interface gives null and leaves the count alone.
  void* QueryInterface(std::string_view iid) override {
    if (iid != IUnknown::kIid) return nullptr;
    AddRef();
    return static_cast<IUnknown*>(this);
  }
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    // The count is copied first because the object, count included, is gone after delete this.
    const uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Private, so the object can be destroyed through Release alone and cannot live on the stack.
  ~NotingExtension() override {
    const bool finds_any =
        table_->Find("Quarvik.First") || table_->Find("Quarvik.Second");
    log_->push_back(name_ + (finds_any ? " found one" : " found none"));
  }

  std::string name_;
  const ExtensionTable* table_;
  std::vector<std::string>* log_;
  // Starts at 0, so a new object belongs to nobody until its first AddRef.
  uint32_t count_ = 0;
};

ComPtr<IUnknown> Make(std::string name, const ExtensionTable& table,
                      std::vector<std::string>* log) {
  return ComPtr<IUnknown>::Share(
      new NotingExtension(std::move(name), &table, log));
}

// The shortened id shows that the whole id must match and not just its beginning.
TEST(HostExtensionTableTest, FindsByProgIdWithoutRegardToCase) {
  std::vector<std::string> log;  // outlives the table
  ExtensionTable table;
  ComPtr<IUnknown> first = Make("first", table, &log);
  table.Add("Quarvik.First", first);
  EXPECT_EQ(table.Find("quarvik.FIRST").get(), first.get());
  EXPECT_FALSE(table.Find("Quarvik.Firs"));
  EXPECT_FALSE(table.Find("Quarvik.Second"));
}

// The table holds the sole reference to the old object, so replacing it destroys it at once. Its
// destructor still finds an entry, so the id is not left vacant during the exchange.
TEST(HostExtensionTableTest, AddingUnderAHeldProgIdReplacesAndReleasesIt) {
  std::vector<std::string> log;  // outlives the table
  ExtensionTable table;
  table.Add("Quarvik.First", Make("old", table, &log));
  ComPtr<IUnknown> replacement = Make("new", table, &log);
  table.Add("QUARVIK.FIRST", replacement);
  EXPECT_THAT(log, ElementsAre("old found one"));
  EXPECT_EQ(table.Find("Quarvik.First").get(), replacement.get());
}

// The second object does not find the first, although the first is released after it. The entries
// must therefore be out of reach before any release begins.
TEST(HostExtensionTableTest, ReleasesInReverseOrderWithNothingLeftToFind) {
  std::vector<std::string> log;  // outlives the table
  ExtensionTable table;
  table.Add("Quarvik.First", Make("first", table, &log));
  table.Add("Quarvik.Second", Make("second", table, &log));
  table.ReleaseAll();
  EXPECT_THAT(log, ElementsAre("second found none", "first found none"));
  EXPECT_FALSE(table.Find("Quarvik.First"));
}

}  // namespace
}  // namespace quarvik::host
