#include <sybdb.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "agi/StringTools.h"
#include "dbsync/Connection.h"
#include "dbsync/DataSet.h"
#include "dbsync/Database.h"
#include "dbsync/DbSyncControllerMSSQLHandlers.h"
#include "dbsync/OrvaneDbSyncException.h"
#include "dbsync/TcpKeepAlive.h"

namespace {

// A server that does not answer ends the login after 5 seconds. Its
// statements have no time limit: long copies are the tool's job.
const int kLoginSeconds = 5;

// The most the server sends of one text, ntext or image value.
const DBINT kTextSize = 1024 * 1024;
const char kTextSizeOption[] = "1048576";

// Ends the library when the statement is done, whatever way.
struct LibraryEnd {
  ~LibraryEnd() { dbexit(); }
};
struct LoginFreer {
  void operator()(LOGINREC* login) const { dbloginfree(login); }
};
struct ProcessCloser {
  void operator()(DBPROCESS* process) const { dbclose(process); }
};

const char* printable(const char* text) { return text != nullptr ? text : ""; }

// Room for a column's value as UTF-8 text with its terminating NUL:
// character data may take up to four bytes per byte the server reports,
// binary data two hex digits per byte, and numbers, money and dates a text
// longer than their stored size. Columns without a bound (text, ntext,
// image and the max types) take the text size the statement sets.
size_t bufferSize(int type, DBINT length) {
  const size_t bytes = static_cast<size_t>(length > 0 && length < kTextSize ? length : kTextSize);
  switch (type) {
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBNVARCHAR:
    case SYBTEXT:
    case SYBNTEXT:
      return bytes * 4 + 1;
    case SYBBINARY:
    case SYBVARBINARY:
    case SYBIMAGE:
      return bytes * 2 + 3;
    default:
      return std::max<size_t>(bytes * 2, 64) + 1;
  }
}

struct BoundColumn {
  std::string name;
  std::vector<char> text;
  DBINT nullIndicator = 0;
};

}  // namespace

bool Connection::executeQueryMSSQL(const Database& database, const std::string& sql,
                                   DataSet& dataSet, bool& unreachable) {
  if (dbinit() == FAIL) return false;
  LibraryEnd libraryEnd;
  dberrhandle(DbSyncControllerMSSQLHandlerError);
  dbmsghandle(DbSyncControllerMSSQLMessageHandler);
  dbsetlogintime(kLoginSeconds);
  try {
    std::unique_ptr<LOGINREC, LoginFreer> login(dblogin());
    if (login == nullptr) throw OrvaneDbSyncException(500, "Failure on init login struct");
    DBSETLUSER(login.get(), printable(database.getUsername()));
    DBSETLPWD(login.get(), printable(database.getPassword()));
    DBSETLCHARSET(login.get(), "UTF-8");
    // The protocol version the library's automatic choice starts with. Left
    // to that choice, a login that timed out is tried again with the old
    // 5.0 protocol, whose clean-up after a time-out waits without end.
    DBSETLVERSION(login.get(), DBVERSION_74);

    char server[4096];
    std::snprintf(server, sizeof(server), "%s:%d", printable(database.getHost()), database.getPort());
    std::unique_ptr<DBPROCESS, ProcessCloser> process(dbopen(login.get(), server));
    if (process == nullptr) {
      throw OrvaneDbSyncException(OrvaneDbSyncException::kConnectionFailure,
                                  "Failure on connect into MS SQL");
    }
    TcpKeepAlive::enable(dbiordesc(process.get()));
    if (dbuse(process.get(), printable(database.getDatabase())) == FAIL) {
      throw OrvaneDbSyncException(OrvaneDbSyncException::kConnectionFailure,
                                  "Failure on connect into database %s", printable(database.getDatabase()));
    }
    dbsetopt(process.get(), DBTEXTSIZE, kTextSizeOption, 0);

    // The server's messages on a failing statement reach the handlers;
    // the library then answers that no results exist, so the failure is
    // taken from the execution itself.
    if (dbcmd(process.get(), sql.c_str()) == FAIL || dbsqlexec(process.get()) == FAIL ||
        dbresults(process.get()) == FAIL) {
      throw OrvaneDbSyncException(404, "Failure on get result");
    }
    const int columns = dbnumcols(process.get());

    // The buffers stay at fixed addresses while rows are read: the list is
    // sized once.
    std::vector<BoundColumn> bound(static_cast<size_t>(std::max(columns, 0)));
    std::vector<BoundColumn*> order;
    for (int column = 1; column <= columns; ++column) {
      BoundColumn& entry = bound[static_cast<size_t>(column - 1)];
      entry.name = printable(dbcolname(process.get(), column));
      entry.text.assign(bufferSize(dbcoltype(process.get(), column), dbcollen(process.get(), column)), '\0');
      if (dbbind(process.get(), column, NTBSTRINGBIND, static_cast<DBINT>(entry.text.size()),
                 reinterpret_cast<BYTE*>(entry.text.data())) == FAIL ||
          dbnullbind(process.get(), column, &entry.nullIndicator) == FAIL) {
        continue;
      }
      order.push_back(&entry);
      dataSet.getHeader().append(entry.name);
    }

    // A read that fails (the connection lost in the middle of the rows)
    // fails the statement, so no part of its rows counts as the whole.
    STATUS status;
    long rowNumber = 0;
    while ((status = dbnextrow(process.get())) != NO_MORE_ROWS) {
      if (status == FAIL) throw OrvaneDbSyncException(404, "Failure on get result");
      if (status != REG_ROW) continue;
      std::unique_ptr<DataSetRow> row(new DataSetRow());
      for (BoundColumn* column : order) {
        if (column->nullIndicator == -1) {
          row->appendNull();
          continue;
        }
        const std::string value(column->text.data());
        if (StringTools::utf8IsValid(value)) {
          row->append(value);
        } else {
          std::fprintf(stderr, "Value of column %s in row %ld is not valid UTF-8: stored as empty text\r\n",
                       column->name.c_str(), rowNumber + 1);
          row->append(std::string());
        }
      }
      dataSet.appendRow(std::move(row));
      ++rowNumber;
    }
  } catch (const OrvaneDbSyncException& failure) {
    std::fprintf(stderr, "Exception when execute query in MSSQL: %s", failure.what());
    unreachable = failure.getCode() == OrvaneDbSyncException::kConnectionFailure;
    return false;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Exception when execute query in MSSQL: %s", failure.what());
    return false;
  }
  return true;
}
