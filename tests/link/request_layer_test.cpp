/*
 * Runs the request layer against scripted USB and Ethernet links and a sleeper that counts its
 * pauses, so timeouts take no real time. A test gives a link a function that answers each sent
 * frame, makes a request, and then looks at the result, the frames sent, the pauses and the debug
 * lines. LinkState is shared between the tests and the layer: its flags choose the link and tell
 * the layer that it is connected or that a reset is pending. Queries return true on failure, while
 * sets return one of the kSet values. USB requests get up to three tries and Ethernet requests
 * one.
 */
#include "link/request_layer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

using testing::acknowledgement;
using testing::replyFrame;
using testing::ScriptedLink;
using testing::SentFrame;

// The layer keeps using the state and the sleeper it is built with and writes to debugLines, so
// these are declared before it. Tests replace a link by assigning to usb or ethernet; the objects
// stay where they are, so the pointers given to the layer remain good.
struct RequestLayerFixture : ::testing::Test {
  LinkState state;
  testing::CountingSleeper sleeper;
  QStringList debugLines;
  QStringList errorsShown;
  std::vector<CommErrorEvent> commErrors;
  RequestLayer requests{state, sleeper, [this](const QString& line) { debugLines << line; }};
  ScriptedLink usb;
  ScriptedLink ethernet;

  RequestLayerFixture() {
    requests.setShowError([this](const QString& text) { errorsShown << text; });
    requests.addCommErrorObserver([this](const CommErrorEvent& event) { commErrors.push_back(event); });
    requests.setUsbLink(&usb);
    requests.setEthernetLink(&ethernet);
    // No connecting takes place here, so the flag is set by hand; without it each request would
    // fail before anything is sent.
    state.FTDI_Connected = true;
    requests.CommSetTimeout(STimeout_Normal);
  }

  // Every debug line so far, each ended by a line break.
  QString debugText() const {
    // The line breaks let a test look for two messages that directly follow one another.
    QString text;
    for (const QString& line : debugLines) text += line + QLatin1Char('\n');
    return text;
  }
};

TEST_F(RequestLayerFixture, EveryRequestFailsAtOnceWithoutALink) {
  state.FTDI_Connected = false;
  // True means that the query failed.
  EXPECT_TRUE(requests.Service_Query(0, 3, "?VI"));
  EXPECT_EQ(requests.Service_Set(0, 2, "RS"), kSetFailure);
  EXPECT_TRUE(requests.ZR_Query(0, 3, "?VI"));
  EXPECT_TRUE(usb.sent.empty());
}

TEST_F(RequestLayerFixture, AddressingAndFrameKinds) {
  state.ServiceSWAddress = 3;
  // Queries and broadcasts stay unanswered. The query therefore uses up its three tries, and the
  // set that follows is the fourth frame.
  usb = ScriptedLink([](const SentFrame& f, int) {
    const bool query = f.payload()[0] == '?';
    return query || f.address() == 255 ? std::string() : acknowledgement(f.address(), f.sequence(), f.crc());
  });
  requests.Service_Query(7, 3, "?VI");   // queries ignore the address argument
  requests.Service_Set(7, 2, "RS");
  requests.Control_Set(255, 2, "CS");    // broadcast
  // Set just before the last request, since the ones before it depend on normal service.
  state.serviceComDisabled = true;
  requests.BL_Query(0, 3, "?BS");        // firmware update query goes out as a control frame

  ASSERT_GE(usb.sent.size(), 4u);
  EXPECT_EQ(usb.sent[0].address(), 3);
  EXPECT_EQ(usb.sent[0].start(), '%');
  const SentFrame& set = usb.sent[3];  // three query tries went before it
  EXPECT_EQ(set.address(), 3);
  EXPECT_EQ(set.payload(), "RS");
  EXPECT_EQ(usb.sent[4].address(), 255);
  EXPECT_EQ(usb.sent[4].start(), '#');
  // Looked up from the end, because this unanswered query is repeated as well.
  EXPECT_EQ(usb.sent.back().start(), '#');
  EXPECT_EQ(usb.sent.back().payload(), "?BS");
}

TEST_F(RequestLayerFixture, UsbQueryRetriesWithTheSameSequenceNumber) {
  // The index counts the sent frames from 0, so the first two tries get no answer and the third
  // does.
  usb = ScriptedLink([](const SentFrame& f, int index) {
    return index < 2 ? std::string() : replyFrame(f.address(), f.sequence(), "02000035");
  });
  EXPECT_FALSE(requests.Service_Query(0, 3, "?VI"));
  ASSERT_EQ(usb.sent.size(), 3u);
  // Equal bytes mean an equal sequence number too, so an answer to an earlier try would still fit
  // the request.
  EXPECT_EQ(usb.sent[0].bytes, usb.sent[2].bytes);
  EXPECT_STREQ(requests.USB_FrameData(), "02000035");
  // Two unanswered tries of 300 pauses each; the third is answered at once.
  EXPECT_EQ(sleeper.pauses, 600);
  EXPECT_EQ(debugText().count(QStringLiteral("Query Timeout!")), 2);
}

TEST_F(RequestLayerFixture, UsbQuerySkipsLateAndForeignReplies) {
  // All three replies arrive at once. The first has the number of the request before, the second
  // another address, and just the third fits in both.
  usb = ScriptedLink([](const SentFrame& f, int) {
    return replyFrame(f.address(), static_cast<std::uint16_t>(f.sequence() - 1), "LATE") +
           replyFrame(static_cast<std::uint8_t>(f.address() + 1), f.sequence(), "FOREIGN") +
           replyFrame(f.address(), f.sequence(), "MINE");
  });
  EXPECT_FALSE(requests.Service_Query(0, 3, "?VI"));
  EXPECT_STREQ(requests.USB_FrameData(), "MINE");
  EXPECT_TRUE(debugText().contains(QStringLiteral("Wrong Sequence Nr\nWrong Address Nr\n")));
  // Skipping a reply goes on with the same wait and costs no new try.
  EXPECT_EQ(usb.sent.size(), 1u);
}

TEST_F(RequestLayerFixture, UsbQueryWithOnlyAForeignReplyFailsAfterAllTries) {
  // The sequence number is right, but address 9 is not the one asked. Each try ends in a timeout,
  // and the next one meets the same answer.
  usb = ScriptedLink([](const SentFrame& f, int) { return replyFrame(9, f.sequence(), "X"); });
  EXPECT_TRUE(requests.Service_Query(0, 3, "?VI"));
  EXPECT_EQ(usb.sent.size(), 3u);
}

TEST_F(RequestLayerFixture, ErrorAnswers) {
  // A plus sign and a code in place of data is the controller's error answer.
  usb = ScriptedLink([](const SentFrame& f, int) { return replyFrame(f.address(), f.sequence(), "+05"); });
  EXPECT_EQ(requests.Service_Set(0, 2, "PS"), kSetErrorAnswer);
  EXPECT_TRUE(requests.Service_Query(0, 3, "?PR"));
  EXPECT_EQ(debugText().count(QStringLiteral("Error Code: 5")), 2);
  // One frame for the set and one for the query: an error answer is an answer, so nothing is tried
  // again.
  EXPECT_EQ(usb.sent.size(), 2u);
}

TEST_F(RequestLayerFixture, UsbSetChecksTheAcknowledgement) {
  struct Case {
    const char* name;
    int addressDelta, sequenceDelta, crcDelta;
    const char* debugLine;
  };
  // Each delta puts one field of the acknowledgement off by one, so the debug line can be traced
  // to that field alone.
  const Case cases[] = {
      {"matching", 0, 0, 0, nullptr},
      {"other address", 1, 0, 0, "Wrong Address"},
      {"other sequence", 0, 1, 0, "Wrong Sequence Nr"},
      {"other crc", 0, 0, 1, "Wrong CRC"},
  };
  for (const auto& c : cases) {
    debugLines.clear();
    // The new link also begins with an empty list of sent frames, so the count of three tries
    // below belongs to this case.
    usb = ScriptedLink([&c](const SentFrame& f, int) {
      return acknowledgement(static_cast<std::uint8_t>(f.address() + c.addressDelta),
                             static_cast<std::uint16_t>(f.sequence() + c.sequenceDelta),
                             static_cast<std::uint16_t>(f.crc() + c.crcDelta));
    });
    const auto result = requests.Service_Set(0, 2, "RS");
    if (!c.debugLine) {
      EXPECT_EQ(result, kSetSuccess) << c.name;
      continue;
    }
    EXPECT_EQ(result, kSetFailure) << c.name;
    // A wrong acknowledgement is no final answer; the set goes on to its last try before it fails.
    EXPECT_EQ(usb.sent.size(), 3u) << c.name;
    EXPECT_TRUE(debugText().startsWith(QLatin1String(c.debugLine) + QLatin1Char('\n'))) << c.name;
  }
}

TEST_F(RequestLayerFixture, UsbBroadcastWaitsAndReadsNothing) {
  EXPECT_EQ(requests.Service_Set(255, 10, "SA01020304"), kSetSuccess);
  EXPECT_EQ(usb.sent.size(), 1u);
  // Nobody answers a broadcast, so the layer does not even read; the pause of 30 ms takes the
  // place of the answer.
  EXPECT_EQ(usb.receiveCalls, 0);
  EXPECT_EQ(sleeper.totalMs, 2u * 10u + 10u);
}

// The work served inside a wait (remote requests that need no controller answer) runs between
// the pauses of every wait, and a request it made anyway is refused with nothing on the wire:
// it would take the waiting request's answer, or put a second request beside it.
TEST_F(RequestLayerFixture, WaitingWorkRunsBetweenPausesAndCannotMakeASecondRequest) {
  struct Case {
    const char* name;
    bool set;
  };
  for (const Case c : {Case{"query", false}, Case{"set", true}}) {
    // A link without a script answers nothing by itself. The answer is put into it from within the
    // waiting work.
    usb = ScriptedLink();
    debugLines.clear();
    int served = 0;
    bool nestedFailed = false;
    requests.setWhileWaiting([&] {
      // The first call comes right after sending, the next two after one pause each. The third
      // makes the nested requests and then supplies the answer, so no fourth call happens.
      if (++served == 3) {
        // Both nested requests have to fail. The set is reached only when the query has returned
        // true, which is its failure.
        nestedFailed = requests.Service_Query(0, 3, "?IF") && requests.Service_Set(0, 2, "RS") == kSetFailure;
        // As a caller does after a failed request.
        requests.CommError();
        // Nothing was sent in between, so the last frame is still that of the waiting request. Its
        // sequence number and, for a set, its CRC make the answer fit.
        const SentFrame& waiting = usb.sent.back();
        usb.pending = c.set ? acknowledgement(0, waiting.sequence(), waiting.crc())
                            : replyFrame(0, waiting.sequence(), "0200");
      }
    });
    const bool succeeded = c.set ? requests.Service_Set(0, 2, "RS") == kSetSuccess : !requests.Service_Query(0, 3, "?VI");
    EXPECT_TRUE(succeeded) << c.name;
    EXPECT_EQ(served, 3) << c.name << ": served once the frame was out and after each pause that ran out, until the answer came";
    EXPECT_TRUE(nestedFailed) << c.name;
    EXPECT_EQ(usb.sent.size(), 1u) << c.name << ": the nested requests sent nothing";
    EXPECT_TRUE(debugText().contains(QStringLiteral("while another waits for its answer; refused"))) << c.name;
    EXPECT_TRUE(commErrors.empty()) << c.name << ": a refused nested request does not break the link";
    EXPECT_TRUE(state.FTDI_Connected) << c.name;
    EXPECT_FALSE(requests.requestOutstanding()) << c.name;
  }
  // After a request, the next one is no nested one.
  requests.setWhileWaiting({});
  usb = ScriptedLink([](const SentFrame& f, int) { return replyFrame(0, f.sequence(), "0200"); });
  EXPECT_FALSE(requests.Service_Query(0, 3, "?VI"));
}

// A broadcast's pause is served in slices too; without waiting work it stays one pause.
TEST_F(RequestLayerFixture, BroadcastPauseServesTheWaitingWork) {
  EXPECT_EQ(requests.Control_Set(255, 2, "CS"), kSetSuccess);
  EXPECT_EQ(sleeper.pauses, 1);
  // Kept as the measure for the second run. The sleeper adds up over both runs, so the same time
  // again makes twice this value.
  const unsigned alone = sleeper.totalMs;
  int served = 0;
  requests.setWhileWaiting([&served] { ++served; });
  EXPECT_EQ(requests.Control_Set(255, 2, "CS"), kSetSuccess);
  EXPECT_EQ(sleeper.totalMs, 2 * alone) << "the same time in all";
  // The pause is cut into slices of 1 ms, so there are as many of them as milliseconds.
  EXPECT_EQ(served, static_cast<int>(alone) + 1) << "once the frame was sent, then after each pause";
}

TEST_F(RequestLayerFixture, ResetPendingGivesUpAfterTheFirstTry) {
  state.SeSoTCP_ResetIsPending = true;
  EXPECT_TRUE(requests.Service_Query(0, 3, "?IF"));
  EXPECT_EQ(requests.Service_Set(0, 2, "RS"), kSetFailure);
  // One frame each for the query and the set, where three each would go out without the pending
  // reset.
  EXPECT_EQ(usb.sent.size(), 2u);
  EXPECT_EQ(debugText().count(QStringLiteral("Reset Requested exit!")), 2);
}

TEST_F(RequestLayerFixture, EthernetMakesOneTry) {
  // Sends the requests over the Ethernet link, although FTDI_Connected is still the flag that lets
  // them through.
  state.ConETH = true;
  ethernet = ScriptedLink([](const SentFrame& f, int) {
    return f.payload() == "RS" ? acknowledgement(f.address(), f.sequence(), f.crc())
                               : replyFrame(f.address(), f.sequence(), "+01");
  });
  EXPECT_EQ(requests.Service_Set(0, 2, "RS"), kSetSuccess);
  EXPECT_EQ(requests.Service_Set(0, 2, "PS"), kSetErrorAnswer);
  EXPECT_TRUE(requests.Service_Query(0, 3, "?VI"));
  // Replacing the link also empties its list, so the count of 2 below covers just the unanswered
  // query and set.
  ethernet = ScriptedLink();
  EXPECT_TRUE(requests.Service_Query(0, 3, "?VI"));
  EXPECT_EQ(requests.Service_Set(0, 2, "RS"), kSetFailure);
  EXPECT_EQ(ethernet.sent.size(), 2u);
  EXPECT_TRUE(usb.sent.empty());
  // The Ethernet wait does not go through the sleeper.
  EXPECT_EQ(sleeper.pauses, 0);
}

TEST_F(RequestLayerFixture, EthernetQueryWithAMismatchedReplyTimesOut) {
  struct Case {
    int addressDelta, sequenceDelta;
    const char* debugLines;
  };
  // Unlike USB, where a reply that does not fit is skipped and the wait goes on, here it ends the
  // single try. The debug text is compared in full, so exactly one mismatch and one timeout may be
  // told.
  const Case cases[] = {
      {0, -1, "Wrong Sequence Nr\nQuery Timeout!\n"},
      {1, 0, "Wrong Address Nr\nQuery Timeout!\n"},
  };
  state.ConETH = true;
  for (const Case& c : cases) {
    debugLines.clear();
    ethernet = ScriptedLink([&c](const SentFrame& f, int) {
      return replyFrame(static_cast<std::uint8_t>(f.address() + c.addressDelta),
                        static_cast<std::uint16_t>(f.sequence() + c.sequenceDelta), "02000035");
    });
    EXPECT_TRUE(requests.Service_Query(0, 3, "?VI"));
    EXPECT_EQ(debugText(), c.debugLines);
  }
}

TEST_F(RequestLayerFixture, PayloadOverTheFrameLimitIsRefusedWithADebugLine) {
  const std::string longest(kMaxPayloadLength, 'A');
  const std::string tooLong(kMaxPayloadLength + 1, 'A');
  for (bool overEthernet : {false, true}) {
    state.ConETH = overEthernet;
    ScriptedLink& link = overEthernet ? ethernet : usb;
    // Acknowledges whatever is sent, so the refusals below can't come from a silent link, and the
    // longest payload goes through at its first try.
    link = ScriptedLink([](const SentFrame& f, int) { return acknowledgement(f.address(), f.sequence(), f.crc()); });
    debugLines.clear();
    EXPECT_TRUE(requests.Service_Query(0, static_cast<std::uint32_t>(tooLong.size()), tooLong.data()));
    EXPECT_EQ(requests.Service_Set(0, static_cast<std::uint32_t>(tooLong.size()), tooLong.data()), kSetFailure);
    EXPECT_TRUE(link.sent.empty());
    // Two equal lines, one from the query and one from the set. 588 is one more than the limit.
    EXPECT_EQ(debugLines, QStringList(2, QStringLiteral("Payload of 588 characters refused: a frame carries at most 587")));
    EXPECT_EQ(requests.Service_Set(0, static_cast<std::uint32_t>(longest.size()), longest.data()), kSetSuccess);
    EXPECT_EQ(link.sent.size(), 1u);
  }
}

// A payload that would put a frame of its own on the wire (a carriage return, then a sealed
// frame) fails on both links, query and set alike, with nothing sent and the byte named.
TEST_F(RequestLayerFixture, APayloadCarryingAFrameIsRefusedWithADebugLine) {
  // "?BS00000004:1" has 13 characters, so the carriage return is the 14th. The message counts from
  // 1, while PayloadCheck::position counts from 0.
  const std::string smuggled = std::string("?BS00000004:1\r%00BEEF?JT0152") + "\r";
  const std::string binary = std::string("?SD") + '\x80';
  for (bool overEthernet : {false, true}) {
    state.ConETH = overEthernet;
    ScriptedLink& link = overEthernet ? ethernet : usb;
    link = ScriptedLink([](const SentFrame& f, int) { return acknowledgement(f.address(), f.sequence(), f.crc()); });
    debugLines.clear();
    EXPECT_TRUE(requests.Service_Query(0, static_cast<std::uint32_t>(smuggled.size()), smuggled.data()));
    // The byte 0x80 follows three characters and is named as character 4.
    EXPECT_EQ(requests.Service_Set(0, static_cast<std::uint32_t>(binary.size()), binary.data()), kSetFailure);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(debugLines,
              (QStringList{QStringLiteral("Payload \"?BS...\" refused, nothing sent: character 14 is a line end (0x0D)"),
                           QStringLiteral("Payload \"?SD...\" refused, nothing sent: character 4 is a byte that is not "
                                          "printable (0x80)")}));
  }
}

// A stray acknowledgement arrives while a query waits: the query leaves it stored, and the
// receiver keeps no second acknowledgement while one is stored.
TEST_F(RequestLayerFixture, AStrayAcknowledgementStoredDuringAQueryDoesNotCostTheNextSet) {
  // The number is 7 ahead and the checksum is made up, so this can't be taken for the
  // acknowledgement of the query or of the set that follows.
  const auto answer = [](const SentFrame& f, int) {
    const std::string stray = acknowledgement(f.address(), static_cast<std::uint16_t>(f.sequence() + 7), 0x1234);
    return f.payload() == "?VI" ? stray + replyFrame(f.address(), f.sequence(), "02000035")
                                : acknowledgement(f.address(), f.sequence(), f.crc());
  };
  usb = ScriptedLink(answer);
  EXPECT_FALSE(requests.Service_Query(0, 3, "?VI"));
  // Makes sure that the set below really starts with an old acknowledgement in the store.
  ASSERT_TRUE(requests.store().USB_AckReceived);
  // This works at the first try only if the old flag is cleared before the set's own
  // acknowledgement comes in, since the receiver drops that one while the flag is set.
  EXPECT_EQ(requests.Service_Set(0, 2, "RS"), kSetSuccess);
  EXPECT_EQ(usb.sent.size(), 2u);  // no second try of the set
  EXPECT_FALSE(debugText().contains(QStringLiteral("Set Timeout!")));

  // On Ethernet the stray acknowledgement completes the query's read, and the set has one try.
  state.ConETH = true;
  ethernet = ScriptedLink([](const SentFrame& f, int) {
    return f.payload() == "?VI" ? acknowledgement(f.address(), static_cast<std::uint16_t>(f.sequence() + 7), 0x1234)
                                : acknowledgement(f.address(), f.sequence(), f.crc());
  });
  // The read ends with the acknowledgement and brings no reply, so the query fails. What matters
  // is that it leaves the flag set for the next request.
  EXPECT_TRUE(requests.Service_Query(0, 3, "?VI"));
  ASSERT_TRUE(requests.store().USB_AckReceived);
  EXPECT_EQ(requests.Service_Set(0, 2, "RS"), kSetSuccess);
}

TEST_F(RequestLayerFixture, SequenceNumberAdvancesOncePerRequestAndWraps) {
  // The number is advanced before the frame is built, so the first request carries 0xFFFF + 1,
  // which wraps to 0 in four hex digits.
  state.communicationSequenceNumber = 0xFFFF;
  usb = ScriptedLink([](const SentFrame& f, int) { return acknowledgement(f.address(), f.sequence(), f.crc()); });
  requests.Service_Set(0, 2, "RS");
  requests.Service_Set(0, 2, "RS");
  EXPECT_EQ(usb.sent[0].sequence(), 0);
  EXPECT_EQ(usb.sent[1].sequence(), 1);
}

TEST_F(RequestLayerFixture, CommErrorDropsTheLinkOnce) {
  // The broken link has to reset all of these along with FTDI_Connected, whichever of them were
  // set.
  state.gbServiceComOK = state.gbBootloaderComOK = state.gbWrongVersionConnected = true;
  requests.CommError();
  EXPECT_FALSE(state.FTDI_Connected || state.gbServiceComOK || state.gbBootloaderComOK ||
               state.gbWrongVersionConnected);
  ASSERT_EQ(commErrors.size(), 1u);
  EXPECT_FALSE(commErrors[0].resetPending);
  EXPECT_EQ(commErrors[0].reconnectIntervalMs, 2000);
  EXPECT_EQ(usb.closeCount, 1);
  // The link is already down, so this neither closes it again nor tells the observers. Callers may
  // report the same failure more than once.
  requests.CommError();
  EXPECT_EQ(usb.closeCount, 1);
  EXPECT_EQ(commErrors.size(), 1u);

  // Set again because CommError does nothing on a link that is already down.
  state.FTDI_Connected = true;
  state.SeSoTCP_NoUSBDelay = true;
  requests.CommError();
  ASSERT_EQ(commErrors.size(), 2u);
  // With SeSoTCP_NoUSBDelay the next attempt to connect comes after 1 ms in place of 2000.
  EXPECT_EQ(commErrors[1].reconnectIntervalMs, 1);
}

TEST_F(RequestLayerFixture, CommErrorWhileResetPendingKeepsTheLinkOpen) {
  // The controller is expected back after its reset, so a broken connection is not treated as lost
  // yet. The flags fall and observers are told, with resetPending set, but the link stays open.
  state.SeSoTCP_ResetIsPending = true;
  state.gbServiceComOK = true;
  requests.CommError();
  EXPECT_FALSE(state.gbServiceComOK);
  EXPECT_FALSE(state.FTDI_Connected);
  EXPECT_TRUE(state.SeSoTCP_ResetIsPending);
  ASSERT_EQ(commErrors.size(), 1u);
  EXPECT_TRUE(commErrors[0].resetPending);
  EXPECT_EQ(usb.closeCount, 0);

  // Given up: the link is dropped and reported as any broken link.
  requests.abandonReset();
  // FTDI_Connected was already false here, which would make CommError do nothing. Giving up the
  // reset still closes the link and sends a second event, this time without resetPending.
  EXPECT_FALSE(state.SeSoTCP_ResetIsPending);
  EXPECT_EQ(usb.closeCount, 1);
  ASSERT_EQ(commErrors.size(), 2u);
  EXPECT_FALSE(commErrors[1].resetPending);
}

TEST_F(RequestLayerFixture, TimeoutModes) {
  struct Case {
    int mode;
    std::uint32_t usb, ethernet;
  };
  // Only the long mode changes the Ethernet timeout, from 3000 to 32000. On USB the value is the
  // number of pauses in one try, as the 300 per unanswered query show.
  for (const Case& c : {Case{STimeout_Normal, 300, 3000}, Case{STimeout_Short, 100, 3000},
                        Case{STimeout_Long, 10000, 32000}, Case{STimeout_Medium, 1000, 3000}}) {
    requests.CommSetTimeout(c.mode);
    EXPECT_EQ(state.FTDI_QueryTimeout, c.usb);
    EXPECT_EQ(state.ETH_QueryTimeout, c.ethernet);
  }
  requests.CommSetTimeout(7);
  // Medium, the last mode of the loop, has the same USB value. The unknown mode shows its error
  // and leaves the layer with a usable timeout.
  EXPECT_EQ(state.FTDI_QueryTimeout, 1000u);
  EXPECT_EQ(errorsShown, QStringList{QStringLiteral("CommSetTimeout: unexpected case!")});
}

}  // namespace
}  // namespace vkc
