// Selecting the link and the controller address.

#include <gtest/gtest.h>

#include "tests/connection/link_fixture.h"

namespace vkc::testing {
namespace {

TEST(LinkSelection, TakesOverLinkHostAndAddress) {
  struct Case {
    const char* link;
    const char* host;
    const char* addressText;
    std::int32_t address;
    const char* arguments;
    const char* status;
  };
  const Case cases[] = {
      {"USB", "", "", 0, "vkc-service", "Scanning USB: ..."},
      {"USB", "", "12", 12, "vkc-service /DevAddr 12", "Scanning USB: ..."},
      {"Ethernet", "10.0.0.5", "3", 3, "vkc-service /IP 10.0.0.5 /DevAddr 3", "Connecting Ehernet: ..."},
      {"Ethernet", "controller.local", "300", 255, "vkc-service /IP controller.local /DevAddr 255",
       "Connecting Ehernet: ..."},
      {"USB", "", "-4", 0, "vkc-service", "Scanning USB: ..."},
  };
  for (const Case& c : cases) {
    LinkFixture f;
    f.selectLink(c.link, c.host, c.addressText);
    EXPECT_EQ(f.state.ServiceSWAddress, c.address) << c.addressText;
    EXPECT_EQ(f.view.selection.address, QString::number(c.address));
    EXPECT_EQ(f.state.ConETH, QString(c.link) == "Ethernet");
    EXPECT_EQ(f.view.selection.link, c.link);
    EXPECT_EQ(f.view.selection.host, c.host);
    EXPECT_EQ(f.view.selection.arguments, c.arguments);
    EXPECT_EQ(f.status(), c.status);
    EXPECT_EQ(f.panel(), PanelState::Searching);
    // No link was open: the first step comes at once.
    EXPECT_EQ(f.interval(), 1);
    EXPECT_TRUE(f.view.cycleEnabled);
    EXPECT_EQ(f.view.titleRefreshes, 1);
  }
}

// A link that was open is given time to go before the next is opened: a controller on TCP may
// serve one client only, and an adapter just closed is released by the system first.
TEST(LinkSelection, ALinkClosedByTheChoiceGetsTimeBeforeTheNextOpens) {
  LinkFixture f;
  f.ftdi.addDevice({});
  f.selectLink("USB");
  f.usbSteps(2);  // scan, open
  ASSERT_TRUE(f.usb.isOpen());
  f.selectLink("USB");
  EXPECT_FALSE(f.usb.isOpen());
  EXPECT_EQ(f.interval(), 500);
  f.selectLink("Ethernet", "10.0.0.5");
  EXPECT_EQ(f.interval(), 1) << "the adapter was closed already";
}

// Unlike 300, which is a whole number and gets limited, these texts are rejected: letters, a
// fraction, a trailing character, and a value too big for 64 bits. The fixture is reused, so
// address 7 has to survive all four in a row.
TEST(LinkSelection, AddressThatIsNotAWholeNumberKeepsThePreviousOne) {
  LinkFixture f;
  f.selectLink("USB", "", "7");
  for (const char* text : {"abc", "3.5", "7x", "99999999999999999999999"}) {
    f.selectLink("USB", "", text);
    EXPECT_EQ(f.state.ServiceSWAddress, 7) << text;
    EXPECT_EQ(f.view.selection.address, "7");
    EXPECT_TRUE(f.status().startsWith("Scanning USB: ..."));
    EXPECT_TRUE(f.status().contains(QStringLiteral("Device address \"%1\" is not a whole number; address 7 kept.").arg(text)))
        << f.status().toStdString();
  }
}

TEST(LinkSelection, ClosesTheLinkSelectedSoFarAndClearsTheLevels) {
  LinkFixture f;
  ScriptedController controller;
  f.ftdi.addDevice([&](const std::string& written) { return controller.answer(written); });
  f.usbSteps(4);
  // Without a working connection first, the checks for cleared levels below would pass without
  // proving anything.
  ASSERT_TRUE(f.state.gbServiceComOK);
  f.selectLink("Ethernet", "127.0.0.1");
  EXPECT_FALSE(f.state.FTDI_Connected || f.state.gbServiceComOK || f.state.gbBootloaderComOK ||
               f.state.gbWrongVersionConnected);
  EXPECT_EQ(f.ftdi.openHandles(), 0);
  // The log covers the whole test, so the single reset includes everything since the first step.
  EXPECT_EQ(f.ftdi.callsStartingWith("FT_ResetPort").size(), 1u);
  // The USB machine keeps its state and sees the cleared levels when USB is selected again.
  f.selectLink("USB");
  f.usbSteps(1);
  EXPECT_EQ(f.manager.usbState(), ConnectionManager::kUsbOpen);
}

TEST(LinkSelection, RoundAndArrayHelpers) {
  EXPECT_DOUBLE_EQ(Round(5.125, 2), 5.13);
  EXPECT_DOUBLE_EQ(Round(0.694, 2), 0.69);
  EXPECT_DOUBLE_EQ(Round(2.5, 0), 3.0);
  // The texts differ only at index 3, so comparing three characters matches and comparing four
  // does not.
  EXPECT_TRUE(IsArrayEqual(3, "abcX", "abcY"));
  EXPECT_FALSE(IsArrayEqual(4, "abcX", "abcY"));
}

}  // namespace
}  // namespace vkc::testing
