#ifndef ORVANE_ISP_CONFIGURATION_H
#define ORVANE_ISP_CONFIGURATION_H

#include <string>

// The read-only view of the current call that HttpClient reads for every
// request: service endpoints (empty when not configured), base URL,
// credential, call data and marks. The ISP module implements it.
class Configuration {
 public:
  virtual const std::string& getEndpointSaveIdentification() const = 0;
  // The document is appended to this path.
  virtual const std::string& getEndpointFindClientByDocument() const = 0;
  // The caller's number is appended to this path.
  virtual const std::string& getEndpointFindClientByPhone() const = 0;
  virtual const std::string& getEndpointSendProtocol() const = 0;
  virtual const std::string& getEndpointFindClientUnlock() const = 0;
  virtual const std::string& getEndpointFindInvoiceSend() const = 0;
  virtual const std::string& getEndpointExternalProtocol() const = 0;
  virtual const std::string& getBaseUri() const = 0;
  virtual const std::string& getAccessToken() const = 0;
  // The value of a mark of the call, or NULL when it has none.
  virtual const char* getMark(std::string name) = 0;
  virtual const std::string& getCallerId() const = 0;
  // The call's unique id.
  virtual const std::string& getProtocol() const = 0;
  virtual const std::string& getChannel() const = 0;
  virtual const std::string& getModuleName() const = 0;
  virtual const std::string& getPluginId() const = 0;
  virtual const std::string& getPluginDriver() const = 0;

 protected:
  ~Configuration() = default;
};

#endif
