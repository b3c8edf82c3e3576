#include <syberror.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "PrintableText.h"
#include "StatementDeadline.h"
#include "SybDbLibrary.h"
#include "agi/DebuggerTools.h"
#include "agi/OrvaneAgiException.h"
#include "agi/StringTools.h"
#include "data/OrvaneAgiDataSource.h"
#include "data/OrvaneAgiDataSourceMSSQLHandlers.h"
#include "data/OrvaneAgiDataSourceResult.h"

namespace {

// A server that does not answer ends the login after 5 seconds (a
// statement ends by its deadline).
const int kLoginSeconds = 5;

// Room for the text form of a column: character data may grow when it is
// converted to the client's character set, binary data doubles as hex, and
// numbers, money and dates are longer as text than their stored size. Huge
// columns (text, image, the max types) are bounded well above the
// library's default text size.
size_t textBufferSize(DBINT maximumLength) {
  const size_t bound = 1024 * 1024;
  size_t length = maximumLength > 0 ? static_cast<size_t>(maximumLength) : 0;
  return std::min(length * 2 + 256, bound) + 1;
}

// Frees the login record, closes the connection and ends the library,
// whatever way the statement ends.
struct Session {
  explicit Session(const SybDbLibrary& library) : db(library) {}
  ~Session() {
    if (login != nullptr) db.loginfree(login);
    if (process != nullptr) db.close(process);
    db.exit();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const SybDbLibrary& db;
  LOGINREC* login = nullptr;
  DBPROCESS* process = nullptr;
};

// Reads the rest of a reply to its end: the rows left of the current
// result set, then every later result set and its rows, without keeping
// them. Whether all of it came: false when a row or a result could not be
// read (a broken connection, the deadline) or the library failed a
// statement's result (the handlers have written why). After a failed
// result the batch may go on, and it is read on while the connection
// lives; the deadline bounds the whole.
bool readRest(const SybDbLibrary& db, DBPROCESS* process, const StatementDeadline& deadline) {
  bool whole = true;
  const auto readRows = [&]() {
    STATUS row;
    while ((row = db.nextrow(process)) != NO_MORE_ROWS) {
      if (row == FAIL) return false;
    }
    return true;
  };
  if (!readRows()) return false;
  RETCODE next;
  while ((next = db.results(process)) != NO_MORE_RESULTS) {
    if (next == FAIL) {
      whole = false;
      if (db.dead(process) || deadline.passed()) return false;
      continue;
    }
    if (!readRows()) return false;
  }
  return whole;
}

// Marks, while it lives, whether the server sent an error (a severity above
// 10) on the connection: a statement of the batch it refused, wherever it
// stands. The message handler sets the mark through the connection's user
// data; the library itself reports no failure for a statement refused
// inside a procedure, nor for a first statement refused before a later
// one's rows.
struct RefusalMark {
  RefusalMark(const SybDbLibrary& library, DBPROCESS* connection) : db(library), process(connection) {
    db.setuserdata(process, reinterpret_cast<BYTE*>(&refused));
  }
  ~RefusalMark() { db.setuserdata(process, nullptr); }
  RefusalMark(const RefusalMark&) = delete;
  RefusalMark& operator=(const RefusalMark&) = delete;

  const SybDbLibrary& db;
  DBPROCESS* process;
  bool refused = false;
};

struct BoundColumn {
  std::string name;
  std::vector<char> text;
  DBINT nullIndicator = 0;
};

}  // namespace

OrvaneAgiDataSourceResult* OrvaneAgiDataSource::executeQueryMSSQL(const char* sql) {
  if (sql == nullptr) return nullptr;
  // A client library that cannot be loaded fails as its first call does.
  const SybDbLibrary* db = SybDbLibrary::get();
  if (db == nullptr || db->init() == FAIL) return nullptr;
  std::unique_ptr<OrvaneAgiDataSourceResult> result;
  try {
    Session session(*db);
    db->errhandle(OrvaneAgiDataSourceMSSQLHandlerError);
    db->msghandle(OrvaneAgiDataSourceMSSQLMessageHandler);
    db->setlogintime(kLoginSeconds);

    session.login = db->login();
    if (session.login == nullptr) throw OrvaneAgiException(500, "Failure on init login struct");
    db->setlname(session.login, username_.str().c_str(), DBSETUSER);
    db->setlname(session.login, password_.str().c_str(), DBSETPWD);
    // Texts arrive as UTF-8 like every other text of the suite; the
    // library's own default is ISO-8859-1, which garbles accented letters
    // and turns other characters into "?".
    db->setlname(session.login, "UTF-8", DBSETCHARSET);
    // The protocol version the library's automatic choice starts with. Left
    // to that choice, a login that timed out is tried again with the old
    // 5.0 protocol, whose clean-up after a time-out waits without end.
    db->setlversion(session.login, DBVERSION_74);

    char server[4096];
    std::snprintf(server, sizeof(server), "%s:%d", printableText(hostname_.get()), port_);
    session.process = db->tdsdbopen(session.login, server, 0);
    if (session.process == nullptr) throw OrvaneAgiException(500, "Failure on connect into MS SQL");

    // The choice of database, every statement of the batch and their rows
    // end by the deadline the program keeps itself, whatever the server
    // does (the library is given no limit of its own). Destroyed before the
    // session closes the connection.
    StatementDeadline deadline(db->iordesc(session.process), nullptr);
    const auto endedByDeadline = [&deadline, this]() {
      if (deadline.passed()) {
        throw OrvaneAgiException(404, "Failure on execute query: %s in %s", StatementDeadline::kReason,
                                 printableText(alias_.get()));
      }
    };
    if (db->use(session.process, database_.str().c_str()) == FAIL) {
      endedByDeadline();
      throw OrvaneAgiException(500, "Failure on connect into database %s",
                               printableText(database_.get()));
    }

    // A failing statement is reported by the handlers and then fails below.
    RefusalMark mark(*db, session.process);
    db->cmd(session.process, sql);
    db->sqlexec(session.process);
    int columns = db->numcols(session.process);

    result.reset(new OrvaneAgiDataSourceResult());
    if (db->results(session.process) == FAIL) {
      readRest(*db, session.process, deadline);
      endedByDeadline();
      throw OrvaneAgiException(404, "Failure on get result");
    }

    // Bound columns keep their buffers at fixed addresses until the row is
    // read: the vector is sized once.
    std::vector<BoundColumn> bound(static_cast<size_t>(std::max(columns, 0)));
    std::vector<bool> isBound(bound.size(), false);
    for (int column = 1; column <= columns; ++column) {
      BoundColumn& entry = bound[static_cast<size_t>(column - 1)];
      const char* name = db->colname(session.process, column);
      entry.name = name != nullptr ? name : "";
      entry.text.assign(textBufferSize(db->collen(session.process, column)), '\0');
      if (db->bind(session.process, column, NTBSTRINGBIND, static_cast<DBINT>(entry.text.size()),
                 reinterpret_cast<BYTE*>(entry.text.data())) == FAIL) {
        continue;
      }
      db->nullbind(session.process, column, &entry.nullIndicator);
      isBound[static_cast<size_t>(column - 1)] = true;
      result->setResultField(entry.name.c_str());
    }

    // The first row is the statement's; the rest of the reply, every later
    // statement of the text included, is waited for. A row cut short (the
    // connection broke, the deadline shut it) or a statement of the batch
    // that the server refused fails the statement.
    const STATUS row = db->nextrow(session.process);
    if (row != FAIL && row != NO_MORE_ROWS) {
      for (size_t column = 0; column < bound.size(); ++column) {
        if (!isBound[column]) continue;
        result->setResultFieldValue(bound[column].name.c_str(), bound[column].text.data());
      }
    }
    const bool whole = row != FAIL && readRest(*db, session.process, deadline);
    endedByDeadline();
    if (!whole || mark.refused) throw OrvaneAgiException(404, "Failure on get result");
    if (row == NO_MORE_ROWS) throw OrvaneAgiException(404, "Result is empty");
  } catch (const std::exception& exception) {
    DebuggerTools::notice("Exception when execute query in MSSQL: %s", exception.what());
    return nullptr;
  }
  return result.release();
}

int OrvaneAgiDataSourceMSSQLMessageHandler(DBPROCESS* dbproc, int msgno, int msgstate,
                                           int severity, char* msgtext, char* srvname,
                                           char* procname, int line) {
  // Changes of database and language context.
  if (msgno == 5701 || msgno == 5703) return 0;
  if (severity > 10 && dbproc != nullptr) {
    const SybDbLibrary* db = SybDbLibrary::get();
    if (db != nullptr) {
      if (bool* refused = reinterpret_cast<bool*>(db->getuserdata(dbproc))) *refused = true;
    }
  }
  if (msgno > 0) {
    DebuggerTools::notice("Msg %ld, Level %d, State %d\n", static_cast<long>(msgno), severity,
                          msgstate);
    if (srvname != nullptr && srvname[0] != '\0') DebuggerTools::notice("Server '%s', ", srvname);
    if (procname != nullptr && procname[0] != '\0') {
      DebuggerTools::notice("Procedure '%s', ", procname);
    }
    if (line > 0) DebuggerTools::notice("Line %d", line);
  }
  DebuggerTools::notice("%s\n", StringTools::oneLine(printableText(msgtext)).c_str());
  return severity > 10 ? 1 : 0;
}

int OrvaneAgiDataSourceMSSQLHandlerError(DBPROCESS* /*dbproc*/, int severity, int /*dberr*/,
                                         int oserr, char* dberrstr, char* oserrstr) {
  const std::string library = StringTools::oneLine(printableText(dberrstr));
  const std::string system = StringTools::oneLine(printableText(oserrstr));
  DebuggerTools::notice("DB-Library error:\n\t%s\n", library.c_str());
  if (severity == EXCOMM && (oserr != DBNOERR || oserrstr != nullptr)) {
    DebuggerTools::notice("Net - Lib error % d:  %s\n", oserr, system.c_str());
  }
  if (oserr != DBNOERR) DebuggerTools::notice("Operating-system error:\n\t%s\n", system.c_str());
  return INT_CANCEL;
}
