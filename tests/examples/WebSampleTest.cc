// The credential sample of docs/web.md (web/credential.sample.json), only
// the Manager Interface's port and an access key set, with the meta example
// of the reference sent to click2call through the web server: the answer
// and the call Asterisk is asked to place are the ones the reference shows.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "AmiStandIn.h"
#include "CredentialFile.h"
#include "ExampleFiles.h"
#include "WebServer.h"

namespace {

Json::Value sampleCredential() {
  Json::Value value;
  Json::Reader().parse(exampleText(ORVANE_CREDENTIAL_SAMPLE), value);
  return value;
}

}  // namespace

TEST(WebSampleTest, MetaExampleThroughTheSampleCredential) {
  Json::Value credential = sampleCredential();
  ASSERT_TRUE(credential.isObject());
  AmiStandIn ami(credential["username"].asString(), credential["secret"].asString());
  credential["port"] = ami.port();
  credential["keys"].append("K");
  CredentialFile file;
  file.write(Json::writeString(Json::StreamWriterBuilder(), credential));

  const WebAnswer answer = WebServer::get(
      "/cgi-bin/click2call?key=K&source=2001&destination=5511987654321"
      "&meta=%7B%22order%22%3A%2277%22%2C%22lang%22%3A%22pt%22%7D");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body,
            R"({"code":200,"destination":"5511987654321","message":"Successfully",)"
            R"("meta":"{\"lang\":\"pt\",\"order\":\"77\"}","source":"2001","variable":"var1=pt|var2=77"})");

  ASSERT_TRUE(ami.waitForSessions(1));
  const std::string session = ami.sessions().at(0);
  // The sample's channel type, and the meta after source and destination
  // in the order of its key names.
  EXPECT_NE(session.find("Action: Originate\r\nChannel: PJSIP/2001\r\nCallerId: Callback <2001>\r\nExten: 50\r\n"
                         "Context: from-vexorn-orvane-click2call\r\nPriority: 1\r\n"
                         "Variable: var1=2001\r\nVariable: var2=5511987654321\r\n"
                         "Variable: var3=pt\r\nVariable: var4=77\r\n"),
            std::string::npos)
      << session;
}
