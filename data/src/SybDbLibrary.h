#ifndef ORVANE_DATA_SYBDBLIBRARY_H
#define ORVANE_DATA_SYBDBLIBRARY_H

#include <sybfront.h>
#include <sybdb.h>

// The DB-Library functions the MS SQL Server driver uses, loaded from
// libsybdb.so.5 on the first query of the process. Each member is named
// after its function without the "db" prefix. The header's macros are
// functions of their own here: dbopen(login, server) is
// tdsdbopen(login, server, 0), DBSETLUSER / DBSETLPWD are
// dbsetlname(login, value, DBSETUSER / DBSETPWD) and DBSETLVERSION is
// dbsetlversion.
class SybDbLibrary final {
 public:
  // The loaded functions; nullptr, after one line on standard error, when
  // the library or one of its functions cannot be loaded.
  static const SybDbLibrary* get();

  decltype(&::dbinit) init = nullptr;
  decltype(&::dbexit) exit = nullptr;
  decltype(&::dberrhandle) errhandle = nullptr;
  decltype(&::dbmsghandle) msghandle = nullptr;
  decltype(&::dblogin) login = nullptr;
  decltype(&::dbloginfree) loginfree = nullptr;
  decltype(&::dbsetlname) setlname = nullptr;
  decltype(&::dbsetlversion) setlversion = nullptr;
  decltype(&::dbsetlogintime) setlogintime = nullptr;
  decltype(&::tdsdbopen) tdsdbopen = nullptr;
  decltype(&::dbclose) close = nullptr;
  decltype(&::dbuse) use = nullptr;
  decltype(&::dbcmd) cmd = nullptr;
  decltype(&::dbsqlexec) sqlexec = nullptr;
  decltype(&::dbnumcols) numcols = nullptr;
  decltype(&::dbresults) results = nullptr;
  decltype(&::dbcolname) colname = nullptr;
  decltype(&::dbcollen) collen = nullptr;
  decltype(&::dbbind) bind = nullptr;
  decltype(&::dbnullbind) nullbind = nullptr;
  decltype(&::dbnextrow) nextrow = nullptr;
  decltype(&::dbiordesc) iordesc = nullptr;
  decltype(&::dbdead) dead = nullptr;
  decltype(&::dbsetuserdata) setuserdata = nullptr;
  decltype(&::dbgetuserdata) getuserdata = nullptr;
};

#endif
