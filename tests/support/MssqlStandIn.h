#ifndef ORVANE_TESTS_MSSQLSTANDIN_H
#define ORVANE_TESTS_MSSQLSTANDIN_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LoopbackServer.h"

// One value of a row as UTF-8 text; std::nullopt is SQL NULL. The text is
// written in the column's wire form: decimal digits for Int and BigInt,
// "[-]digits[.digits]" for Decimal, "YYYY-MM-DD hh:mm:ss[.mmm]" for
// DateTime, any text for the character types.
typedef std::optional<std::string> MssqlValue;

enum class MssqlType {
  Int,       // int, 4 bytes
  BigInt,    // bigint, 8 bytes
  Decimal,   // decimal(precision, scale)
  DateTime,  // datetime (1/300 s)
  Char,      // char(size): single-byte text padded with blanks to its size
  VarChar,   // varchar(size): single-byte text (Latin-1; others become "?")
  NVarChar,  // nvarchar(size): UTF-16 text, size in UTF-16 units
};

struct MssqlColumn {
  std::string name;
  MssqlType type = MssqlType::Int;
  int size = 0;   // Char, VarChar, NVarChar: the declared length; Decimal: the precision
  int scale = 0;  // Decimal

  static MssqlColumn integer(const std::string& name);
  static MssqlColumn bigInt(const std::string& name);
  static MssqlColumn decimal(const std::string& name, int precision, int scale);
  static MssqlColumn dateTime(const std::string& name);
  static MssqlColumn character(const std::string& name, int size);
  static MssqlColumn varChar(const std::string& name, int size);
  static MssqlColumn nVarChar(const std::string& name, int size);
};

struct MssqlResultSet {
  std::vector<MssqlColumn> columns;
  std::vector<std::vector<MssqlValue>> rows;
};

// An error (severity above 10) or informational message of the server.
struct MssqlMessage {
  int number = 0;
  int state = 1;
  int severity = 0;
  std::string text;
  std::string procedure;
  int line = 1;
};

// A place in the first result set of a reply at which the stand-in stops
// answering, as a connection that breaks down: the reply is sent up to
// there and the connection is closed.
struct MssqlCut {
  enum class Place { InColumns, InRow, AfterRow };
  Place place = Place::InColumns;
  size_t row = 0;  // InRow, AfterRow: the row, counted from 0

  static MssqlCut inColumns();            // half of the column definitions
  static MssqlCut inRow(size_t row);      // half of that row
  static MssqlCut afterRow(size_t row);   // that row whole, nothing after it
};

// The answer to one SQL batch: its messages, then its result sets.
struct MssqlReply {
  std::vector<MssqlMessage> messages;
  std::vector<MssqlResultSet> resultSets;
  // Set: the batch ran a stored procedure that returned this status (the
  // result sets end inside the procedure, then its status and end follow).
  std::optional<int> returnStatus;
  // After the result sets, a later statement of the batch that the server
  // refused: these messages, then that statement's end marked as failed.
  std::vector<MssqlMessage> laterMessages;
  // After the result sets (and laterMessages), nothing more until the client
  // closes the connection, as a later statement that runs on.
  bool holdAfterResults = false;
  bool drop = false;   // close the connection without answering
  bool stall = false;  // never answer: wait until the client closes the connection
  std::optional<MssqlCut> cut;

  static MssqlReply rows(std::vector<MssqlColumn> columns,
                         std::vector<std::vector<MssqlValue>> rows);
  static MssqlReply error(int number, int severity, int state, const std::string& text);
  static MssqlReply done();  // no rows, no message
  static MssqlReply dropConnection();
  static MssqlReply noAnswer();
};

// One login as the stand-in received it.
struct MssqlLoginRecord {
  uint32_t tdsVersion = 0;  // as the client wrote it, e.g. 0x74000004 for 7.4
  std::string user;
  std::string password;
  std::string database;  // empty when the client named none
  bool accepted = false;
};

// Loopback stand-in of an MS SQL Server for the FreeTDS DB-Library client.
// It listens on a free port of 127.0.0.1 and serves one connection at a
// time on a background thread until it is destroyed, so programs run as
// child processes can call it too.
//
// It speaks TDS 7.2 to 7.4 without encryption (pre-login answers that
// encryption is not supported) and plays the server's part of:
//  - the login: accepted for the user and password it was built with, with
//    the login acknowledgement, the changes of database, language,
//    collation and packet size, and the messages 5701 and 5703; refused
//    with error 18456 otherwise;
//  - "use <database>" (dbuse): 5701 and the change of database for a
//    database it knows, error 911 for another;
//  - "set <option> ..." (dbsetopt): done, the option taken as given;
//  - every other SQL batch: the reply of its exact text (on()), else the
//    fallback (otherwise()), initially error 2812 naming the text.
// Varchar data and the character data of the messages travel as the
// collation SQL_Latin1_General_CP1_CI_AS has them.
//
//   MssqlStandIn server;
//   server.on("SELECT 1 AS a",
//             MssqlReply::rows({MssqlColumn::integer("a")}, {{"1"}}));
//   ... connect to server.serverName() ("127.0.0.1:PORT") as "sa"/"secret",
//   database "orvane" ...
class MssqlStandIn {
 public:
  MssqlStandIn(const std::string& user = "sa", const std::string& password = "secret",
               const std::set<std::string>& databases = {"master", "orvane"});
  ~MssqlStandIn();
  MssqlStandIn(const MssqlStandIn&) = delete;
  MssqlStandIn& operator=(const MssqlStandIn&) = delete;

  const std::string& address() const { return address_; }
  int port() const { return server_->port(); }
  // "ADDRESS:PORT", the server text DB-Library opens.
  std::string serverName() const;
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }

  // A later reply for the same text replaces the earlier one. A reply with
  // a cut outside its first result set is refused (std::invalid_argument).
  MssqlStandIn& on(const std::string& sql, MssqlReply reply);
  MssqlStandIn& otherwise(MssqlReply reply);

  std::vector<MssqlLoginRecord> logins() const;
  // Every SQL batch received, "use" statements included, as UTF-8.
  std::vector<std::string> batches() const;
  // Connections accepted so far.
  size_t connectionCount() const;

 private:
  class Connection;

  MssqlReply choose(const std::string& sql);

  std::string address_ = "127.0.0.1";
  std::string user_;
  std::string password_;
  std::set<std::string> databases_;
  mutable std::mutex mutex_;
  std::map<std::string, MssqlReply> replies_;
  std::optional<MssqlReply> fallback_;
  std::vector<MssqlLoginRecord> logins_;
  std::vector<std::string> batches_;
  size_t connections_ = 0;
  // Last, so that its thread ends before the members it serves go away.
  std::unique_ptr<LoopbackServer> server_;
};

#endif
