// The ISP records and their readers from service replies.
#include <gtest/gtest.h>
#include <json/json.h>

#include <ctime>
#include <memory>
#include <string>

#include "AgiTestSupport.h"
#include "IspTestSupport.h"
#include "isp/HttpClient.h"

namespace {

// Tests how HttpClient's JSON readers build ISPClient, ISPSignature and ISPInvoice records from
// service replies, along with the static helpers of those records. The fixture parses each reply
// text with JsonCpp, recording a test failure when the text is not valid JSON. It then passes the
// root to the matching reader together with a scripted AGI whose header holds only a caller id.
// The tests expect members of the wrong JSON type to keep their defaults, duplicate and non-text
// list entries to be dropped, non-object roots to give null, and the client's standard contract to
// follow the list it holds.
Json::Value parse(const std::string& text) {
  Json::Value root;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, root)) << text;
  return root;
}

class IspRecordsTest : public ::testing::Test {
 protected:
  // Each helper returns exactly what the reader gives, so a null pointer means the reader refused
  // the reply; a text that failed to parse still reaches the reader after the expectation failure
  // is recorded.
  std::unique_ptr<ISPClient> client(const std::string& json) {
    return HttpClient::getClientFromJson(scripted.agi(), parse(json));
  }
  std::unique_ptr<ISPSignature> signature(const std::string& json) {
    return HttpClient::getSignatureFromJson(scripted.agi(), parse(json));
  }
  std::unique_ptr<ISPInvoice> invoice(const std::string& json) {
    return HttpClient::getInvoiceFromJson(scripted.agi(), parse(json));
  }

  // The scripted session shared by all three helpers; its header holds only a caller id.
  ScriptedAgi scripted{"agi_callerid: 1\n", {}};
};

// Builds the epoch time of midnight at the start of a local date through mktime, so the due date
// expectation follows the machine's time zone; tm_isdst stays 0, so mktime treats the date as
// standard time, and (2021, 3, 15) sets tm_year 121 and tm_mon 2.
time_t localMidnight(int year, int month, int day) {
  struct tm broken = {};
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  return mktime(&broken);
}

}  // namespace

TEST_F(IspRecordsTest, ClientReplyIsReadMemberByMemberOfTheStatedType) {
  std::unique_ptr<ISPClient> read = client(R"({
    "id": "c9", "name": "Ana", "document": "12345678901", "extra": 1,
    "emails": ["a@x", "a@x", 3, "b@x"],
    "phones": ["5511", "5511", 5],
    "marks": {"vip": "1", "segment": "gold", "count": 2},
    "signatures": [{"id": "s1", "state": "connected"}, "not a contract", {"id": "s2"}]
  })");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getId(), "c9");
  EXPECT_EQ(read->getName(), "Ana");
  EXPECT_EQ(read->getDocument(), "12345678901");
  // The non-text 3 and the repeat are dropped while first-seen order is kept: a@x, a@x, 3, b@x
  // reads as a@x, b@x.
  EXPECT_EQ(read->getEmails(), (std::vector<std::string>{"a@x", "b@x"}));
  EXPECT_EQ(read->getPhones(), (std::vector<std::string>{"5511"}));
  // Only text-valued marks are kept, so count: 2 is dropped; the expectation lists the two kept
  // marks by key.
  EXPECT_EQ(read->getMarks(), (ISPClient::Texts{{"segment", "gold"}, {"vip", "1"}}));
  // The plain-text entry is skipped, leaving two contracts, and the "state" text of the first
  // becomes the matching connection state.
  ASSERT_EQ(read->getSignatures().size(), 2u);
  EXPECT_EQ(read->getSignatures()[0]->getState(), ConnectionConnected);
  EXPECT_EQ(read->getSignatures()[1]->getId(), "s2");
  // A reply without a "standard" member leaves the client with no standard contract.
  EXPECT_EQ(read->getStandard(), nullptr);

  // Members of another type keep their defaults.
  std::unique_ptr<ISPClient> typed = client(R"({"id": 5, "document": true, "signatures": {"id": "x"}})");
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->getId(), "");
  EXPECT_EQ(typed->getDocument(), "");
  EXPECT_TRUE(typed->getSignatures().empty());

  // A root that is an array, text, null or number gives no record from any of the three readers.
  for (const char* notObject : {"[]", "\"x\"", "null", "3"}) {
    EXPECT_EQ(client(notObject), nullptr) << notObject;
    EXPECT_EQ(signature(notObject), nullptr) << notObject;
    EXPECT_EQ(invoice(notObject), nullptr) << notObject;
  }
}

TEST_F(IspRecordsTest, ContractDefaultsFlagsStatesAndInvoices) {
  // An empty object gives a contract that counts as blocked and unlockable, is not under
  // maintenance and has unknown state.
  std::unique_ptr<ISPSignature> plain = signature("{}");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->isBlocked());
  EXPECT_TRUE(plain->itCanUnlock());
  EXPECT_FALSE(plain->isUnderMaintenance());
  EXPECT_EQ(plain->getState(), ConnectionUnknown);

  std::unique_ptr<ISPSignature> read = signature(R"({
    "id": "s1", "forwarding": "7001", "addressNumber": "12B", "state": "paused",
    "blocked": "false", "canUnlock": false, "underMaintenance": true, "endOfMaintenance": "14:30",
    "overdueInvoices": [{"id": "o1", "barCode": "123"}, 7, {"id": "o2"}],
    "invoices": [{"id": "i1"}]
  })");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getForwarding(), "7001");
  EXPECT_TRUE(read->hasForwarding());
  EXPECT_EQ(read->getAddressNumber(), "12B");
  EXPECT_EQ(read->getState(), ConnectionPaused);
  EXPECT_TRUE(read->isBlocked());  // the text "false" is no boolean
  EXPECT_FALSE(read->itCanUnlock());
  EXPECT_TRUE(read->isUnderMaintenance());
  EXPECT_EQ(read->getEndOfMaintenance(), "14:30");
  // The number 7 is skipped, so only the two objects become overdue invoices and o2 sits at index
  // 1.
  ASSERT_EQ(read->getOverdueInvoices().size(), 2u);
  EXPECT_EQ(read->getOverdueInvoices()[1]->getId(), "o2");
  ASSERT_EQ(read->getInvoices().size(), 1u);
  EXPECT_TRUE(read->hasOverdueInvoices());
  EXPECT_TRUE(read->hasInvoiceExpired());  // o2 has no bar code

  // Only the overdue list counts for an expired invoice.
  std::unique_ptr<ISPSignature> open = signature(R"({"invoices": [{"id": "i1"}]})");
  // i1 has no bar code but sits in the plain invoice list, so neither flag is raised.
  EXPECT_FALSE(open->hasInvoiceExpired());
  EXPECT_FALSE(open->hasOverdueInvoices());
}

TEST(IspRecordStates, TextsOfTheConnectionStates) {
  const char* const texts[] = {"unknown", "without-connection", "connected", "paused",
                               "blocked", "canceled", "no-wiring"};
  // Indices 0 to 6 map both ways onto the seven texts, in the order listed.
  for (int state = 0; state < 7; ++state) {
    EXPECT_EQ(ISPSignature::toConnectionStateString(state), texts[state]);
    EXPECT_EQ(ISPSignature::fromConnectionStateString(texts[state]), state);
  }
  // Numbers out of range read as "unknown"; lookup by text is case-sensitive, and empty or
  // unlisted texts give ConnectionUnknown.
  EXPECT_EQ(ISPSignature::toConnectionStateString(7), "unknown");
  EXPECT_EQ(ISPSignature::toConnectionStateString(-1), "unknown");
  for (const char* other : {"Connected", "suspended", ""}) {
    EXPECT_EQ(ISPSignature::fromConnectionStateString(other), ConnectionUnknown) << other;
  }
}

TEST_F(IspRecordsTest, InvoicePricesAreDoublesAndDueDatesLocalMidnight) {
  std::unique_ptr<ISPInvoice> read = invoice(R"({
    "id": "i1", "number": "N1", "pdf": "http://x/i1.pdf", "barCode": "8369",
    "price": 19.9, "originalPrice": 10, "dueDate": "2021-03-15T10:20:00"
  })");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getNumber(), "N1");
  EXPECT_EQ(read->getPdf(), "http://x/i1.pdf");
  EXPECT_EQ(read->getBarCode(), "8369");
  // The exact double comparisons hold because the numbers are read as given; the integer 10 is
  // accepted as a price.
  EXPECT_EQ(read->getPrice(), 19.9);
  EXPECT_EQ(read->getOriginalPrice(), 10.0);
  // The time of day in the due date is dropped, leaving local midnight of 15 March.
  EXPECT_EQ(read->getDueDate(), localMidnight(2021, 3, 15));

  // A price given as text and a due date given as a number both keep their zero defaults.
  std::unique_ptr<ISPInvoice> typed = invoice(R"({"price": "19.9", "dueDate": 20210315})");
  EXPECT_EQ(typed->getPrice(), 0.0);
  EXPECT_EQ(typed->getDueDate(), 0);
}

TEST(IspRecordClient, MobileNumbers) {
  const struct {
    const char* phone;
    bool mobile;
  } cases[] = {
      {"11987654321", true},  {"987654321", true}, {"1132654321", false},
      {"98765432", false},    {"", false},         {"5511987654321", true},
  };
  // Mobile is expected for 11987654321, 987654321 and 5511987654321, and not for the ten-digit
  // 1132654321, the eight-digit 98765432 or empty text.
  for (const auto& entry : cases) EXPECT_EQ(ISPClient::isMobile(entry.phone), entry.mobile) << entry.phone;
}

TEST_F(IspRecordsTest, EveryContractHasExactlyOneOwner) {
  // A "standard" contract of the reply is kept apart from the list; choosing
  // one of the list afterwards neither frees nor leaks anything (the
  // sanitizer build checks both).
  std::unique_ptr<ISPClient> read =
      client(R"({"document": "1", "signatures": [{"id": "s1"}], "standard": {"id": "std"}})");
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->getStandard(), nullptr);
  EXPECT_EQ(read->getStandard()->getId(), "std");
  EXPECT_EQ(read->getSignatures().size(), 1u);
  // Pointing the standard at a listed contract replaces the separately held "std" contract.
  read->setStandard(read->getSignatures()[0].get());
  EXPECT_EQ(read->getStandard()->getId(), "s1");
  read.reset();

  ISPClient own;
  std::unique_ptr<ISPSignature> contract(new ISPSignature());
  ISPSignature* kept = contract.get();
  own.putSignature(std::move(contract));
  // A null contract is not added, so the list keeps its single entry.
  own.putSignature(nullptr);
  own.setStandard(kept);
  EXPECT_EQ(own.getSignatures().size(), 1u);
  // Replacing the list with an empty one also clears a standard that pointed into it.
  own.setSignatures(ISPClient::Signatures());
  EXPECT_EQ(own.getStandard(), nullptr);
}
