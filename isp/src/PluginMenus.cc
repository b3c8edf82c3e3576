// The menus chosen by the contract's state: the invoice question, the debt
// and blocked-contract menus, the invoice sending and the trust unlock.
#include <climits>
#include <cmath>
#include <string>

#include "isp/Plugin.h"

namespace {

const char* const kBeep = "beep";
const int kAttempts = 3;

// An amount in whole cents, rounded first, so 10.57 is 10 and 57 and 9.999
// is 10 and 0. A price that is not finite, negative, or too large for its
// cents to fit an int reads as 0.
int centsOf(double price) {
  if (!std::isfinite(price) || price < 0) return 0;
  const double cents = std::round(price * 100);
  // Cents beyond INT_MAX read as 0 instead of overflowing the cast.
  return cents <= INT_MAX ? static_cast<int>(cents) : 0;
}

}  // namespace

// Dispatches on the chosen contract's state. Only a connected contract with or without debt, and a
// blocked contract with debt, open a menu. Every other case forwards directly. A state value
// outside the listed ones goes to DestinationUnknownState.
void Plugin::stateMenus(OrvaneAgiImpl& agi, const std::string& document) {
  const ISPSignature& contract = *client_->getStandard();
  // Debt is decided once from the overdue invoices and shared by every branch.
  const bool debt = contract.hasOverdueInvoices();
  switch (contract.getState()) {
    case ConnectionUnknown:
      if (debt) {
        forward(agi, DestinationUnknownWithDebt, "situação desconhecida com débito");
      } else {
        forward(agi, DestinationUnknownWithoutDebt, "situação desconhecida sem débito");
      }
      break;
    case ConnectionWithout:
      if (debt) {
        forward(agi, DestinationWithoutConnectionWithDebt, "sem conexão com débito");
      } else {
        prompt(agi, "Dorvik-u4-27");
        forward(agi, DestinationWithoutConnectionWithoutDebt, "sem conexão sem débito");
      }
      break;
    case ConnectionConnected:
      if (debt) {
        debtMenu(agi, document);
      } else {
        invoiceQuestion(agi, document);
      }
      break;
    case ConnectionPaused:
      forward(agi, DestinationPaused, debt ? "pausado com pendencias" : "pausado sem pendencias");
      break;
    case ConnectionBlocked:
      if (debt) {
        blockedMenu(agi, document);
      } else {
        forward(agi, DestinationBlockedWithoutInvoices, "contrato bloqueado sem informações de faturas");
      }
      break;
    case ConnectionCanceled:
      if (debt) {
        forward(agi, DestinationCanceledWithDebt, "cancelado com débito");
      } else {
        forward(agi, DestinationCanceledWithoutDebt, "cancelado sem débito");
      }
      break;
    default:
      forward(agi, DestinationUnknownState, "situação desconhecida");
      break;
  }
}

// Speaks the opening, the due day, "-37", the due month, "-14", the whole amount, "-15", "-16",
// the cents and "-17". A price of 10.57 speaks 10, then 57. A date that localtime_r cannot convert
// is spoken as -1.
void Plugin::announceInvoice(OrvaneAgiImpl& agi, const ISPInvoice& invoice, const char* opening) {
  prompt(agi, opening);
  agi.sayNumber(getDatePart('d', invoice.getDueDate()));
  prompt(agi, "Dorvik-u4-37");
  agi.sayNumber(getDatePart('m', invoice.getDueDate()));
  prompt(agi, "Dorvik-u4-14");
  const int cents = centsOf(invoice.getPrice());
  agi.sayNumber(cents / 100);
  prompt(agi, "Dorvik-u4-15");
  prompt(agi, "Dorvik-u4-16");
  agi.sayNumber(cents % 100);
  prompt(agi, "Dorvik-u4-17");
}

void Plugin::sendInvoice(OrvaneAgiImpl& agi, const std::string& document) {
  // The HTTP send depends on the sendInvoice switch, but the event and the confirmation prompt
  // play either way. The prompt depends on whether the caller id looks mobile.
  if (features_->sendInvoice) http_->sendInvoice(agi, client_.get(), client_->getStandard(), callerId_);
  callEvent(agi, "send-notification", document.c_str());
  prompt(agi, ISPClient::isMobile(callerId_) ? "Dorvik-u4-19" : "Dorvik-u4-20");
}

void Plugin::invoiceQuestion(OrvaneAgiImpl& agi, const std::string& document) {
  const ISPSignature& contract = *client_->getStandard();
  // Without any invoice, the caller is forwarded before anything is announced.
  if (contract.getInvoices().empty()) {
    forward(agi, DestinationNoInvoicePending, "document " + document + " without any invoice pending");
    return;
  }
  announceInvoice(agi, *contract.getInvoices()[0], "Dorvik-u4-36");
  // Asked only once. "1" sends the invoice, and any other answer, including none, forwards as not
  // about the invoice.
  const std::string answer =
      read(agi, "atendimento_referente_ao_boleto", 1, 5, getProfileAudio("Dorvik-u4-33"), 1).str();
  agi.verbose("asked if you want to receive the invoice, typed: '%s'", answer.c_str());
  if (answer == "1") {
    sendInvoice(agi, document);
    forward(agi, DestinationInvoiceSent, "document " + document + " sent new invoices");
  } else {
    forward(agi, DestinationNotAboutInvoice,
            "document " + document + " without any invoice pending, no is about invoice");
  }
}

void Plugin::debtMenu(OrvaneAgiImpl& agi, const std::string& document) {
  // Indexes the first overdue invoice. stateMenus calls this only when hasOverdueInvoices is true.
  announceInvoice(agi, *client_->getStandard()->getOverdueInvoices()[0], "Dorvik-u4-13");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Up to 14 digits are read, but only the exact answers "1", "2" and "3" are accepted. For
    // example, "12" or no input uses up an attempt.
    const std::string answer =
        read(agi, "atendimento_referente_ao_debito", 14, 7, getProfileAudio("Dorvik-u4-18"), 3).str();
    agi.verbose("perguntou se o atendimento é referente ao débito, tentativa %d,  digitado: '%s'", attempt,
                answer.c_str());
    if (answer == "3") {
      // The empty reasons mean redirect logs nothing for these forwards.
      forward(agi, DestinationDebtOptionThree, "");
      return;
    }
    if (answer == "2") {
      forward(agi, DestinationDebtOptionTwo, "");
      return;
    }
    if (answer == "1") {
      sendInvoice(agi, document);
      forward(agi, DestinationDebtInvoice, "");
      return;
    }
  }
  agi.verbose("não foi selecionada uma opção valida para atendimento referente ao débito");
  forward(agi, DestinationDebtNoOption, "");
}

void Plugin::blockedMenu(OrvaneAgiImpl& agi, const std::string& document) {
  // Like debtMenu, this relies on stateMenus calling it only for a contract with overdue invoices.
  const ISPInvoice& invoice = *client_->getStandard()->getOverdueInvoices()[0];
  prompt(agi, "Dorvik-u4-21");
  agi.sayNumber(getDatePart('d', invoice.getDueDate()));
  prompt(agi, "Dorvik-u4-22");
  agi.sayNumber(getDatePart('m', invoice.getDueDate()));
  std::string answer;
  bool chosen = false;
  // The loop stops at the first valid answer, so answer holds the choice afterwards.
  for (int attempt = 0; attempt < kAttempts && !chosen; ++attempt) {
    answer = read(agi, "opcao_atendimento_inadimplente", 14, 5, getProfileAudio("Dorvik-u4-23"), 3).str();
    agi.verbose("apresentado opcoes de atendimento para inadimplente, tentativa %d,  digitado: '%s'", attempt,
                answer.c_str());
    chosen = answer == "1" || answer == "2" || answer == "3";
  }
  if (!chosen) {
    forward(agi, DestinationBlockedNoOption, "nenhuma opção valida selecionada");
  } else if (answer == "1") {
    sendInvoice(agi, document);
    forward(agi, DestinationBlockedInvoiceSent, "document " + document + " sent new invoices");
  } else if (answer == "3") {
    forward(agi, DestinationBillingQueue, "direcionado para a fila de cobrança");
  } else {
    trustUnlock(agi, document);
  }
}

void Plugin::trustUnlock(OrvaneAgiImpl& agi, const std::string& document) {
  ISPSignature* contract = client_->getStandard();
  callEvent(agi, "request-unlock", document.c_str());
  // A contract that does not allow unlocking is refused before any question is asked.
  if (!contract->itCanUnlock()) {
    callEvent(agi, "deny-unlock", document.c_str());
    prompt(agi, "Dorvik-u4-24");
    forward(agi, DestinationUnlockNotAvailable,
            "servico de liberacao em confianca nao disponivel para o documento: " + document);
    return;
  }
  std::string answer;
  // The question repeats only while the answer is empty. The first non-empty answer decides, so
  // "2" rejects the terms at once.
  for (int attempt = 0; attempt < kAttempts && answer.empty(); ++attempt) {
    answer = read(agi, "deseja_liberar_em_confianca", 14, 5, getProfileAudio("Dorvik-u4-25"), 3).str();
  }
  if (answer != "1") {
    callEvent(agi, "reject-unlock-term", document.c_str());
    forward(agi, DestinationUnlockTermsRejected, "nao aceitou os termos de liberação em confiança");
    return;
  }
  // With the signatureUnlock switch off, the HTTP call is skipped and the result counts as a
  // failed unlock.
  const bool unlocked = features_->signatureUnlock && http_->unlock(agi, client_.get(), contract, callerId_);
  if (!unlocked) {
    prompt(agi, "Dorvik-u4-falha-desbloqueio");
    forward(agi, DestinationUnlockFailed, "falha na liberacao de confianca");
    return;
  }
  callEvent(agi, "accepted-unlock", document.c_str());
  prompt(agi, "Dorvik-u4-26");
  // After a successful unlock, "1" forwards to continue the call. Any other answer plays "-28" and
  // ends without a forward.
  if (read(agi, "outras_opcoes_de_atendimento", 14, 5, kBeep, 3).str() == "1") {
    forward(agi, DestinationUnlockContinue, "continuar com o atendimento");
    return;
  }
  prompt(agi, "Dorvik-u4-28");
}
