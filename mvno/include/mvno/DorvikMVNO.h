#ifndef ORVANE_MVNO_DORVIKMVNO_H
#define ORVANE_MVNO_DORVIKMVNO_H

#include <json/value.h>

#include <memory>
#include <string>

#include "agi/OrvaneAgiImpl.h"
#include "agi/OwnedText.h"
#include "module/IModuleIvr.h"
#include "mvno/ContractSearchResult.h"

class OrvaneAgiDataSourceResult;

// The mobile-line voice menu: learns the caller's CPF or CNPJ from the
// service, searches the caller's contracts and activates the SIM card of a
// contract that has none. It never answers the channel; every branch ends
// with a forward to a fixed extension or by returning.
class DorvikMVNO final : public IModuleIvr {
 public:
  DorvikMVNO();
  ~DorvikMVNO() override;

  // The call flow: configures the call-event logger, fetches the caller's
  // document and runs the menu.
  void play(OrvaneAgiImpl& agi) override;
  // Ignores both arguments.
  void setDestination(OrvaneAgiImpl& agi, const char* destination) override;
  // Keeps the AGI object, then reads "orvane", "token", "key", "language",
  // "defaultContext" and "debug" (strings only).
  void loadConfiguration(OrvaneAgiImpl& agi, const char* path) override;
  // The contract search and the main menu. `option` receives the name of
  // the chosen menu entry, or "0" when none was chosen.
  virtual void play(std::string& option);

  const char* getDocument() const;
  void setDocument(const char* document);
  const char* getContract() const;
  void setContract(const char* contract);
  const char* getToken() const;
  void setToken(const char* token);
  const char* getKey() const;
  void setKey(const char* key);
  const char* getBaseUri() const;
  void setBaseUri(const char* baseUri);

  // Asks the service for the document recorded for the caller id; false
  // (with its line on the verbose channel) when none was obtained.
  bool loadDocument(const char* callerId);
  // Searches the contracts of the document; `number` receives the contract
  // to activate on ContractFound and is empty otherwise.
  ContractSearchResult getRemoteContract(std::string& number);
  // Asks for the SIM card number until an attempt is settled or the caller
  // has gone, at most 20 times.
  void active(std::string& option);
  // One activation attempt: true when settled (activated, or refused and
  // forwarded), false when the number must be asked again.
  bool remoteActive(const char* digits);
  void openTicket(const char* simNumber);
  void sendSms(const char* simNumber, const char* phone);
  // Reports the "forward" event and jumps to the target, priority "1", in
  // the default context.
  void redirect(const char* target);

 private:
  enum Activation { Activated, Refused, Failed };

  // One request: credential and content type headers, the base URI
  // followed by the path, an optional body. NULL when the transfer failed.
  std::unique_ptr<OrvaneAgiDataSourceResult> send(int method, const std::string& path, const Json::Value* body);
  Activation activate(const std::string& digits, std::string& phone, std::string& message);
  std::string readInput(bool* present, const char* name, int maximum, int timeout, const char* prompt, int mode);

  OrvaneAgiImpl* agi_ = nullptr;  // the runner's; not owned
  OwnedText document_;
  OwnedText contract_;
  OwnedText token_;
  OwnedText key_;
  OwnedText baseUri_;
};

#endif
