#include <gtest/gtest.h>

#include "controls/scripted_dialogs.h"
#include "params/limits_store.h"

namespace vkc {
namespace {

// Limits are held as unsigned bit patterns: -1 is stored as 0xFFFFFFFF, and minInt() gives it back
// as -1.
sParLimits intLimits(std::int32_t min, std::int32_t max) {
  return {kParTypeInteger, static_cast<std::uint32_t>(min), static_cast<std::uint32_t>(max)};
}

TEST(LimitsStore, KeepsOneRecordPerIdAndInstance) {
  ScriptedDialogs dialogs;
  ParLimitsStore store(dialogs);
  store.PAR_LimitStoreInitialize();
  store.PAR_LimitStoreSaveNewLimit(0x00020014, 1, intLimits(0, 10));
  store.PAR_LimitStoreSaveNewLimit(0x00020014, 2, intLimits(5, 6));
  EXPECT_EQ(store.LimitStoreCtr(), 2);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0x00020014, 1).maxInt(), 10);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0x00020014, 2).maxInt(), 6);

  // A second connection replaces, it does not add; a failed read (255) is replaced later.
  store.PAR_LimitStoreSaveNewLimit(0x00020014, 1, sParLimits{});
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0x00020014, 1).Type, kParTypeInvalid);
  store.PAR_LimitStoreSaveNewLimit(0x00020014, 1, intLimits(-1, 1));
  EXPECT_EQ(store.LimitStoreCtr(), 2);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0x00020014, 1).minInt(), -1);

  const sParLimits unknown = store.PAR_LimitStoreGetLimit(0x00020016, 1);
  EXPECT_EQ(unknown.Type, kParTypeInvalid);
  EXPECT_EQ(unknown.Min, 0U);
  EXPECT_EQ(unknown.Max, 0U);
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST(LimitsStore, AFullStoreReportsAndStoresNoMore) {
  ScriptedDialogs dialogs;
  ParLimitsStore store(dialogs);
  store.PAR_LimitStoreInitialize();
  // Starting at 1, the loop saves kCapacity - 1 records and leaves one place free. Id 5000 takes
  // that last place and already raises the message, though it is stored; 5001 finds no place and
  // is dropped, so the counter stays at kCapacity.
  for (std::uint32_t id = 1; id < ParLimitsStore::kCapacity; ++id) store.PAR_LimitStoreSaveNewLimit(id, 1, intLimits(0, 1));
  EXPECT_TRUE(dialogs.messages().empty());
  store.PAR_LimitStoreSaveNewLimit(5000, 1, intLimits(0, 1));
  ASSERT_EQ(dialogs.messages().size(), 1U);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Read Configuration Error"));
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
  store.PAR_LimitStoreSaveNewLimit(5001, 1, intLimits(0, 1));
  EXPECT_EQ(store.LimitStoreCtr(), ParLimitsStore::kCapacity);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(5001, 1).Type, kParTypeInvalid);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(5000, 1).Type, kParTypeInteger);
}

// Initialising frees every record but keeps the count: a key stored before is forgotten and a
// new save of it takes the next record, as the records stand, not as an earlier lookup left them.
TEST(LimitsStore, InitialisingForgetsEveryKeyAndKeepsTheCount) {
  ScriptedDialogs dialogs;
  ParLimitsStore store(dialogs);
  store.PAR_LimitStoreInitialize();
  store.PAR_LimitStoreSaveNewLimit(0x00020014, 1, intLimits(0, 10));
  store.PAR_LimitStoreSaveNewLimit(7, 3, intLimits(0, 20));
  store.PAR_LimitStoreInitialize();
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0x00020014, 1).Type, kParTypeInvalid);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(7, 3).Type, kParTypeInvalid);
  // A freed record reads as ID 0 with its instance, and keeps the limits it had.
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0, 3).maxInt(), 20);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0, 2).Type, kParTypeInvalid);
  store.PAR_LimitStoreSaveNewLimit(0x00020014, 1, intLimits(1, 11));
  EXPECT_EQ(store.LimitStoreCtr(), 3);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0x00020014, 1).maxInt(), 11);
  store.PAR_LimitStoreSaveNewLimit(0x00020014, 1, intLimits(2, 12));
  EXPECT_EQ(store.LimitStoreCtr(), 3);
  EXPECT_EQ(store.PAR_LimitStoreGetLimit(0x00020014, 1).maxInt(), 12);
}

}  // namespace
}  // namespace vkc
