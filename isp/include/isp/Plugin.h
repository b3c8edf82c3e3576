#ifndef ORVANE_ISP_PLUGIN_H
#define ORVANE_ISP_PLUGIN_H

#include <json/value.h>

#include <ctime>
#include <memory>
#include <string>

#include "agi/OrvaneAgiImpl.h"
#include "agi/OwnedText.h"
#include "isp/Configuration.h"
#include "isp/HttpClient.h"
#include "isp/ISPClient.h"
#include "isp/IvrDestination.h"
#include "isp/PluginFeatures.h"
#include "module/CallMarks.h"
#include "module/IModuleIvr.h"
#include "module/Profile.h"

// The self-service voice menu of an internet provider's customers. The
// runner drives it; it answers the HttpClient as its Configuration view.
// The service endpoints come from an add-on (a class derived from this one)
// that builds them from the configuration's "plugin" object in
// onLoadPlugin.
class Plugin : public IModuleIvr, public Configuration {
 public:
  Plugin();
  ~Plugin() override;

  // The whole call: start and identification, contract choice and checks,
  // then the menus of the contract's state; every forward goes through
  // redirect. A failure ends the call without a forward.
  void play(OrvaneAgiImpl& agi) override;
  void setDestination(OrvaneAgiImpl& agi, const char* destination) override;
  void loadConfiguration(OrvaneAgiImpl& agi, const char* path) override;
  void onReadArgument(const char* argument) override;
  void rename(const char* name) override;

  const std::string& getEndpointSaveIdentification() const override;
  const std::string& getEndpointSendProtocol() const override;
  const std::string& getEndpointFindClientByDocument() const override;
  const std::string& getEndpointFindClientByPhone() const override;
  const std::string& getEndpointFindClientUnlock() const override;
  const std::string& getEndpointFindInvoiceSend() const override;
  const std::string& getEndpointExternalProtocol() const override;
  const std::string& getBaseUri() const override;
  const std::string& getAccessToken() const override;
  const std::string& getCallerId() const override;
  const std::string& getProtocol() const override;
  const std::string& getChannel() const override;
  const std::string& getModuleName() const override;
  const std::string& getPluginId() const override;
  const std::string& getPluginDriver() const override;
  const char* getMark(std::string name) override;

  // Fills the endpoints from the configuration's "plugin" object; this
  // class's own version sets none.
  virtual void onLoadPlugin(OrvaneAgiImpl& agi, Json::Value plugin);

  void setEndpointFindClientByDocument(const std::string& endpoint);
  void setEndpointFindClientByPhone(const std::string& endpoint);
  void setEndpointFindClientUnlock(const std::string& endpoint);
  void setEndpointFindInvoiceSend(const std::string& endpoint);
  void setEndpointSendProtocol(const std::string& endpoint);
  void setEndpointSaveIdentification(const std::string& endpoint);
  void setEndpointExternalProtocol(const std::string& endpoint);

  // "state" = "ready", then the AGI environment entries "var1" to "var9".
  void loadMark(OrvaneAgiImpl& agi);
  void setMark(const std::string& name, const std::string& value);
  // Caller id, unique id and channel from the AGI environment.
  void loadEnv(OrvaneAgiImpl& agi);

  // Null until a configuration was loaded.
  HttpClient* getHttp() const;
  const PluginFeatures* getFeatures() const;
  const std::string& getEscapeCode() const;
  const ISPClient* getClient() const;

  // The file of a named prompt: the profile's audio directory for the
  // current marks (or the default one) followed by the name.
  std::string getProfileAudio(const std::string& name) const;
  // The dialplan target of a destination key: "" for "", the key itself
  // when the profile maps nothing.
  std::string getProfileDestination(const std::string& key) const;
  // Logs the reason, reports the forward and jumps to the key's target in
  // the default context (the AGI object's fallback context when none is
  // configured) at priority "1".
  void redirect(OrvaneAgiImpl& agi, const std::string& key, const std::string& reason);
  static std::string getDestinationValue(IvrDestination destination);

  // The leading run of decimal digits.
  static std::string extractOnlyNumber(const std::string& text);
  // A field of the local time: 'H' hour, 'd' day, 'i' minute, 'm' month
  // (1-12), 's' second (a leap second reads 0), 'y' year; -1 otherwise.
  static int getDatePart(char part, time_t time);

 private:
  void run(OrvaneAgiImpl& agi);
  void fail(OrvaneAgiImpl& agi, const char* message);
  // Identification; false when the call was forwarded.
  bool identify(OrvaneAgiImpl& agi, bool ready, std::string& document);
  bool askIsClient(OrvaneAgiImpl& agi, std::string& document);
  void adoptClient(OrvaneAgiImpl& agi, const std::string& document);
  // Contract choice and checks; false when the call was forwarded.
  bool chooseContract(OrvaneAgiImpl& agi, const std::string& document);
  void protocolStep(OrvaneAgiImpl& agi);
  void maintenanceNotice(OrvaneAgiImpl& agi, const ISPSignature& contract);
  bool checkContract(OrvaneAgiImpl& agi, const std::string& document);
  // The menus of the contract's state.
  void stateMenus(OrvaneAgiImpl& agi, const std::string& document);
  void invoiceQuestion(OrvaneAgiImpl& agi, const std::string& document);
  void debtMenu(OrvaneAgiImpl& agi, const std::string& document);
  void blockedMenu(OrvaneAgiImpl& agi, const std::string& document);
  void trustUnlock(OrvaneAgiImpl& agi, const std::string& document);
  void announceInvoice(OrvaneAgiImpl& agi, const ISPInvoice& invoice, const char* opening);
  void sendInvoice(OrvaneAgiImpl& agi, const std::string& document);

  void forward(OrvaneAgiImpl& agi, IvrDestination destination, const std::string& reason);
  void prompt(OrvaneAgiImpl& agi, const char* name);
  OwnedText read(OrvaneAgiImpl& agi, const char* name, int maximum, int seconds, const std::string& prompt,
                 int mode);
  // A call event to "main", only while eventManager is on.
  void callEvent(OrvaneAgiImpl& agi, const char* type, const char* data1 = nullptr,
                 const char* data2 = nullptr);
  bool eventsOn() const;

  std::string endpointFindClientByDocument_;
  std::string endpointFindClientByPhone_;
  std::string endpointFindClientUnlock_;
  std::string endpointFindInvoiceSend_;
  std::string endpointSendProtocol_;
  std::string endpointSaveIdentification_;
  std::string endpointExternalProtocol_;
  std::string baseUri_;
  std::string accessToken_;
  bool ignoreEmptyBarCode_ = false;
  std::string escapeCode_;
  Profile profile_;
  std::unique_ptr<HttpClient> http_;
  CallMarks marks_;
  std::string callerId_;
  std::string protocol_;
  std::string channel_;
  std::string moduleName_;
  std::string pluginId_;
  std::string pluginDriver_;
  std::string destination_;
  std::unique_ptr<ISPClient> client_;
  std::unique_ptr<PluginFeatures> features_;
};

#endif
