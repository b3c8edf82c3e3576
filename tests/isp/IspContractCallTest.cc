// Whole calls of the ISP IVR programs past the identification: contract
// choice, protocol, maintenance, recall, forwards and the menus of each
// contract state.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "IspCallSupport.h"

namespace {

// An AGI script: each pair is a prompt name and the caller's reply, as IspCall::run takes them.
typedef std::vector<std::pair<std::string, std::string>> Answers;
// Expected command lines, in IspCall::expand shorthand.
typedef std::vector<std::string> Lines;

// An overdue invoice (15 March, 10.57) and an open one (20 April, 9.999).
const std::string kOverdue = R"({"id":"o1","barCode":"836","dueDate":"2026-03-15","price":10.57})";
// 9.999 is announced as 10 units and 0 cents in kOpenAnnounced, so the amount is rounded to whole
// cents, not cut, before it is split.
const std::string kOpen = R"({"id":"i1","barCode":"836","dueDate":"2026-04-20","price":9.999})";

// Builds one contract object; members, when given, follow the state after a comma.
// contract("paused") gives {"id":"c-1","addressNumber":"12B","state":"paused"}.
std::string contract(const std::string& state, const std::string& members = "") {
  return R"({"id":"c-1","addressNumber":"12B","state":")" + state + "\"" + (members.empty() ? "" : ",") + members +
         "}";
}
// Adds an overdueInvoices array holding kOverdue, then the further members, so withDebt("blocked",
// R"("canUnlock":false)") ends with ...kOverdue],"canUnlock":false}.
std::string withDebt(const std::string& state, const std::string& members = "") {
  return contract(state, R"("overdueInvoices":[)" + kOverdue + "]" + (members.empty() ? "" : ",") + members);
}
// Adds an invoices array holding only kOpen.
std::string withInvoice(const std::string& state) { return contract(state, R"("invoices":[)" + kOpen + "]"); }

// The announcement of an invoice after its opening prompt.
Lines announce(const std::string& opening, int day, int month, int units, int cents) {
  // The due date is spoken day then month (kOverdue's 2026-03-15 as 15 and 3) and the amount units
  // then cents, around fixed prompts; the year is never spoken. Each number goes out as SAY NUMBER
  // with "#" as the escape digit.
  return {"bg:" + opening,
          "SAY NUMBER " + std::to_string(day) + " #",
          "bg:Dorvik-u4-37",
          "SAY NUMBER " + std::to_string(month) + " #",
          "bg:Dorvik-u4-14",
          "SAY NUMBER " + std::to_string(units) + " #",
          "bg:Dorvik-u4-15",
          "bg:Dorvik-u4-16",
          "SAY NUMBER " + std::to_string(cents) + " #",
          "bg:Dorvik-u4-17"};
}
const Lines kOverdueAnnounced = announce("Dorvik-u4-13", 15, 3, 10, 57);
const Lines kOpenAnnounced = announce("Dorvik-u4-36", 20, 4, 10, 0);
// A blocked contract announces only its overdue invoice's day and month, 15 and 3, with no amount.
const Lines kBlockedAnnounced = {"bg:Dorvik-u4-21", "SAY NUMBER 15 #", "bg:Dorvik-u4-22", "SAY NUMBER 3 #"};

// Concatenates the parts in the order given.
Lines join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The first commands of every flow run by play(): the caller is found by phone with document
// 12345678901 before any read, so these Sets follow the greeting at once.
const Lines kIdentified = {"ANSWER", "greeting", "set:DORVIK_IVR_DOCUMENT=12345678901",
                           "set:DORVIK_IVR_PHONE=5511987654321", "set:VEXORN_API_ID=12345678901"};

// One whole call for play(): the customer's members, any extra routes or switches, the scripted
// answers and the commands expected after kIdentified.
struct Flow {
  const char* name;
  // May hold any members, such as "standard" in ContractChoice; play() places it after a comma, so
  // every flow gives at least one member.
  std::string signatures;  // the members of the customer after "document"
  std::function<void(IspCall&)> setUp;
  Answers answers;
  Lines after;          // commands after the identification
  // nullptr skips the check; an empty string still compares and expects an empty debug file.
  const char* debug;    // the debug file afterwards
};

// The setUp for flows that need nothing beyond the phone lookup.
void none(IspCall&) {}

// Runs one flow with the customer found by phone and checks the commands.
void play(const Flow& flow, const char* program = ISP_IVR_QUELLBROOK, IspCall* given = nullptr) {
  // The flow's name tags every failure below, which tells the rows of a table apart.
  SCOPED_TRACE(flow.name);
  // Used only when no call is given; passing one lets the test inspect requests and events
  // afterwards.
  IspCall local;
  IspCall& call = given != nullptr ? *given : local;
  call.clientByPhone(R"({"document":"12345678901",)" + flow.signatures + "}");
  flow.setUp(call);
  AgiCall result = call.run(program, flow.answers);
  EXPECT_EQ(result.exitStatus, 0);
  // Every scripted answer must be used, so a list longer than the reads the program makes fails as
  // well.
  EXPECT_EQ(result.unusedExchanges, 0u);
  // The whole command list is compared, so an extra or missing prompt anywhere fails.
  EXPECT_EQ(result.commands(), IspCall::expand(join({kIdentified, flow.after})));
  if (flow.debug != nullptr) {
    EXPECT_EQ(call.dir.read("debug.log"), flow.debug);
  }
}

// Wraps one contract in the "signatures" member: one(contract("paused")) gives
// "signatures":[{...,"state":"paused"}].
std::string one(const std::string& contractJson) { return R"("signatures":[)" + contractJson + "]"; }

// True when a request with exactly this method and target was recorded, in any position.
bool sent(const IspCall& call, const std::string& request) {
  const Lines requests = call.requests();
  return std::find(requests.begin(), requests.end(), request) != requests.end();
}

}  // namespace

// Each contract here forwards without any read, by state and by whether overdue invoices exist;
// "paused" forwards to 50022 either way with different debug texts, and an unrecognised state such
// as "suspended" has its own forward, 50026. A blocked contract with only an open invoice forwards
// to 50030 without the blocked menu, and a connected one with nothing due to 50009.
TEST(IspContractCallTest, StatesThatForwardAtOnce) {
  const Flow flows[] = {
      {"unknown, debt", one(withDebt("unknown")), none, {}, {"fwd:50025"}, "situação desconhecida com débito"},
      {"unrecognised text", one(contract("suspended")), none, {}, {"fwd:50026"}, "situação desconhecida sem débito"},
      {"without connection, debt", one(withDebt("without-connection")), none, {}, {"fwd:50027"},
       "sem conexão com débito"},
      {"without connection", one(contract("without-connection")), none, {}, {"bg:Dorvik-u4-27", "fwd:50028"},
       "sem conexão sem débito"},
      {"paused, debt", one(withDebt("paused")), none, {}, {"fwd:50022"}, "pausado com pendencias"},
      {"paused", one(contract("paused")), none, {}, {"fwd:50022"}, "pausado sem pendencias"},
      {"canceled, debt", one(withDebt("canceled")), none, {}, {"fwd:50023"}, "cancelado com débito"},
      {"canceled", one(contract("canceled")), none, {}, {"fwd:50024"}, "cancelado sem débito"},
      {"no wiring", one(withDebt("no-wiring")), none, {}, {"fwd:50029"}, "situação desconhecida"},
      {"blocked", one(withInvoice("blocked")), none, {}, {"fwd:50030"},
       "contrato bloqueado sem informações de faturas"},
      {"connected, nothing due", one(contract("connected")), none, {}, {"fwd:50009"},
       "document 12345678901 without any invoice pending"},
  };
  // No flow scripts answers, so any read the program made would leave the command list different
  // and fail.
  for (const Flow& flow : flows) play(flow);
}

// A connected contract with an open invoice announces it and asks at Dorvik-u4-33 (one digit, 5000
// ms); with an overdue invoice it asks at Dorvik-u4-18 (14 digits, 7000 ms). Option 1 plays
// Dorvik-u4-19 before its forward.
TEST(IspContractCallTest, ConnectedMenus) {
  const auto invoiceRead = [](const char* answer) {
    return Answers{{"Dorvik-u4-33", answer}};
  };
  // Sets every prompt name to Dorvik-u4-18, so the rows give only the replies.
  const auto debtReads = [](Answers answers) {
    for (auto& answer : answers) answer.first = "Dorvik-u4-18";
    return answers;
  };
  const Lines debtRead = {"get:Dorvik-u4-18 7000 14"};
  // In "debt, no option" the reply "11" fits the 14-digit read but is no option, so it uses up an
  // attempt like the timeout and the 9, and three such reads end at 50014. The row with
  // sendInvoice off expects the same commands and debug text as with it on.
  const Flow flows[] = {
      {"invoice wanted", one(withInvoice("connected")), none, invoiceRead("1"),
       join({kOpenAnnounced, {"get:Dorvik-u4-33 5000 1", "bg:Dorvik-u4-19", "fwd:50011"}}),
       "document 12345678901 sent new invoices"},
      {"invoice not wanted", one(withInvoice("connected")), none, invoiceRead("2"),
       join({kOpenAnnounced, {"get:Dorvik-u4-33 5000 1", "fwd:50010"}}),
       "document 12345678901 without any invoice pending, no is about invoice"},
      {"invoice wanted, sending off", one(withInvoice("connected")),
       [](IspCall& c) { c.feature("sendInvoice", false); }, invoiceRead("1"),
       join({kOpenAnnounced, {"get:Dorvik-u4-33 5000 1", "bg:Dorvik-u4-19", "fwd:50011"}}),
       "document 12345678901 sent new invoices"},
      {"debt, no option", one(withDebt("connected")), none, debtReads({{"", "<timeout>"}, {"", "9"}, {"", "11"}}),
       join({kOverdueAnnounced, debtRead, debtRead, debtRead, {"fwd:50014"}}), ""},
      {"debt, 3", one(withDebt("connected")), none, debtReads({{"", "3"}}),
       join({kOverdueAnnounced, debtRead, {"fwd:50013"}}), ""},
      {"debt, 2", one(withDebt("connected")), none, debtReads({{"", "<timeout>"}, {"", "2"}}),
       join({kOverdueAnnounced, debtRead, debtRead, {"fwd:50012"}}), ""},
      {"debt, 1", one(withDebt("connected")), none, debtReads({{"", "1"}}),
       join({kOverdueAnnounced, debtRead, {"bg:Dorvik-u4-19", "fwd:50015"}}), ""},
  };
  for (const Flow& flow : flows) play(flow);

  // What the invoice sending sends, and the events of a whole call.
  IspCall call;
  // flows[0] again, with a given call, so its requests and events can be read afterwards.
  play(flows[0], ISP_IVR_QUELLBROOK, &call);
  // Choosing the invoice posts to the plugin's send endpoint.
  EXPECT_TRUE(sent(call, "POST /service/v1/isp/ixc/7/send"));
  // After the document's integration record come found, selected and send-notification, then the
  // forward's pair.
  EXPECT_EQ(call.events(),
            (Lines{"authenticated main", "trace main", "integration DORVIK_IVR_DOCUMENT 12345678901", "found main",
                   "selected main", "send-notification main", "forward 50011", "integration forward 50011"}));
  IspCall quiet;
  // flows[2] has sendInvoice off: the send post is missing, yet the send-notification event is
  // still logged.
  play(flows[2], ISP_IVR_QUELLBROOK, &quiet);
  EXPECT_FALSE(sent(quiet, "POST /service/v1/isp/ixc/7/send"));
  const Lines quietEvents = quiet.events();
  EXPECT_NE(std::find(quietEvents.begin(), quietEvents.end(), "send-notification main"), quietEvents.end());
}

// 21474836.47 is 2147483647 cents, the largest 32-bit signed value, and is spoken as 21474836 and
// 47; one cent more, 2147483648, reads as 0 and 0, as do 1e308 and the negative -8.
TEST(IspContractCallTest, AmountsThatCannotBeSpokenReadAsZero) {
  const struct {
    const char* price;
    int units;
    int cents;
  } cases[] = {{"21474836.47", 21474836, 47}, {"21474836.48", 0, 0}, {"1e308", 0, 0}, {"-8", 0, 0}};
  for (const auto& c : cases) {
    // The price is inserted unquoted, so each text reaches the program as a JSON number.
    const std::string invoice =
        std::string(R"({"id":"i1","barCode":"836","dueDate":"2026-04-20","price":)") + c.price + "}";
    // The price text names the flow; answer 2 declines the invoice and forwards to 50010.
    const Flow flow{c.price, one(contract("connected", R"("invoices":[)" + invoice + "]")), none,
                    {{"Dorvik-u4-33", "2"}},
                    join({announce("Dorvik-u4-36", 20, 4, c.units, c.cents), {"get:Dorvik-u4-33 5000 1", "fwd:50010"}}),
                    nullptr};
    play(flow);
  }
}

// The audio entry gives a directory for customers marked type=pf: once the caller is identified,
// Dorvik-u4-27 plays from /var/audios/pf/, while the greeting, played before, stays in the default
// directory.
TEST(IspContractCallTest, PromptsFollowTheMarksAndTheReadsTheirTable) {
  // Once the caller is known as a person, prompts come from that directory.
  IspCall call;
  // An empty route list leaves the forward key as the target, so the jump goes to 50028 itself.
  call.configuration["profile"]["route"] = Json::Value(Json::arrayValue);
  Json::Value audio;
  audio["dir"] = "/var/audios/pf/";
  audio["variables"]["description"] = "people";
  audio["variables"]["values"][0]["mark"] = "type";
  audio["variables"]["values"][0]["value"] = "pf";
  call.configuration["profile"]["audio"].append(audio);
  // Without connection and without debt: Dorvik-u4-27, then forward 50028, as in
  // StatesThatForwardAtOnce.
  call.clientByPhone(R"({"document":"12345678901",)" + one(contract("without-connection")) + "}");
  AgiCall result = call.run(ISP_IVR_QUELLBROOK, {});
  EXPECT_EQ(result.commands(), IspCall::expand(join({kIdentified, {"EXEC Background \"/var/audios/pf/Dorvik-u4-27\"",
                                                                    "fwd:50028"}})));

  // The emulator shows every read's arguments, the fifth included.
  IspCall emulated;
  // A connected contract with an open invoice; the robot's input answers the read at Dorvik-u4-33
  // with 2, so the call reaches 50010 as in "invoice not wanted".
  emulated.clientByPhone(R"({"document":"12345678901",)" + one(withInvoice("connected")) + "}");
  emulated.dir.write("robot.xml",
                     "<orvane-agi><inputs><input variable=\"atendimento_referente_ao_boleto\" value=\"2\"/></inputs>"
                     "<agis><agi variable=\"agi_callerid\" value=\"5511987654321\"/>"
                     "<agi variable=\"agi_uniqueid\" value=\"1.2\"/><agi variable=\"agi_channel\" value=\"SIP/1\"/>"
                     "</agis></orvane-agi>");
  // With -e and -r no AGI script is used; the emulator's text lines are searched instead of
  // commands.
  AgiCall shown = emulated.run(ISP_IVR_DORVIK, {}, {"-e", "-r", "robot.xml", "5000", "ivr.json"});
  EXPECT_EQ(shown.exitStatus, 0);
  EXPECT_NE(std::find(shown.lines.begin(), shown.lines.end(),
                      "input atendimento_referente_ao_boleto 1 5 /etc/vexorn/orvane/audios/Dorvik-u4-33 1"),
            shown.lines.end());
  // No profile route is configured, so the jump goes to the key 50010 itself.
  EXPECT_NE(std::find(shown.lines.begin(), shown.lines.end(), "goTo isp-ctx 50010 1"), shown.lines.end());
}

// The blocked menu at Dorvik-u4-23 and the terms read at Dorvik-u4-25 both take up to 14 digits.
// Option 1 sends the invoice, 3 forwards to 50021, and 2 asks for the terms unless canUnlock is
// false; accepting them with 1 requests the unlock, and a 200 or 202 reply plays Dorvik-u4-26 and
// asks at beep.
TEST(IspContractCallTest, BlockedMenuAndTrustUnlock) {
  const auto menu = [](std::vector<std::string> answers) {
    Answers all;
    for (const std::string& answer : answers) all.emplace_back("Dorvik-u4-23", answer);
    return all;
  };
  // Appends the terms replies after the menu replies, keeping their order.
  const auto terms = [](Answers answers, std::vector<std::string> termAnswers) {
    for (const std::string& answer : termAnswers) answers.emplace_back("Dorvik-u4-25", answer);
    return answers;
  };
  const Lines menuRead = {"get:Dorvik-u4-23 5000 14"};
  const Lines termRead = {"get:Dorvik-u4-25 5000 14"};
  // Returns a setUp that routes the unlock PUT to an empty reply with the given status.
  const auto unlockReply = [](int status) {
    return [status](IspCall& c) { c.service.on("PUT", "/service/v1/isp/ixc/7/unlock", HttpReply::json(status, "")); };
  };
  const std::string blocked = one(withDebt("blocked"));
  // Three menu replies of 4 end at 50016; the terms read allows three attempts and a 2 there
  // declines at once. A 500 from the unlock and the unlock switched off both end at 50019 with the
  // same prompt; after an unlock, 1 at beep forwards to 50020 while 2 plays Dorvik-u4-28 and ends
  // with no jump.
  const Flow flows[] = {
      {"no option", blocked, none, menu({"4", "4", "4"}),
       join({kBlockedAnnounced, menuRead, menuRead, menuRead, {"fwd:50016"}}), "nenhuma opção valida selecionada"},
      {"invoice", blocked, none, menu({"1"}), join({kBlockedAnnounced, menuRead, {"bg:Dorvik-u4-19", "fwd:50031"}}),
       "document 12345678901 sent new invoices"},
      {"billing queue", blocked, none, menu({"<timeout>", "3"}),
       join({kBlockedAnnounced, menuRead, menuRead, {"fwd:50021"}}), "direcionado para a fila de cobrança"},
      {"unlock not allowed", one(withDebt("blocked", R"("canUnlock":false)")), none, menu({"2"}),
       join({kBlockedAnnounced, menuRead, {"bg:Dorvik-u4-24", "fwd:50017"}}),
       "servico de liberacao em confianca nao disponivel para o documento: 12345678901"},
      {"terms declined", blocked, none, terms(menu({"2"}), {"<timeout>", "2"}),
       join({kBlockedAnnounced, menuRead, termRead, termRead, {"fwd:50018"}}),
       "nao aceitou os termos de liberação em confiança"},
      {"terms never answered", blocked, none, terms(menu({"2"}), {"<timeout>", "<timeout>", "<failure>"}),
       join({kBlockedAnnounced, menuRead, termRead, termRead, termRead, {"fwd:50018"}}),
       "nao aceitou os termos de liberação em confiança"},
      {"unlock refused", blocked, unlockReply(500), terms(menu({"2"}), {"1"}),
       join({kBlockedAnnounced, menuRead, termRead, {"bg:Dorvik-u4-falha-desbloqueio", "fwd:50019"}}),
       "falha na liberacao de confianca"},
      {"unlock switched off", blocked, [](IspCall& c) { c.feature("signatureUnlock", false); },
       terms(menu({"2"}), {"1"}),
       join({kBlockedAnnounced, menuRead, termRead, {"bg:Dorvik-u4-falha-desbloqueio", "fwd:50019"}}),
       "falha na liberacao de confianca"},
      {"unlocked, more service", blocked, unlockReply(202),
       [&] {
         // The terms are accepted with 1; the beep read after Dorvik-u4-26 then gets its own
         // answer.
         Answers a = terms(menu({"2"}), {"1"});
         a.emplace_back("beep", "1");
         return a;
       }(),
       join({kBlockedAnnounced, menuRead, termRead, {"bg:Dorvik-u4-26", "GET DATA beep 5000 14", "fwd:50020"}}),
       "continuar com o atendimento"},
      {"unlocked, nothing more", blocked, unlockReply(200),
       [&] {
         Answers a = terms(menu({"2"}), {"1"});
         a.emplace_back("beep", "2");
         return a;
       }(),
       join({kBlockedAnnounced, menuRead, termRead, {"bg:Dorvik-u4-26", "GET DATA beep 5000 14", "bg:Dorvik-u4-28"}}),
       ""},
  };
  for (const Flow& flow : flows) play(flow);

  // flows[9] is "unlocked, nothing more"; the PUT is sent and the call's last two events are the
  // request and its acceptance.
  IspCall call;
  play(flows[9], ISP_IVR_QUELLBROOK, &call);
  EXPECT_TRUE(sent(call, "PUT /service/v1/isp/ixc/7/unlock"));
  const Lines events = call.events();
  // Only the last two events are compared, so the earlier ones are not checked here.
  EXPECT_EQ(Lines(events.end() - 2, events.end()), (Lines{"request-unlock main", "accepted-unlock main"}));
  IspCall off;
  // flows[7] has signatureUnlock off: the same commands as a refused unlock, but no PUT at all.
  play(flows[7], ISP_IVR_QUELLBROOK, &off);
  EXPECT_FALSE(sent(off, "PUT /service/v1/isp/ixc/7/unlock"));
}

// With two contracts the caller hears a menu listing each by its address digits (12B as 12) and
// its option number, then answers at beep; an address without digits gets Dorvik-u4-29 in their
// place. After three replies that choose nothing, the first contract is announced with
// Dorvik-u4-12 and forwarded as paused to 50022.
TEST(IspContractCallTest, ContractChoice) {
  const std::string two =
      R"("signatures":[{"id":"c-1","addressNumber":"12B","state":"paused"},{"id":"c-2","addressNumber":"Rua","state":"canceled"}])";
  const Lines menu = {"bg:Dorvik-u4-09", "SAY NUMBER 12 #", "bg:Dorvik-u4-10", "SAY NUMBER 1 #", "bg:Dorvik-u4-11",
                      "bg:Dorvik-u4-29", "bg:Dorvik-u4-10", "SAY NUMBER 2 #", "GET DATA beep 5000 1"};
  // "0", a failed read and "7" are no option for two contracts, nor are "#" and "3"; a "standard"
  // member picks its contract directly, so no menu plays and its canceled state with an overdue
  // invoice forwards to 50023.
  const Flow flows[] = {
      {"second chosen", two, none, {{"beep", "2"}}, join({menu, {"fwd:50024"}}), nullptr},
      {"three invalid answers", two, none, {{"beep", "0"}, {"beep", "<failure>"}, {"beep", "7"}},
       join({menu, menu, menu, {"bg:Dorvik-u4-12", "SAY NUMBER 12 #", "fwd:50022"}}), nullptr},
      {"first without digits", R"("signatures":[{"id":"a","addressNumber":"Rua","state":"paused"},{"id":"b"}])", none,
       {{"beep", "#"}, {"beep", "3"}, {"beep", "<timeout>"}},
       join({{"bg:Dorvik-u4-09", "bg:Dorvik-u4-29", "bg:Dorvik-u4-10", "SAY NUMBER 1 #", "bg:Dorvik-u4-11",
              "bg:Dorvik-u4-29", "bg:Dorvik-u4-10", "SAY NUMBER 2 #", "GET DATA beep 5000 1"}}),
       nullptr},
      {"standard named", two + R"(,"standard":{"id":"s","state":"canceled","overdueInvoices":[{"id":"x","barCode":"1"}]})",
       none, {}, {"fwd:50023"}, nullptr},
  };
  play(flows[0]);
  play(flows[1]);
  // The fallback's address has no digits: nothing is spoken for it.
  Flow noDigits = flows[2];
  // flows[2] holds one round of the menu; it is repeated three times here, then the fallback's
  // Dorvik-u4-12 and forward.
  const Lines once = noDigits.after;
  noDigits.after = join({once, once, once, {"bg:Dorvik-u4-12", "fwd:50022"}});
  play(noDigits);
  // The standard flow scripts no answers, so no read may happen.
  play(flows[3]);
}

// A paused contract gets the protocol step before its forward: the ticket's externalId is spoken
// character by character after Dorvik-u4-41, then the caller answers at beep; 1 repeats the
// protocol, 2 ends it with Dorvik-u4-44, any other reply plays Dorvik-u4-53 and asks again, and
// after three reads the call forwards anyway.
TEST(IspContractCallTest, ProtocolStepInTheThreeBuilds) {
  // Routes the ticket post to externalId "A1" and the protocol registration to 202 with no body.
  const auto ticket = [](IspCall& c) {
    c.service.on("POST", "/service/v1/isp/ixc/7/ticket", HttpReply::json(200, R"({"externalId":"A1"})"));
    c.service.on("POST", "/service/v1/isp/ixc/7/protocol", HttpReply::json(202, ""));
  };
  // "A1" goes out as two SAY DIGITS commands, one per character.
  const Lines said = {"bg:Dorvik-u4-41", "SAY DIGITS A #", "SAY DIGITS 1 #"};
  const Lines asked = {"bg:Dorvik-u4-42", "bg:Dorvik-u4-43", "GET DATA beep 5000 1"};
  const Lines opening = {"bg:Dorvik-u4-38", "bg:Dorvik-u4-39", "bg:Dorvik-u4-40"};
  const std::string paused = one(contract("paused"));
  const Flow repeated{"1, 1, 1", paused, ticket, {{"beep", "1"}, {"beep", "1"}, {"beep", "1"}},
                      join({opening, said, asked, said, asked, said, asked, {"fwd:50022"}}), nullptr};
  const Flow sentAfterInvalid{"7, 2", paused, ticket, {{"beep", "7"}, {"beep", "2"}},
                              join({opening, said, asked, {"bg:Dorvik-u4-53"}, asked, {"bg:Dorvik-u4-44", "fwd:50022"}}),
                              nullptr};
  // Only ISP_IVR_VARNICK is built without the step: there the paused contract forwards at once and
  // neither post is made.
  const struct {
    const char* program;
    bool protocol;
  } builds[] = {{ISP_IVR_QUELLBROOK, true}, {ISP_IVR_DORVIK, true}, {ISP_IVR_VARNICK, false}};
  for (const auto& build : builds) {
    SCOPED_TRACE(build.program);
    IspCall call;
    // A copy, so clearing the answers for the build without the step leaves sentAfterInvalid
    // intact.
    Flow flow = sentAfterInvalid;
    if (!build.protocol) {
      flow.answers.clear();
      flow.after = {"fwd:50022"};
    }
    play(flow, build.program, &call);
    EXPECT_EQ(sent(call, "POST /service/v1/isp/ixc/7/ticket"), build.protocol);
    EXPECT_EQ(sent(call, "POST /service/v1/isp/ixc/7/protocol"), build.protocol);
  }
  // The repeat case runs once, in the default build.
  play(repeated);

  // A protocol's characters that are no digits go out each as one quoted
  // argument.
  const Flow quoted{"blank, quote and backslash", paused,
                    [](IspCall& c) {
                      // Once the JSON is read the externalId is 7, a blank, a double quote and a
                      // backslash; the digit goes out bare and each other character inside quotes,
                      // with quote and backslash escaped by a backslash.
                      c.service.on("POST", "/service/v1/isp/ixc/7/ticket",
                                   HttpReply::json(200, R"({"externalId":"7 \"\\"})"));
                    },
                    {{"beep", "2"}},
                    join({opening,
                          {"bg:Dorvik-u4-41", "SAY DIGITS 7 #", R"(SAY DIGITS " " #)", R"(SAY DIGITS "\"" #)",
                           R"(SAY DIGITS "\\" #)"},
                          asked, {"bg:Dorvik-u4-44", "fwd:50022"}}),
                    nullptr};
  play(quoted);

  // Each switch turns off its own part of the step.
  IspCall noRegistration;
  // With sendProtocol off the ticket is still made and the protocol still spoken, as play()
  // expects the same commands, but the registration post is not sent.
  Flow unsent = sentAfterInvalid;
  unsent.setUp = [&](IspCall& c) {
    ticket(c);
    c.feature("sendProtocol", false);
  };
  play(unsent, ISP_IVR_QUELLBROOK, &noRegistration);
  EXPECT_FALSE(sent(noRegistration, "POST /service/v1/isp/ixc/7/protocol"));
  // informProtocol off drops the whole spoken step yet still creates the ticket; externalProtocol
  // off drops the ticket as well. Either way the call goes straight to 50022.
  for (const char* switchName : {"informProtocol", "externalProtocol"}) {
    IspCall call;
    // switchName is captured by reference; the lambda only runs inside play() during the same loop
    // pass.
    Flow quiet{switchName, paused, [&](IspCall& c) {
                 ticket(c);
                 c.feature(switchName, false);
               },
               {}, {"fwd:50022"}, nullptr};
    play(quiet, ISP_IVR_QUELLBROOK, &call);
    EXPECT_EQ(sent(call, "POST /service/v1/isp/ixc/7/ticket"), std::string(switchName) == "informProtocol");
  }
}

// A paused contract under maintenance announces the end time before its forward: "14:30" and
// "1:01" are spoken as two numbers with different prompts, while "0:00" and a value without a
// colon become one number followed by Dorvik-u4-50.
TEST(IspContractCallTest, MaintenanceRecallForwardingAndBarCodes) {
  const auto maintenance = [](const std::string& end) {
    // The end time is a string member, so forms such as "45" reach the program unchanged.
    return one(contract("paused", R"("underMaintenance":true,"endOfMaintenance":")" + end + "\""));
  };
  const Lines opening = {"bg:Dorvik-u4-45", "bg:Dorvik-u4-46"};
  const Lines closing = {"bg:Dorvik-u4-51", "bg:Dorvik-u4-52", "fwd:50022"};
  // An overdue invoice with no barCode member.
  const std::string noBarCode = R"("overdueInvoices":[{"id":"o9","dueDate":"2026-03-15","price":5}])";
  // A contract's own "forwarding" is taken ahead of a missing bar code; without ignoreEmptyBarCode
  // a missing bar code plays Dorvik-u4-34 and forwards to 50008, with it the contract is handled
  // as paused with debt. In a forwarding text the newline reaches the Sets as a blank, quotes and
  // backslashes are escaped, and the Goto argument is quoted whole.
  const Flow flows[] = {
      {"maintenance 14:30", maintenance("14:30"), none, {},
       join({opening, {"SAY NUMBER 14 #", "bg:Dorvik-u4-48", "bg:Dorvik-u4-16", "SAY NUMBER 30 #", "bg:Dorvik-u4-50"},
             closing}),
       nullptr},
      {"maintenance 1:01", maintenance("1:01"), none, {},
       join({opening, {"SAY NUMBER 1 #", "bg:Dorvik-u4-47", "bg:Dorvik-u4-16", "SAY NUMBER 1 #", "bg:Dorvik-u4-49"},
             closing}),
       nullptr},
      {"maintenance 0:00", maintenance("0:00"), none, {}, join({opening, {"SAY NUMBER 0 #", "bg:Dorvik-u4-50"}, closing}),
       nullptr},
      {"maintenance 45", maintenance("45"), none, {}, join({opening, {"SAY NUMBER 45 #", "bg:Dorvik-u4-50"}, closing}),
       nullptr},
      {"maintenance switched off", maintenance("14:30"), [](IspCall& c) { c.feature("underMaintenance", false); }, {},
       {"fwd:50022"}, nullptr},
      {"recall", one(contract("paused")),
       [](IspCall& c) {
         // The search reply's attempt 2 becomes RECALL_ATTEMPT, and the recall forward 50007
         // replaces the paused forward 50022.
         c.service.on("POST", "/service/v1/recall/meta/search", HttpReply::json(200, R"({"attempt":2})"));
       },
       {}, {"set:RECALL_ATTEMPT=2", "fwd:50007"}, "sent for priority treatment"},
      {"own forwarding first", one(contract("paused", R"("forwarding":"7001",)" + noBarCode)), none, {},
       {"fwd:7001"}, "transfer to custom forwarding"},
      {"invoice without bar code", one(contract("paused", noBarCode)), none, {}, {"bg:Dorvik-u4-34", "fwd:50008"},
       "invoice without barcode"},
      {"bar codes ignored", one(contract("paused", noBarCode)),
       [](IspCall& c) { c.configuration["ignoreEmptyBarCode"] = true; }, {}, {"fwd:50022"}, "pausado com pendencias"},
      // The forwarding text reaches Asterisk as one argument.
      {"own forwarding with blanks and quotes",
       one(contract("paused", R"("forwarding":"ext 9 x\"y\\z\n EXEC Dial SIP/7")")), none, {},
       {R"(EXEC Set "DORVIK_IVR_DOCUMENT=ext 9 x\"y\\z  EXEC Dial SIP/7")",
        R"(EXEC Set "DORVIK_IVR_PHONE=5511987654321")", R"(EXEC Goto "isp-ctx,ext 9 x\"y\\z  EXEC Dial SIP/7,1")"},
       "transfer to custom forwarding"},
      // A forwarding text holding Goto's separator would choose its own
      // priority: no jump at all.
      {"own forwarding holding a separator", one(contract("paused", R"("forwarding":"ext,9",)" + noBarCode)), none,
       {}, {"set:DORVIK_IVR_DOCUMENT=ext,9", "set:DORVIK_IVR_PHONE=5511987654321"}, "transfer to custom forwarding"},
  };
  for (const Flow& flow : flows) play(flow);

  // The recall is registered, then searched, with the call's own data.
  IspCall call;
  // flows[5] is the recall row, replayed with a given call so its requests can be checked.
  play(flows[5], ISP_IVR_QUELLBROOK, &call);
  const Lines requests = call.requests();
  const auto registered = std::find(requests.begin(), requests.end(), "POST /service/v1/recall/meta/register");
  ASSERT_NE(registered, requests.end());
  // The search must directly follow the register post in the recorded order.
  EXPECT_EQ(*(registered + 1), "POST /service/v1/recall/meta/search");
  for (const HttpRequestRecord& request : call.service.requests()) {
    if (request.path == "/service/v1/recall/meta/register") {
      // The body is compared byte for byte: members in alphabetical order, the document from the
      // phone lookup, e164 from the caller ID, uniqueId from agi_uniqueid, and a trailing newline.
      EXPECT_EQ(request.body,
                R"({"destination":"dorvik.ivr","document":"12345678901","e164":"5511987654321",)"
                R"("module":"orvane-addon","uniqueId":"1700000000.42"})"
                "\n");
    }
  }
  IspCall noRecall;
  Flow off = flows[5];
  // With recall off the paused contract forwards to 50022; the debug text is left unchecked.
  off.setUp = [](IspCall& c) { c.feature("recall", false); };
  off.after = {"fwd:50022"};
  off.debug = nullptr;
  play(off, ISP_IVR_QUELLBROOK, &noRecall);
  // No request of any kind may name "recall".
  for (const std::string& request : noRecall.requests()) EXPECT_EQ(request.find("recall"), std::string::npos);
}
