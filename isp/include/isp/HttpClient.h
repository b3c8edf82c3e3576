#ifndef ORVANE_ISP_HTTPCLIENT_H
#define ORVANE_ISP_HTTPCLIENT_H

#include <json/value.h>

#include <memory>
#include <string>

#include "agi/OrvaneAgiImpl.h"
#include "isp/Configuration.h"
#include "isp/ISPClient.h"
#include "isp/ISPInvoice.h"
#include "isp/ISPSignature.h"

class OrvaneAgiRESTFul;

// The ISP module's client of the service API. Every operation reads the
// current endpoints, credential and call data through the Configuration
// view, performs one HTTP request and returns a plain result: a failure is
// written on the AGI verbose channel and the operation returns its failure
// value (false, null, an empty text); nothing is thrown to the caller, but
// for the AGI command of the first progress line of isRecall and
// addToRecall.
//
// A value appended to a lookup path is percent-encoded as one path segment.
class HttpClient final {
 public:
  // The view is borrowed; null makes every request fail.
  explicit HttpClient(Configuration* configuration);

  std::unique_ptr<ISPClient> getClientByPhone(OrvaneAgiImpl& agi, const std::string& phone,
                                              const std::string& protocol);
  std::unique_ptr<ISPClient> getClientByDocument(OrvaneAgiImpl& agi, const std::string& document,
                                                 const std::string& phone,
                                                 const std::string& protocol);
  bool informProtocol(OrvaneAgiImpl& agi, const ISPClient* client, const ISPSignature* signature,
                      const std::string& protocol);
  bool unlock(OrvaneAgiImpl& agi, const ISPClient* client, const ISPSignature* signature,
              const std::string& phone);
  bool sendInvoice(OrvaneAgiImpl& agi, const ISPClient* client, const ISPSignature* signature,
                   const std::string& phone);
  std::string getExternalProtocol(OrvaneAgiImpl& agi, const ISPClient* client,
                                  const ISPSignature* signature);
  bool saveIdentification(OrvaneAgiImpl& agi, const ISPClient* client);

  bool isReady(OrvaneAgiImpl& agi);
  bool isRecall(OrvaneAgiImpl& agi, const std::string& document);
  bool addToRecall(OrvaneAgiImpl& agi, const std::string& document, const std::string& phone,
                   const std::string& uniqueId);
  bool addEvent(OrvaneAgiImpl& agi, const std::string& event, const std::string& module,
                const std::string& data);
  // One call event; each data text is sent only when not NULL.
  void logger(OrvaneAgiImpl& agi, const std::string& destination, const std::string& eventType,
              const char* data1, const char* data2 = nullptr, const char* data3 = nullptr,
              const char* data4 = nullptr, const char* data5 = nullptr);

  // Records from a reply; null when the value is no object or reading
  // failed (the failure is written on the verbose channel).
  static std::unique_ptr<ISPInvoice> getInvoiceFromJson(OrvaneAgiImpl& agi, const Json::Value& value);
  static std::unique_ptr<ISPSignature> getSignatureFromJson(OrvaneAgiImpl& agi,
                                                            const Json::Value& value);
  static std::unique_ptr<ISPClient> getClientFromJson(OrvaneAgiImpl& agi, const Json::Value& value);

 private:
  Configuration& configuration() const;
  // "PreAuthorization", "x-ivr-plugin-id", "x-ivr-plugin-driver" and, when
  // the call has the mark "header-varnick", "Addon-Varnick".
  void setCommonHeaders(OrvaneAgiRESTFul& request) const;
  std::unique_ptr<ISPClient> findClient(OrvaneAgiImpl& agi, const std::string& endpoint,
                                        const std::string& value, const std::string& phone,
                                        const std::string& protocol, const std::string& transferFailure,
                                        const char* parseFailure);

  Configuration* configuration_;
};

#endif
