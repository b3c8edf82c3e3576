#ifndef ORVANE_WEB_MANAGER_H
#define ORVANE_WEB_MANAGER_H

#include <json/value.h>

#include <set>
#include <string>

#include "agi/OwnedText.h"

// Settings of the web programs, read from the credential file: the Asterisk
// Manager Interface to log in to, the recordings directory, the context and
// prefix of outside destinations, the call-information database and the
// access keys of CGI callers. Texts are NULL until set; getters hand out
// texts the Manager keeps owning.
class Manager final {
 public:
  static const char* const CREDENTIAL_FILE;
  static const char* const DEFAULT_TECHNOLOGY;
  static const size_t MAX_TECHNOLOGY = 16;

  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Reads and parses the credential file, then fromJson. Throws
  // OrvaneAgiException 500 when the file cannot be read or is not JSON.
  void load(const char* path);
  // Every member of the root is optional; an absent one leaves the built-in
  // default. Throws OrvaneAgiException 500 for a root that is neither an
  // object nor null, a value that cannot be read as text, or a technology
  // that is not 1 to MAX_TECHNOLOGY letters and digits.
  void fromJson(Json::Value root);
  void loadDatabase(const Json::Value& database);
  // A CGI caller's key: false for NULL and while no key is configured.
  bool isAuthorized(const char* key) const;

  const char* getAmiUsername() const { return amiUsername_.get(); }
  void setAmiUsername(const char* text) { amiUsername_.set(text); }
  const char* getAmiSecret() const { return amiSecret_.get(); }
  void setAmiSecret(const char* text) { amiSecret_.set(text); }
  const char* getAmiHostname() const { return amiHostname_.get(); }
  void setAmiHostname(const char* text) { amiHostname_.set(text); }
  int getAmiPort() const { return amiPort_; }
  void setAmiPort(int port) { amiPort_ = port; }
  const char* getDirRecord() const { return dirRecord_.get(); }
  void setDirRecord(const char* text) { dirRecord_.set(text); }
  const char* getContext() const { return context_.get(); }
  void setContext(const char* text) { context_.set(text); }
  const char* getPrefix() const { return prefix_.get(); }
  void setPrefix(const char* text) { prefix_.set(text); }
  // Channel technology of the phones that dial and play ("SIP", "PJSIP").
  const char* getTechnology() const { return technology_.get(); }
  void setTechnology(const char* text) { technology_.set(text); }
  const char* getDbDriver() const { return dbDriver_.get(); }
  void setDbDriver(const char* text) { dbDriver_.set(text); }
  const char* getDbUsername() const { return dbUsername_.get(); }
  void setDbUsername(const char* text) { dbUsername_.set(text); }
  const char* getDbName() const { return dbName_.get(); }
  void setDbName(const char* text) { dbName_.set(text); }
  const char* getDbSecret() const { return dbSecret_.get(); }
  void setDbSecret(const char* text) { dbSecret_.set(text); }
  const char* getDbHostname() const { return dbHostname_.get(); }
  void setDbHostname(const char* text) { dbHostname_.set(text); }
  int getDbPort() const { return dbPort_; }
  void setDbPort(int port) { dbPort_ = port; }
  const char* getSpCallInfo() const { return spCallInfo_.get(); }
  void setSpCallInfo(const char* text) { spCallInfo_.set(text); }
  const char* getSpRecordFile() const { return spRecordFile_.get(); }
  void setSpRecordFile(const char* text) { spRecordFile_.set(text); }

 private:
  OwnedText amiUsername_;
  OwnedText amiSecret_;
  OwnedText amiHostname_;
  int amiPort_ = 5038;
  OwnedText dirRecord_;
  OwnedText context_;
  OwnedText prefix_;
  OwnedText technology_;
  std::set<std::string> keys_;
  OwnedText dbDriver_;
  OwnedText dbUsername_;
  OwnedText dbName_;
  OwnedText dbSecret_;
  OwnedText dbHostname_;
  int dbPort_ = 3306;
  OwnedText spCallInfo_;
  OwnedText spRecordFile_;
};

#endif
