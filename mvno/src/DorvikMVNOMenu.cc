// The call flow: caller document, contract search, main menu and the SIM
// card activation.
#include <cstdlib>
#include <string>

#include "agi/NumberTools.h"
#include "agi/OrvaneAgiException.h"
#include "dorvik/DorvikLogger.h"
#include "mvno/DorvikMVNO.h"

namespace {

const char* const kIntro = "/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-intro";
const char* const kMainMenu = "/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-menu";
const char* const kNoSimCard = "/etc/vexorn/orvane/audios/MVNO_sem_chip";
const char* const kSimCardActive = "/etc/vexorn/orvane/audios/MVNO_chip_ativo";
const char* const kSimFirstAsk = "/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-01";
const char* const kSimSecondAsk = "/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-02";
const char* const kSimLaterAsks = "/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-04";
const char* const kChecking = "/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-03";
const char* const kActivated = "/etc/vexorn/orvane/audios/Dorvik-u4-nvmo-ativado";

// Where a caller is sent after pressing 1 on the no-contract or SIM-already-active prompt.
const char* const kBackTarget = "*68666";
// Human attendance: used when the contract search fails and after a refused activation.
const char* const kHumanTarget = "*8281051";

// Main-menu entries 2 to 5.
struct MenuEntry {
  int number;
  const char* option;
  const char* target;
};
// Choice 1 is handled in play before this table is read; any other digit not listed leaves option
// "0" and no forward.
const MenuEntry kMenuEntries[] = {
    {2, "phone", "*68662"}, {3, "internet", "*68663"}, {4, "portability", "*68664"}, {5, "back", "*68665"}};

// The service message in the activation-fail event is cut to this many characters.
const int kServiceMessageLength = 256;
// The SIM card number is asked at most this many times.
const int kSimAsks = 20;

// The first `count` characters of a UTF-8 text, cut on a character
// boundary.
std::string firstCharacters(const std::string& text, int count) {
  int characters = 0;
  for (std::string::size_type n = 0; n < text.size(); ++n) {
    // A byte starts a character unless it is a UTF-8 continuation byte (10xxxxxx).
    const bool starts = (static_cast<unsigned char>(text[n]) & 0xC0) != 0x80;
    // Cuts before the first byte of character count+1. For example, "ação" with count 2 gives
    // "aç", which is 3 bytes.
    if (starts && ++characters > count) return text.substr(0, n);
  }
  return text;
}

}  // namespace

std::string DorvikMVNO::readInput(bool* present, const char* name, int maximum, int timeout, const char* prompt,
                                  int mode) {
  // The AGI's reply buffer is released with std::free on every return path.
  std::unique_ptr<char, decltype(&std::free)> entry(agi_->input(name, maximum, timeout, prompt, mode), &std::free);
  // Lets callers tell no reply from an empty reply, since both return an empty string.
  if (present != nullptr) *present = entry != nullptr;
  return entry != nullptr ? std::string(entry.get()) : std::string();
}

void DorvikMVNO::play(OrvaneAgiImpl& agi) {
  agi_ = &agi;
  const char* callerId = agi.getAsteriskVariable("agi_callerid");
  const char* channel = agi.getAsteriskVariable("agi_channel");
  const char* uniqueId = agi.getAsteriskVariable("agi_uniqueid");
  // The event logger is configured before any event; without a document the call ends on the next
  // line, with no menu and no forward.
  DorvikLogger::getInstance().configure("ivr.dorvik.mvno", baseUri_.get(), key_.get(), callerId, uniqueId, channel);
  if (!loadDocument(callerId)) return;
  std::string option;
  play(option);
}

void DorvikMVNO::play(std::string& option) {
  try {
    std::string number;
    const ContractSearchResult found = getRemoteContract(number);
    // No contract: a 1 within the 6-second prompt goes back; anything else ends the call flow
    // without a forward.
    if (found == NoContract) {
      if (readInput(nullptr, "mvno_voltar_opcao_anterior", 1, 6, kNoSimCard, 1) == "1") redirect(kBackTarget);
      return;
    }
    if (found == SearchFailed) {
      redirect(kHumanTarget);
      return;
    }
    agi_->verbose("Contrato MVNO encontrado: %s", number.c_str());
    // Reached for ContractFound and NothingToActivate. In the second case the number is empty and
    // is stored as it is.
    setContract(number.c_str());
    // The intro plays only when there is a contract whose SIM can be activated.
    if (found == ContractFound) agi_->background(kIntro);

    std::string entry;
    // Up to three asks of the menu prompt, stopping at the first non-empty reply; three silent
    // asks give option "0".
    for (int ask = 0; ask < 3 && entry.empty(); ++ask) {
      entry = readInput(nullptr, "mvno_main_menu", 1, 5, kMainMenu, 3);
    }
    if (entry.empty()) {
      option = "0";
      return;
    }
    const int choice = NumberTools::readDigits(entry.c_str());
    // Option 1 starts activation only when a contract is waiting for a SIM; otherwise it plays the
    // SIM-active prompt.
    if (choice == 1) {
      if (found == ContractFound) {
        active(option);
      } else if (readInput(nullptr, "mvno_voltar_opcao_anterior", 1, 6, kSimCardActive, 1) == "1") {
        redirect(kBackTarget);
      }
      return;
    }
    for (const MenuEntry& menuEntry : kMenuEntries) {
      if (menuEntry.number == choice) {
        option = menuEntry.option;
        redirect(menuEntry.target);
        return;
      }
    }
    option = "0";
  } catch (const OrvaneAgiException& e) {
    agi_->verbose("%s", e.what());
    redirect(std::to_string(e.getCode()).c_str());
  }
}

// `option` is never written. The first and second asks use their own prompts, and every later ask
// shares one.
void DorvikMVNO::active(std::string&) {
  for (int ask = 0; ask < kSimAsks; ++ask) {
    const char* prompt = ask == 0 ? kSimFirstAsk : ask == 1 ? kSimSecondAsk : kSimLaterAsks;
    bool present = false;
    const std::string entry = readInput(&present, "mvno_sim_card", 20, 30, prompt, 3);
    // No reply, or a hang-up: the caller has gone and nobody will answer.
    if (!present || entry == "-1") return;
    // A settled attempt ends the loop; an unusable number or a failed request asks again.
    if (remoteActive(entry.c_str())) return;
  }
  // Reached only when all 20 asks got a reply but none was settled.
  agi_->verbose("Failure on read the SIM card number: limit of %d attempts reached", kSimAsks);
}

bool DorvikMVNO::remoteActive(const char* digits) {
  // The checking prompt plays before the number is validated, even for a number that is rejected
  // here.
  agi_->playback(kChecking);
  if (digits == nullptr) return false;
  std::string sim;
  // Only digits among the first 20 characters are kept. A dash still uses one of the 20 positions,
  // so "1234-..." yields at most 19 digits and is rejected.
  for (int n = 0; n < 20 && digits[n] != '\0'; ++n) {
    if (digits[n] >= '0' && digits[n] <= '9') sim += digits[n];
  }
  if (sim.size() < 20) {
    agi_->verbose("Chip dorvik reconhecido %s com menos de 20 caracteres", sim.c_str());
    return false;
  }
  agi_->verbose("Ativacao remota do simCard %s", sim.c_str());
  std::string phone;
  std::string message;
  const char* document = document_.get() != nullptr ? document_.get() : "";
  const char* contract = contract_.get() != nullptr ? contract_.get() : "";
  DorvikLogger& events = DorvikLogger::getInstance();
  switch (activate(sim, phone, message)) {
    // A failed request is handled like a bad number: the caller is asked again.
    case Failed:
      return false;
    // Refused: the event, a ticket and a forward to human attendance settle the attempt.
    case Refused:
      agi_->verbose(
          "Falha ao ativar simCard %s para o contrato %s documento %s, aberto chamado e enviado para tratativa "
          "humana: (%s)",
          sim.c_str(), contract, document, message.c_str());
      events.logger(*agi_, "mvno", "activation-fail", document, contract, sim.c_str(),
                    firstCharacters(message, kServiceMessageLength).c_str());
      openTicket(sim.c_str());
      redirect(kHumanTarget);
      return true;
    // Activated: confirmation prompt and SMS, then the call flow ends without a forward.
    case Activated:
      events.logger(*agi_, "mvno", "activated", document, contract, sim.c_str());
      agi_->playback(kActivated);
      sendSms(sim.c_str(), phone.c_str());
      return true;
  }
  return true;
}
