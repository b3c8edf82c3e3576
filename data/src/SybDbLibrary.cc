/*
 * Loads libsybdb.so.5 once per process and fills a table of DB-Library function pointers that
 * callers use instead of linking to it. The library and the table are function-local statics, so
 * opening and binding happen only inside the first get(); later calls just check whether the load
 * worked.
 */
#include "SybDbLibrary.h"

#include "SharedLibrary.h"

const SybDbLibrary* SybDbLibrary::get() {
  static SharedLibrary library("libsybdb.so.5");
  // Binds continue after a failure, and every later one yields nullptr, but the table is still
  // returned, half filled.
  static const SybDbLibrary functions = [] {
    SybDbLibrary loaded;
    library.open();
    ORVANE_BIND_FUNCTION(library, loaded.init, dbinit);
    ORVANE_BIND_FUNCTION(library, loaded.exit, dbexit);
    ORVANE_BIND_FUNCTION(library, loaded.errhandle, dberrhandle);
    ORVANE_BIND_FUNCTION(library, loaded.msghandle, dbmsghandle);
    ORVANE_BIND_FUNCTION(library, loaded.login, dblogin);
    ORVANE_BIND_FUNCTION(library, loaded.loginfree, dbloginfree);
    ORVANE_BIND_FUNCTION(library, loaded.setlname, dbsetlname);
    ORVANE_BIND_FUNCTION(library, loaded.setlversion, dbsetlversion);
    ORVANE_BIND_FUNCTION(library, loaded.setlogintime, dbsetlogintime);
    // tdsdbopen is bound directly, because what callers write as dbopen is a header macro rather
    // than a function the library exports.
    ORVANE_BIND_FUNCTION(library, loaded.tdsdbopen, tdsdbopen);
    ORVANE_BIND_FUNCTION(library, loaded.close, dbclose);
    ORVANE_BIND_FUNCTION(library, loaded.use, dbuse);
    ORVANE_BIND_FUNCTION(library, loaded.cmd, dbcmd);
    ORVANE_BIND_FUNCTION(library, loaded.sqlexec, dbsqlexec);
    ORVANE_BIND_FUNCTION(library, loaded.numcols, dbnumcols);
    ORVANE_BIND_FUNCTION(library, loaded.results, dbresults);
    ORVANE_BIND_FUNCTION(library, loaded.colname, dbcolname);
    ORVANE_BIND_FUNCTION(library, loaded.collen, dbcollen);
    ORVANE_BIND_FUNCTION(library, loaded.bind, dbbind);
    ORVANE_BIND_FUNCTION(library, loaded.nullbind, dbnullbind);
    ORVANE_BIND_FUNCTION(library, loaded.nextrow, dbnextrow);
    ORVANE_BIND_FUNCTION(library, loaded.iordesc, dbiordesc);
    ORVANE_BIND_FUNCTION(library, loaded.dead, dbdead);
    ORVANE_BIND_FUNCTION(library, loaded.setuserdata, dbsetuserdata);
    ORVANE_BIND_FUNCTION(library, loaded.getuserdata, dbgetuserdata);
    return loaded;
  }();
  // A failed load writes one line on standard error on every call and returns nullptr, so callers
  // must test the result before using any member.
  return library.usable() ? &functions : nullptr;
}
