#ifndef ORVANE_DBSYNC_QUERY_H
#define ORVANE_DBSYNC_QUERY_H

#include "agi/OwnedText.h"

class Database;

// A statement and the database it runs on. The database belongs to the
// configuration.
class Query {
 public:
  const Database* getDatabase() const { return database_; }
  void setDatabase(const Database* database) { database_ = database; }
  const char* getSql() const { return sql_.get(); }
  void setSql(const char* sql) { sql_.set(sql); }

 protected:
  Query() = default;
  ~Query() = default;

 private:
  const Database* database_ = nullptr;
  OwnedText sql_;
};

#endif
