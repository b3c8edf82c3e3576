/*
 * Loads libpq once per process and fills a table of its function pointers, which callers use
 * instead of linking to the library. Both statics are initialised inside the first get(), so the
 * open and every bind run once; later calls only check the outcome.
 */
#include "PostgresLibrary.h"

#include "SharedLibrary.h"

const PostgresLibrary* PostgresLibrary::get() {
  static SharedLibrary library("libpq.so.5");
  // Binding goes on after a failed open or a missing symbol: SharedLibrary keeps the first failure
  // and hands out nullptr from then on, so the table is still built.
  static const PostgresLibrary functions = [] {
    PostgresLibrary loaded;
    library.open();
    ORVANE_BIND_FUNCTION(library, loaded.connectdbParams, PQconnectdbParams);
    ORVANE_BIND_FUNCTION(library, loaded.status, PQstatus);
    ORVANE_BIND_FUNCTION(library, loaded.finish, PQfinish);
    ORVANE_BIND_FUNCTION(library, loaded.parameterStatus, PQparameterStatus);
    ORVANE_BIND_FUNCTION(library, loaded.exec, PQexec);
    ORVANE_BIND_FUNCTION(library, loaded.resultStatus, PQresultStatus);
    ORVANE_BIND_FUNCTION(library, loaded.resultErrorMessage, PQresultErrorMessage);
    ORVANE_BIND_FUNCTION(library, loaded.errorMessage, PQerrorMessage);
    ORVANE_BIND_FUNCTION(library, loaded.clear, PQclear);
    ORVANE_BIND_FUNCTION(library, loaded.nfields, PQnfields);
    ORVANE_BIND_FUNCTION(library, loaded.fname, PQfname);
    ORVANE_BIND_FUNCTION(library, loaded.ntuples, PQntuples);
    ORVANE_BIND_FUNCTION(library, loaded.getvalue, PQgetvalue);
    ORVANE_BIND_FUNCTION(library, loaded.socket, PQsocket);
    ORVANE_BIND_FUNCTION(library, loaded.getCancel, PQgetCancel);
    ORVANE_BIND_FUNCTION(library, loaded.cancel, PQcancel);
    ORVANE_BIND_FUNCTION(library, loaded.freeCancel, PQfreeCancel);
    return loaded;
  }();
  // usable() is asked on each call, so a failed load writes its line on standard error every time
  // and always yields nullptr.
  return library.usable() ? &functions : nullptr;
}
