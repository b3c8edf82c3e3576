// The menus of a connected contract without debt, of an open invoice and of
// a delinquent contract, and the release in confidence.
#include <string>

#include "agi/NumberTools.h"
#include "dorvik/DorvikIvr.h"
#include "dorvik/DorvikLogger.h"
#include "dorvik/ServiceJson.h"

namespace {

const char* shown(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// eCelular is read before sendEmailAndSms runs, so the closing prompt follows the client as it was
// before delivery: nonzero plays Dorvik-u4-19, zero plays Dorvik-u4-20.
void DorvikIvr::deliver(OrvaneAgiImpl& agi, Json::Value& client, const Json::Value& contract, const char* phone,
                        const char* document) {
  const int mobile = ServiceJson::intOf(client, "eCelular");
  sendEmailAndSms(agi, client, contract, phone, document);
  background(agi, mobile != 0 ? "Dorvik-u4-19" : "Dorvik-u4-20");
}

// The menu ends by forwarding to ura_padrao whether or not the invoice was sent. A missing or
// empty faturasAVencer forwards there before anything is played.
void DorvikIvr::contractNoDebt(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                               const char* document) {
  try {
    const Json::Value& upcoming = ServiceJson::member(contract, "faturasAVencer");
    if (!upcoming.isArray() || upcoming.empty()) {
      throw OrvaneAgiException("ura_padrao", URA_PADRAO, "CPF ou CNPJ %s sem debito e sem fatura a vencer",
                               shown(document));
    }
    background(agi, "Dorvik-u4-36");
    // Due day, due month and the amount, spoken as two separate integers, are read from the
    // contract and said between prompts.
    agi.sayNumber(ServiceJson::intOf(contract, "diaVencimento"));
    background(agi, "Dorvik-u4-37");
    agi.sayNumber(ServiceJson::intOf(contract, "mesFaturaVencimento"));
    background(agi, "Dorvik-u4-14");
    agi.sayNumber(ServiceJson::intOf(contract, "valorFaturaInteiro"));
    background(agi, "Dorvik-u4-15");
    background(agi, "Dorvik-u4-16");
    agi.sayNumber(ServiceJson::intOf(contract, "valorFaturaFracao"));
    background(agi, "Dorvik-u4-17");

    const std::string entry = readInput(agi, "atendimento_referente_ao_boleto", 1, 5,
                                        getProfileAudio("Dorvik-u4-33").c_str(), 1);
    agi.verbose("Perguntar se deseja receber o boleto por e-mail ou sms digitado: '%s'", entry.c_str());
    if (entry != "1") {
      throw OrvaneAgiException("ura_padrao", URA_PADRAO,
                               "CPF ou CNPJ %s sem debito nao apertou 1 para receber o boleto", shown(document));
    }
    deliver(agi, client, contract, phone, document);
    throw OrvaneAgiException("ura_padrao", URA_PADRAO, "CPF ou CNPJ %s sem debito apertou e foi enviando o boleto",
                             shown(document));
  } catch (const OrvaneAgiException& e) {
    forward(agi, e);
  }
}

// Up to three readings of up to 14 digits: 1 delivers the invoice and then forwards to
// ura_atendimento, 2 goes to sac_geral, and 3 goes to ura_atendimento. Any other entry, such as
// "12", asks again, and three misses go to ura_atendimento.
void DorvikIvr::contractNotPaid(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                                const char* document) {
  try {
    background(agi, "Dorvik-u4-13");
    agi.sayNumber(ServiceJson::intOf(contract, "diaVencimento"));
    background(agi, "Dorvik-u4-14");
    agi.sayNumber(ServiceJson::intOf(contract, "valorFaturaInteiro"));
    background(agi, "Dorvik-u4-15");
    background(agi, "Dorvik-u4-16");
    agi.sayNumber(ServiceJson::intOf(contract, "valorFaturaFracao"));
    background(agi, "Dorvik-u4-17");

    const std::string prompt = getProfileAudio("Dorvik-u4-18");
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string entry = readInput(agi, "atendimento_referente_ao_debito", 14, 7, prompt.c_str(), 3);
      agi.verbose("Perguntar se o atendimento e referente ao debito, tentativa %d,  digitado: '%s'", attempt,
                  entry.c_str());
      if (entry == "3") throw OrvaneAgiException("ura_atendimento", URA_ATENDIMENTO, "Selecionou 3");
      if (entry == "2") {
        throw OrvaneAgiException("sac_geral", SAC_GERAL, "Selecionou 2, atendimento referente a esse debito");
      }
      if (entry == "1") {
        deliver(agi, client, contract, phone, document);
        throw OrvaneAgiException("ura_atendimento", URA_ATENDIMENTO, "Selected 1, invoice sent");
      }
    }
    throw OrvaneAgiException("ura_atendimento", URA_ATENDIMENTO,
                             "Nao foi selecionada uma opcao valida para atendimento referente ao debito");
  } catch (const OrvaneAgiException& e) {
    forward(agi, e);
  }
}

// Up to three readings. 1, 2 or 3 is taken on any attempt; on the third attempt any non-empty
// entry is taken, and one not read as 1 to 3 goes to the default case. Options 1 and 2 return
// without forwarding, so play returns with no redirect; 3 and the default case forward.
void DorvikIvr::contractLocked(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                               const char* document) {
  try {
    background(agi, "Dorvik-u4-21");
    agi.sayNumber(ServiceJson::intOf(contract, "diaVencimento"));
    background(agi, "Dorvik-u4-22");
    agi.sayNumber(ServiceJson::intOf(contract, "mesFaturaVencimento"));

    const std::string prompt = getProfileAudio("Dorvik-u4-23");
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string entry = readInput(agi, "opcao_atendimento_inadimplente", 14, 5, prompt.c_str(), 3);
      agi.verbose("Apresentado opcoes de atendimento para inadimplente, tentativa %d,  digitado: '%s'", attempt,
                  entry.c_str());
      const bool accepted = entry == "1" || entry == "2" || entry == "3" || (attempt == 2 && !entry.empty());
      if (!accepted) continue;
      switch (NumberTools::toInt(entry.c_str())) {
        case 1: {
          sendEmailAndSms(agi, client, contract, phone, document);
          // The delivery has replaced the client with the service's reply.
          const int mobile = ServiceJson::intOf(client, "eCelular");
          background(agi, mobile != 0 ? "Dorvik-u4-19" : "Dorvik-u4-20");
          return;
        }
        case 2:
          releaseInConfidence(agi, client, contract, phone, document);
          return;
        case 3:
          throw OrvaneAgiException("fila_cobranca", FILA_COBRANCA, "Direcionado para a fila de cobranca");
        default:
          throw OrvaneAgiException("ura_atendimento", URA_ATENDIMENTO,
                                   "Nao foi selecionada uma opcao valida na ura de inadimplentes");
      }
    }
    throw OrvaneAgiException("ura_atendimento", URA_ATENDIMENTO,
                             "Nao foi selecionada uma opcao valida na ura de inadimplentes");
  } catch (const OrvaneAgiException& e) {
    forward(agi, e);
  }
}

// Each request reports request-unlock, then one of deny-unlock, reject-unlock-term or
// accepted-unlock; a failed release reports none of these three.
void DorvikIvr::releaseInConfidence(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract,
                                    const char* phone, const char* document) {
  DorvikLogger& events = DorvikLogger::getInstance();
  try {
    events.logger(agi, "main", "request-unlock", document);
    // A zero podeLiberacaoConfianca denies the release and sends the call to billing.
    if (ServiceJson::intOf(contract, "podeLiberacaoConfianca") == 0) {
      events.logger(agi, "main", "deny-unlock", document);
      background(agi, "Dorvik-u4-24");
      throw OrvaneAgiException("fila_cobranca", FILA_COBRANCA,
                               "Servico de liberacao em confianca nao disponivel para o numero: %s, cpf ou cnpj: %s",
                               shown(phone), shown(document));
    }
    const std::string prompt = getProfileAudio("Dorvik-u4-25");
    bool accepted = false;
    for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
      const std::string entry = readInput(agi, "deseja_liberar_em_confianca", 14, 5, prompt.c_str(), 3);
      // The terms are accepted by "1" on any attempt, or on the third attempt by a non-empty entry
      // that NumberTools::toInt reads as 1; acceptance stops the loop.
      accepted = entry == "1" || (attempt == 2 && !entry.empty() && NumberTools::toInt(entry.c_str()) == 1);
    }
    if (!accepted) {
      events.logger(agi, "main", "reject-unlock-term", document);
      throw OrvaneAgiException("ura_bloqueado", URA_BLOQUEADO, "Nao aceitou os termos de liberacao de confianca");
    }
    if (!release(agi, client, contract, phone, document)) {
      background(agi, "Dorvik-u4-falha-desbloqueio");
      // A failed release keeps its own key, falha_desbloqueio, but carries the billing code.
      throw OrvaneAgiException("falha_desbloqueio", FILA_COBRANCA, "Falha na liberacao de confianca");
    }
    events.logger(agi, "main", "accepted-unlock", document);
    background(agi, "Dorvik-u4-26");
    // After the release, 1 goes to ura_padrao for other options; any other entry plays
    // Dorvik-u4-28 and returns with no redirect.
    const std::string entry = readInput(agi, "outras_opcoes_de_atendimento", 14, 5, "beep", 3);
    if (entry == "1") throw OrvaneAgiException("ura_padrao", URA_PADRAO, "Outras opcoes de atendimento");
    background(agi, "Dorvik-u4-28");
  } catch (const OrvaneAgiException& e) {
    forward(agi, e);
  }
}
