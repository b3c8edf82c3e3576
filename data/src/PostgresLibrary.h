#ifndef ORVANE_DATA_POSTGRESLIBRARY_H
#define ORVANE_DATA_POSTGRESLIBRARY_H

#include <libpq-fe.h>

// The libpq functions the PostgreSQL driver uses, loaded from libpq.so.5 on
// the first query of the process. Each member is named after its function
// without the "PQ" prefix.
class PostgresLibrary final {
 public:
  // The loaded functions; nullptr, after one line on standard error, when
  // the library or one of its functions cannot be loaded.
  static const PostgresLibrary* get();

  decltype(&::PQconnectdbParams) connectdbParams = nullptr;
  decltype(&::PQstatus) status = nullptr;
  decltype(&::PQfinish) finish = nullptr;
  decltype(&::PQparameterStatus) parameterStatus = nullptr;
  decltype(&::PQexec) exec = nullptr;
  decltype(&::PQresultStatus) resultStatus = nullptr;
  decltype(&::PQresultErrorMessage) resultErrorMessage = nullptr;
  decltype(&::PQerrorMessage) errorMessage = nullptr;
  decltype(&::PQclear) clear = nullptr;
  decltype(&::PQnfields) nfields = nullptr;
  decltype(&::PQfname) fname = nullptr;
  decltype(&::PQntuples) ntuples = nullptr;
  decltype(&::PQgetvalue) getvalue = nullptr;
  decltype(&::PQsocket) socket = nullptr;
  decltype(&::PQgetCancel) getCancel = nullptr;
  decltype(&::PQcancel) cancel = nullptr;
  decltype(&::PQfreeCancel) freeCancel = nullptr;
};

#endif
