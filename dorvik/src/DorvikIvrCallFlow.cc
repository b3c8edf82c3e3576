// The call from answer to forward: greeting, identification, contract
// choice, recall and the dispatch on the contract's situation.
#include <string>

#include "agi/NumberTools.h"
#include "dorvik/DorvikIvr.h"
#include "dorvik/DorvikLogger.h"
#include "module/JsonTools.h"

namespace {

// Prints a NULL text, such as an absent caller ID, as empty text.
const char* shown(const char* text) { return text != nullptr ? text : ""; }

// The situation flags of a contract, in the order they are tested.
enum SituationAction { NoDebtMenu, NotPaidMenu, LockedMenu, Forward };

// One row of the dispatch table. key, code and message build the exception thrown by a Forward
// row; on menu rows they are NULL or 0.
struct Situation {
  const char* flag;
  SituationAction action;
  const char* verbose;  // written before a menu, or NULL
  const char* key;
  int code;
  const char* message;
  const char* prompt;  // played before the forward, or NULL
};

// Rows are tested top to bottom and the first flag above zero wins, so order sets priority: a
// contract with both conectadoInadimplente and contaVencida set gets the locked menu. Only
// aguardandoSemPendencia plays a prompt before forwarding.
const Situation kSituations[] = {
    {"conectadoAtivoSemPendencia", NoDebtMenu, nullptr, nullptr, 0, nullptr, nullptr},
    {"conectadoAtivoComPendencia", NotPaidMenu, "Conectado ativo e com pedencias", nullptr, 0, nullptr, nullptr},
    {"conectadoInadimplente", LockedMenu, "Conectado inadimplente", nullptr, 0, nullptr, nullptr},
    {"inadimplenteComPendencia", LockedMenu, "Inadimplente", nullptr, 0, nullptr, nullptr},
    {"pausadoSemPendencia", Forward, nullptr, "sac_geral", DorvikIvr::SAC_GERAL, "Pausado sem pendencia", nullptr},
    {"pausadoComPendencia", Forward, nullptr, "sac_geral", DorvikIvr::SAC_GERAL, "Pausado com pendencia", nullptr},
    {"canceladoComDebito", Forward, nullptr, "fila_cobranca", DorvikIvr::FILA_COBRANCA, "Cancelado com debito",
     nullptr},
    {"canceladoSemDebito", Forward, nullptr, "fila_comercial", DorvikIvr::FILA_COMERCIAL, "Cancelado sem debito",
     nullptr},
    {"aguardandoComPendencia", Forward, nullptr, "fila_cobranca", DorvikIvr::FILA_COBRANCA,
     "Aguardando e com pendencia", nullptr},
    {"aguardandoSemPendencia", Forward, nullptr, "sac_geral", DorvikIvr::SAC_GERAL, "Aguardando e sem pendencia",
     "Dorvik-u4-27"},
    {"semStatusComPendencia", Forward, nullptr, "fila_cobranca", DorvikIvr::FILA_COBRANCA,
     "Sem status e com pendencia", nullptr},
    {"semStatusSemPendencia", Forward, nullptr, "ura_padrao", DorvikIvr::URA_PADRAO, "Sem status e sem pendencia",
     nullptr},
    {"contaVencida", Forward, nullptr, "sac_geral", DorvikIvr::SAC_GERAL, "Expired account",
     nullptr},
};

}  // namespace

// Runs the call to its end; every OrvaneAgiException thrown here or in dispatch and not caught
// deeper ends in forward. Marks load first, so every later profile lookup sees them. The endpoint
// check comes before answer, so a module missing one of these three endpoints forwards to
// ura_padrao unanswered and before this call configures the logger.
void DorvikIvr::play(OrvaneAgiImpl& agi) {
  marks_.loadMark(agi, *this);
  DorvikLogger& events = DorvikLogger::getInstance();
  try {
    if (endpointSearchClientByDocument_.isNull() || endpointSendEmailAndSms_.isNull() ||
        endpointUnblock_.isNull()) {
      throw OrvaneAgiException("ura_padrao", URA_PADRAO, "Um ou mais endpoints são nulos");
    }
    agi.answer();
    // The oAuth2 result is only stored here; it matters only when the caller must type a document
    // in identifyClient.
    isAuthenticated = oAuth2(agi);

    const char* phone = agi.getAsteriskVariable("agi_callerid");
    const char* channel = agi.getAsteriskVariable("agi_channel");
    const char* uniqueId = agi.getAsteriskVariable("agi_uniqueid");
    // The module's key goes in as the access token and the caller ID as callerId; unique ID and
    // channel fill the last two places in configure's order.
    events.configure("ivr.dorvik", baseUri_.get(), key_.get(), phone, uniqueId, channel);
    events.logger(agi, "main", "authenticated");
    agi.verbose("Telefone identificado: %s", shown(phone));

    welcome(agi);

    Json::Value client;
    Json::Value contract;
    std::string document;
    // identifyClient returns false only after it has forwarded the call itself, so here the call
    // only reports not-found and ends; throwing would forward a second time.
    if (!identifyClient(agi, client, contract, document, phone)) {
      events.logger(agi, "main", "not-found");
      agi.verbose("Cliente nao localizado");
      return;
    }
    events.logger(agi, "main", "found", document.c_str());
    registerRecallHistoryLog(agi, document.c_str(), phone, uniqueId);
    // The recall check runs after this call's history entry is registered; a recall goes to
    // fila_rechamada.
    if (isRecall(agi, document.c_str())) throw OrvaneAgiException("fila_rechamada", FILA_RECALL, "Fila de rechamada");

    events.logger(agi, "main", "selected", document.c_str(), JsonTools::textOf(contract, "numeroContrato").c_str());

    // An integer faturaExpirada sends the call to billing after a prompt; in this case
    // chooseContract has already preferred contratoExpirado when it is an object.
    if (JsonTools::member(client, "faturaExpirada").isInt()) {
      background(agi, "Dorvik-u4-34");
      events.logger(agi, "main", "empty-barcode", document.c_str());
      throw OrvaneAgiException("fila_cobranca", FILA_COBRANCA, "Fatura sem linha digitavel");
    }
    dispatch(agi, client, contract, phone, document.c_str());
  } catch (const OrvaneAgiException& e) {
    forward(agi, e);
  }
}

// Runs the first matching situation. Menu rows return after their menu, which forwards its own
// exceptions; Forward rows throw to play's catch; a contract with no flag above zero goes to
// ura_padrao.
void DorvikIvr::dispatch(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                         const char* document) {
  // The JSON library's ordering: types rank before values (null, integer,
  // unsigned, real, string, boolean, array, object), so only a null or an
  // integer flag can fail the test.
  const Json::Value zero(0);
  // E.g. a contract with conectadoAtivoSemPendencia absent, conectadoAtivoComPendencia 0 and
  // conectadoInadimplente 2 skips the first two rows and gets the locked menu after "Conectado
  // inadimplente" is written.
  for (const Situation& situation : kSituations) {
    // An absent flag reads as null, which is never above 0 either.
    if (!(JsonTools::member(contract, situation.flag) > zero)) continue;
    if (situation.verbose != nullptr) agi.verbose("%s", situation.verbose);
    switch (situation.action) {
      case NoDebtMenu:
        contractNoDebt(agi, client, contract, phone, document);
        return;
      case NotPaidMenu:
        contractNotPaid(agi, client, contract, phone, document);
        return;
      case LockedMenu:
        contractLocked(agi, client, contract, phone, document);
        return;
      case Forward:
        if (situation.prompt != nullptr) background(agi, situation.prompt);
        // The message is passed as a %s argument, so its text is never read as a format.
        throw OrvaneAgiException(situation.key, situation.code, "%s", situation.message);
    }
  }
  throw OrvaneAgiException("ura_padrao", URA_PADRAO, "Situacao nao disponivel");
}

void DorvikIvr::welcome(OrvaneAgiImpl& agi) {
  std::string prompt;
  audioWelcome(prompt);
  agi.background(prompt.c_str());
}

void DorvikIvr::audioWelcome(std::string& prompt) const { audioWelcomeAt(prompt, time2Int("now")); }

// Bounds are inclusive: 05:00:00 to 11:59:59 plays Dorvik-u4-01, 12:00:00 to 17:59:59 plays
// Dorvik-u4-02, and any other value, such as 04:59:59 or 18:00:00, plays Dorvik-u4-03.
void DorvikIvr::audioWelcomeAt(std::string& prompt, int now) const {
  if (now >= time2Int("05:00:00") && now <= time2Int("11:59:59")) {
    prompt = getProfileAudio("Dorvik-u4-01");
  } else if (now >= time2Int("12:00:00") && now <= time2Int("17:59:59")) {
    prompt = getProfileAudio("Dorvik-u4-02");
  } else {
    prompt = getProfileAudio("Dorvik-u4-03");
  }
}

// Keeps only the leading run of digits and stops at the first other character: "123A" gives "123",
// "Rua 5" gives "", and NULL gives "".
void DorvikIvr::extractOnlyNumber(const char* text, std::string& out) {
  out.clear();
  if (text == nullptr) return;
  for (const char* c = text; *c >= '0' && *c <= '9'; ++c) out += *c;
}

// A NULL caller ID or an unset phone endpoint returns false without prompting; both are thrown and
// caught here, so they are only logged and never forwarded. Otherwise the phone is looked up to a
// document, then the document to a client, and the client needs an integer localizado above zero.
// document is written only then, while client may already hold a failed reply.
bool DorvikIvr::identifyClientByPhone(OrvaneAgiImpl& agi, Json::Value& client, std::string& document,
                                      const char* phone) {
  try {
    if (phone == nullptr) throw OrvaneAgiException(400, "telefone nao identificado");
    if (endpointSearchClientByPhone_.isNull()) throw OrvaneAgiException(403, "pesquisa por telefone nao suportada");
  } catch (const OrvaneAgiException& e) {
    if (agi.getDebugLogger() != nullptr) IModuleIvr::logger(agi, agi.getDebugLogger(), "%s", e.what());
    agi.verbose("%s", e.what());
    return false;
  }
  std::string found;
  if (!getClientByPhone(agi, found, phone)) return false;
  if (!getClientByDocument(agi, found.c_str(), phone, client)) return false;
  const Json::Value& located = JsonTools::member(client, "localizado");
  if (!located.isInt() || located.asInt() <= 0) return false;
  document = found;
  return true;
}

// Finds the document and the contract, or forwards: every OrvaneAgiException from the questions
// and menus below is forwarded here and false is returned. A failed oAuth2 counts only once the
// caller has said they are a client.
bool DorvikIvr::identifyClient(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract,
                               std::string& document, const char* phone) {
  try {
    document.clear();
    agi.answer();
    std::string found;
    if (identifyClientByPhone(agi, client, found, phone)) {
      agi.verbose("Cliente %s identificado pelo telefone: %s", found.c_str(), shown(phone));
    } else {
      askIsClient(agi);
      if (!isAuthenticated) {
        throw OrvaneAgiException("ura_padrao", URA_PADRAO, "Informou que e cliente, mas o oauth2 falhou");
      }
      askDocument(agi, client, found, phone);
    }

    saveIntegrationLog(agi, found.c_str(), phone, agi.getAsteriskVariable("agi_uniqueid"));
    // Length alone picks the mark: 11 characters mark type pf, 12 or more mark pj, and fewer leave
    // type as it was.
    if (found.size() == 11) {
      setMark("type", "pf");
    } else if (found.size() > 11) {
      setMark("type", "pj");
    }
    agi.setVariable("VEXORN_API_ID", found.c_str());
    agi.verbose("cliente localizado pelo cpf_ou_cnpj: '%s'", found.c_str());

    chooseContract(agi, client, contract, found);
    document = found;
    return true;
  } catch (const OrvaneAgiException& e) {
    forward(agi, e);
    return false;
  }
}

// Up to three one-digit prompts: 1 goes to the commercial queue, 2 returns so the document is
// asked for, and any other entry or none asks again. Three misses go to sem_identificacao.
void DorvikIvr::askIsClient(OrvaneAgiImpl& agi) {
  const std::string prompt = getProfileAudio("Dorvik-u4-04");
  for (int question = 0; question < 3; ++question) {
    const std::string entry = readInput(agi, "is_client", 1, 5, prompt.c_str(), 3);
    if (entry == "1") throw OrvaneAgiException("fila_comercial", FILA_COMERCIAL, "Fila comercial");
    if (entry == "2") return;
  }
  throw OrvaneAgiException("sem_identificacao", NAO_IDENTIFICADO,
                           "Nao informou se e cliente, limite de tentativas atingido");
}

// Three attempts in all, shared by new entries and repeats. An empty entry uses one up. A failed
// search replays the same entry on the next attempt without a prompt. A search whose client has no
// positive localizado prompts again. E.g. an empty entry followed by one whose search fails leaves
// the third attempt to repeat that search, with no further prompt.
void DorvikIvr::askDocument(OrvaneAgiImpl& agi, Json::Value& client, std::string& document, const char* phone) {
  std::string pending;
  bool hasPending = false;
  std::string last;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string entry;
    if (hasPending) {
      entry = pending;
      hasPending = false;
    } else {
      const std::string prompt = getProfileAudio(attempt == 0 ? "Dorvik-u4-05" : "Dorvik-u4-07");
      entry = readInput(agi, "cpf_ou_cnpj", 14, 7, prompt.c_str(), 3);
    }
    agi.verbose("solicitando documento, tentativa %d,  digitado: '%s'", attempt, entry.c_str());
    if (entry.empty()) continue;
    last = entry;
    agi.verbose("cpf_ou_cnpj digitado: '%s'", entry.c_str());
    if (!getClientByDocument(agi, entry.c_str(), phone, client)) {
      // A search that failed is repeated for the same entry.
      pending = entry;
      hasPending = true;
      continue;
    }
    const Json::Value& located = JsonTools::member(client, "localizado");
    if (located.isInt() && located.asInt() > 0) {
      document = entry;
      return;
    }
  }
  // last is the latest non-empty entry, or empty when every attempt was blank; a NULL phone leaves
  // that member out of the event.
  DorvikLogger::getInstance().logger(agi, "main", "retry-limits-reached", last.c_str(), phone);
  background(agi, "Dorvik-u4-08");
  throw OrvaneAgiException("sem_identificacao", CLIENT_NOT_FOUND,
                           "CPF ou CNPJ informado, mas nao foi localizado client");
}

// Order of choice: contratos must be an array or the call goes to sem_identificacao, even when
// another contract would then be taken. An integer faturaExpirada with an object contratoExpirado
// takes that contract. A non-empty contratoPadrao with an integer inadimplente takes it. An empty
// array goes to the commercial queue, a single contract is taken directly, and more open the menu.
void DorvikIvr::chooseContract(OrvaneAgiImpl& agi, const Json::Value& client, Json::Value& contract,
                               const std::string& document) {
  const Json::Value& contracts = JsonTools::member(client, "contratos");
  if (!contracts.isArray()) {
    throw OrvaneAgiException("sem_identificacao", NAO_IDENTIFICADO, "Cliente sem nenhum contrato");
  }
  const Json::Value& expired = JsonTools::member(client, "contratoExpirado");
  if (JsonTools::member(client, "faturaExpirada").isInt() && expired.isObject()) {
    contract = expired;
    return;
  }
  const Json::Value& standard = JsonTools::member(client, "contratoPadrao");
  if (!standard.empty() && JsonTools::member(standard, "inadimplente").isInt()) {
    contract = standard;
    return;
  }
  if (contracts.empty()) {
    throw OrvaneAgiException("fila_comercial", FILA_COMERCIAL, "CPF ou CNPJ %s sem nenhum contrato",
                             document.c_str());
  }
  if (contracts.size() == 1) {
    contract = contracts[0];
    agi.verbose("Endereco para atendimento %s", JsonTools::stringOf(contract, "enderecoNumero").c_str());
    return;
  }
  contractMenu(agi, client, contract, document);
}

// Up to three passes, each announcing every contract's address digits and option number, then
// reading one digit after a beep; an option from 1 to count takes contracts[option - 1].
void DorvikIvr::contractMenu(OrvaneAgiImpl& agi, const Json::Value& client, Json::Value& contract,
                             const std::string& document) {
  const Json::Value& contracts = JsonTools::member(client, "contratos");
  const int count = static_cast<int>(contracts.size());
  bool chosen = false;
  for (int pass = 0; pass < 3 && !chosen; ++pass) {
    background(agi, "Dorvik-u4-09");
    for (int k = 1; k <= count; ++k) {
      const std::string address = JsonTools::stringOf(contracts[k - 1], "enderecoNumero");
      // Only the address's digits are spoken: Asterisk refuses other text.
      std::string digits;
      extractOnlyNumber(address.c_str(), digits);
      if (!digits.empty()) {
        agi.sayNumber(digits.c_str());
      } else {
        background(agi, "Dorvik-u4-29");
      }
      background(agi, "Dorvik-u4-10");
      agi.sayNumber(k);
      agi.verbose("Opcao %d para o endereco %s", k, address.c_str());
      if (k < count) {
        agi.verbose("tem mais contratos");
        background(agi, "Dorvik-u4-11");
      }
    }
    agi.verbose("Aguardar opcao do contrato");
    const std::string entry = readInput(agi, "endereco_de_atendimento", 1, 5, "beep", 3);
    const int option = NumberTools::toInt(entry.c_str());
    if (option >= 1 && option <= count) {
      contract = contracts[option - 1];
      chosen = true;
    } else {
      agi.verbose("Nao selecionou uma opcao valida: '%d'", option);
    }
  }
  // After three passes without a valid option, the standard contract is taken and announced; when
  // it is not an object, the call goes to the commercial queue.
  if (!chosen) {
    const Json::Value& standard = JsonTools::member(client, "contratoPadrao");
    if (!standard.isObject()) {
      throw OrvaneAgiException("fila_comercial", FILA_COMERCIAL, "CPF ou CNPJ %s sem contrato padrao",
                               document.c_str());
    }
    contract = standard;
    agi.verbose("Informar contrato padrao, devido a nao ter selecionado opcao valida");
    background(agi, "Dorvik-u4-12");
    // Only the address's digits are spoken: Asterisk refuses other text.
    std::string digits;
    extractOnlyNumber(JsonTools::stringOf(contract, "enderecoNumero").c_str(), digits);
    if (!digits.empty()) agi.sayNumber(digits.c_str());
  }
  agi.verbose("Endereco para atendimento %s", JsonTools::stringOf(contract, "enderecoNumero").c_str());
}
