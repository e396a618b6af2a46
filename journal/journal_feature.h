#pragma once
// What happened, where every user sees it: the event list page (with the outcomes of table
// downloads and tunings), the journal of writes per controller, and values that look stale
// while no controller answers for them.

#include <optional>

#include "feature/feature_context.h"
#include "journal/event_list.h"
#include "journal/stale_values.h"
#include "params/write_journal.h"
#include "params/write_report.h"

namespace vkc {

class JournalFeature : public Feature, public WriteObserver {
 public:
  explicit JournalFeature(FeatureContext& context);
  ~JournalFeature() override;
  JournalFeature(const JournalFeature&) = delete;
  JournalFeature& operator=(const JournalFeature&) = delete;

  std::optional<QString> keep(std::int32_t serialNumber, const WriteReport& report) override;
  void summarised(const QString& summary) override;

 private:
  ParameterEngine& params_;
  MessageLog& messages_;
  WriteJournal journal_;
  EventList events_;
  StaleValues stale_;
};

}  // namespace vkc
