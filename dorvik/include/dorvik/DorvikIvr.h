#ifndef ORVANE_DORVIK_DORVIKIVR_H
#define ORVANE_DORVIK_DORVIKIVR_H

#include <json/value.h>

#include <memory>
#include <string>

#include "agi/OrvaneAgiException.h"
#include "agi/OrvaneAgiImpl.h"
#include "agi/OwnedText.h"
#include "module/CallMarks.h"
#include "module/IModuleIvr.h"
#include "module/Profile.h"

class OrvaneAgiDataSourceResult;

// The voice menu of the Dorvik provider family: identifies the caller by
// the calling number or a typed CPF/CNPJ, chooses a contract and forwards
// the call, or opens a menu for the contract's situation. Every branch that
// sends the caller somewhere throws an OrvaneAgiException carrying the
// destination key as extra text and the destination constant as code; the
// operation owning the branch catches it and forwards (forward()).
class DorvikIvr : public IModuleIvr {
 public:
  // Destinations of the call, each paired with its destination key.
  static const int URA_PADRAO = 1200;        // "ura_padrao"
  static const int URA_BLOQUEADO = 1212;     // "ura_bloqueado"
  static const int URA_ATENDIMENTO = 1240;   // "ura_atendimento"
  static const int FILA_COMERCIAL = 1701;    // "fila_comercial"
  static const int FILA_RECALL = 1703;       // "fila_rechamada"
  static const int FILA_COBRANCA = 1705;     // "fila_cobranca", "falha_desbloqueio"
  static const int SAC_GERAL = 1711;         // "sac_geral"
  static const int NAO_IDENTIFICADO = 1800;  // "sem_identificacao"
  static const int CLIENT_NOT_FOUND = 1801;  // "sem_identificacao"

  DorvikIvr();
  ~DorvikIvr() override;

  // Runner operations.
  void play(OrvaneAgiImpl& agi) override;
  // Ignores both arguments: the module chooses its destinations itself.
  void setDestination(OrvaneAgiImpl& agi, const char* destination) override;
  // Reads "orvane", "token", "key", "language", "defaultContext", "debug"
  // (strings only), hands "plugin" to onLoadPlugin and loads the profile.
  void loadConfiguration(OrvaneAgiImpl& agi, const char* path) override;
  // A "mark::NAME:VALUE" argument becomes a mark.
  void onReadArgument(const char* argument) override;
  // Receives a copy of the configuration's "plugin" object; does nothing.
  virtual void onLoadPlugin(OrvaneAgiImpl& agi, Json::Value plugin);

  const char* getToken() const;
  void setToken(const char* token);
  const char* getKey() const;
  void setKey(const char* key);
  const char* getBaseUri() const;
  void setBaseUri(const char* baseUri);
  const char* getEndpointSearchClientByPhone() const;
  void setEndpointSearchClientByPhone(const char* endpoint);
  const char* getEndpointSearchClientByDocument() const;
  void setEndpointSearchClientByDocument(const char* endpoint);
  const char* getEndpointSendEmailAndSms() const;
  void setEndpointSendEmailAndSms(const char* endpoint);
  const char* getEndpointUnblock() const;
  void setEndpointUnblock(const char* endpoint);

  const char* getMark(const char* name) const;
  void setMark(const char* name, const char* value);
  const CallMarks& getMarks() const;
  Profile& getProfile();

  // Full path of a named prompt under the current marks.
  std::string getProfileAudio(const char* name) const;
  // Dialplan target of a destination key under the current marks; the key
  // itself when unmapped, "" for NULL.
  std::string getProfileDestination(const char* key) const;
  // Reports the "forward" event and jumps to the key's target, priority
  // "1", in the default context.
  void redirect(OrvaneAgiImpl& agi, const char* key);
  // The forward handler: debug-file entry, verbose line, then redirect to
  // the exception's extra text, or its code when the extra text is empty.
  void forward(OrvaneAgiImpl& agi, const OrvaneAgiException& exception);

  // Service requests. Each swallows its own failures (verbose line) and
  // returns its failure value.
  bool oAuth2(OrvaneAgiImpl& agi);
  bool getClientByPhone(OrvaneAgiImpl& agi, std::string& document, const char* phone);
  bool getClientByDocument(OrvaneAgiImpl& agi, const char* document, const char* phone, Json::Value& client);
  bool registerRecallHistoryLog(OrvaneAgiImpl& agi, const char* document, const char* phone,
                                const char* uniqueId);
  bool isRecall(OrvaneAgiImpl& agi, const char* document);
  bool saveIntegrationLog(OrvaneAgiImpl& agi, const char* document, const char* phone, const char* uniqueId);
  bool release(OrvaneAgiImpl& agi, const Json::Value& client, const Json::Value& contract, const char* phone,
               const char* document);
  void sendEmailAndSms(OrvaneAgiImpl& agi, Json::Value& client, const Json::Value& contract, const char* phone,
                       const char* document);

  // Call flow.
  void welcome(OrvaneAgiImpl& agi);
  void audioWelcome(std::string& prompt) const;
  // The greeting's prompt path for a time of day in seconds since midnight.
  void audioWelcomeAt(std::string& prompt, int now) const;
  bool identifyClient(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, std::string& document,
                      const char* phone);
  bool identifyClientByPhone(OrvaneAgiImpl& agi, Json::Value& client, std::string& document, const char* phone);
  // The leading run of decimal digits of the text ("" for NULL).
  static void extractOnlyNumber(const char* text, std::string& out);

  // Contract menus.
  void contractNoDebt(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                      const char* document);
  void contractNotPaid(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                       const char* document);
  void contractLocked(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                      const char* document);
  void releaseInConfidence(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                           const char* document);

 private:
  // One request of the module: URL, credential and "Addon-Varnick" headers,
  // optional body. NULL when the transfer failed.
  std::unique_ptr<OrvaneAgiDataSourceResult> send(int method, const char* path, const Json::Value* body);
  void background(OrvaneAgiImpl& agi, const char* prompt);
  // The entry typed, or the empty text when the read gave none.
  std::string readInput(OrvaneAgiImpl& agi, const char* name, int maximum, int timeout, const char* prompt,
                        int mode);
  void askIsClient(OrvaneAgiImpl& agi);
  void askDocument(OrvaneAgiImpl& agi, Json::Value& client, std::string& document, const char* phone);
  void chooseContract(OrvaneAgiImpl& agi, const Json::Value& client, Json::Value& contract,
                      const std::string& document);
  void contractMenu(OrvaneAgiImpl& agi, const Json::Value& client, Json::Value& contract,
                    const std::string& document);
  void dispatch(OrvaneAgiImpl& agi, Json::Value& client, Json::Value& contract, const char* phone,
                const char* document);
  void deliver(OrvaneAgiImpl& agi, Json::Value& client, const Json::Value& contract, const char* phone,
               const char* document);

  CallMarks marks_;
  Profile profile_;
  OwnedText token_;
  OwnedText key_;
  OwnedText baseUri_;
  OwnedText endpointSearchClientByPhone_;
  OwnedText endpointSearchClientByDocument_;
  OwnedText endpointSendEmailAndSms_;
  OwnedText endpointUnblock_;
  bool isAuthenticated = false;
};

#endif
