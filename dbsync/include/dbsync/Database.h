#ifndef ORVANE_DBSYNC_DATABASE_H
#define ORVANE_DBSYNC_DATABASE_H

#include "agi/OwnedText.h"

// One configured database. Texts are copied by their setters; NULL clears
// (a getter then gives NULL).
class Database final {
 public:
  int getDriver() const { return driver_; }
  void setDriver(int driver) { driver_ = driver; }
  // For PostgreSQL a numeric address.
  const char* getHost() const { return host_.get(); }
  void setHost(const char* host) { host_.set(host); }
  // 0 when the configuration gives none.
  int getPort() const { return port_; }
  void setPort(int port) { port_ = port; }
  const char* getUsername() const { return username_.get(); }
  void setUsername(const char* username) { username_.set(username); }
  const char* getPassword() const { return password_.get(); }
  void setPassword(const char* password) { password_.set(password); }
  const char* getDatabase() const { return database_.get(); }
  void setDatabase(const char* database) { database_.set(database); }
  // The name by which queries refer to the database.
  const char* getAlias() const { return alias_.get(); }
  void setAlias(const char* alias) { alias_.set(alias); }

 private:
  int driver_ = 0;
  OwnedText host_;
  int port_ = 0;
  OwnedText username_;
  OwnedText password_;
  OwnedText database_;
  OwnedText alias_;
};

#endif
