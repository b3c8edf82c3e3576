/*
 * Test doubles for the ISP module: a Configuration whose every getter returns a public field that
 * a test may overwrite, and a helper that pulls the logged texts out of AGI command lines. The
 * endpoint fields default to the paths the add-ons build for plugin driver ixc and id 7, while
 * baseUri starts empty.
 */
#ifndef ORVANE_TESTS_ISP_ISPTESTSUPPORT_H
#define ORVANE_TESTS_ISP_ISPTESTSUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "isp/Configuration.h"

// A Configuration view with plain fields that a test sets as it needs.
class TestConfiguration final : public Configuration {
 public:
  std::string saveIdentification = "/service/v1/identification";
  std::string findByDocument = "/service/v1/isp/ixc/7/document/";
  std::string findByPhone = "/service/v1/isp/ixc/7/phone/";
  std::string sendProtocol = "/service/v1/isp/ixc/7/protocol";
  std::string unlock = "/service/v1/isp/ixc/7/unlock";
  std::string invoiceSend = "/service/v1/isp/ixc/7/send";
  std::string externalProtocol = "/service/v1/isp/ixc/7/ticket";
  std::string baseUri;
  std::string token = "s3cr3t-token";
  std::string callerId = "5511987654321";
  std::string protocol = "1700000000.42";
  std::string channel = "PJSIP/trunk-00000001";
  std::string moduleName = "plugin";
  std::string pluginId = "7";
  std::string pluginDriver = "ixc";
  // Starts empty, so getMark gives null for every name until a test adds one.
  std::map<std::string, std::string> marks;

  const std::string& getEndpointSaveIdentification() const override { return saveIdentification; }
  const std::string& getEndpointFindClientByDocument() const override { return findByDocument; }
  const std::string& getEndpointFindClientByPhone() const override { return findByPhone; }
  const std::string& getEndpointSendProtocol() const override { return sendProtocol; }
  const std::string& getEndpointFindClientUnlock() const override { return unlock; }
  const std::string& getEndpointFindInvoiceSend() const override { return invoiceSend; }
  const std::string& getEndpointExternalProtocol() const override { return externalProtocol; }
  const std::string& getBaseUri() const override { return baseUri; }
  const std::string& getAccessToken() const override { return token; }
  // The returned pointer points into the map's stored string, so it stays valid only while that
  // entry is neither changed nor erased.
  const char* getMark(std::string name) override {
    auto found = marks.find(name);
    return found != marks.end() ? found->second.c_str() : nullptr;
  }
  const std::string& getCallerId() const override { return callerId; }
  const std::string& getProtocol() const override { return protocol; }
  const std::string& getChannel() const override { return channel; }
  const std::string& getModuleName() const override { return moduleName; }
  const std::string& getPluginId() const override { return pluginId; }
  const std::string& getPluginDriver() const override { return pluginDriver; }
};

// The texts of the VERBOSE and "EXEC NoOp" lines among AGI command lines.
inline std::vector<std::string> logTexts(const std::vector<std::string>& lines) {
  std::vector<std::string> texts;
  // Each line is checked against both prefixes, and the kept text lies between the prefix and the
  // last three characters; for example, VERBOSE "abc" 1 yields abc, dropping the closing quote,
  // the space and the level digit.
  for (const std::string& line : lines) {
    for (const std::string prefix : {"VERBOSE \"", "EXEC NoOp \""}) {
      // The size check keeps the substring length from underflowing, so a line shorter than its
      // prefix plus three characters gives no text.
      if (line.compare(0, prefix.size(), prefix) == 0 && line.size() >= prefix.size() + 3) {
        texts.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 3));
      }
    }
  }
  return texts;
}

#endif
