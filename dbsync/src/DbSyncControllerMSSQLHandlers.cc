/*
 * DB-Library callbacks that print server messages and library errors on stderr, with each text put
 * on one line.
 */
#include "dbsync/DbSyncControllerMSSQLHandlers.h"

#include <syberror.h>

#include <cstdio>
#include <string>

#include "agi/StringTools.h"

int DbSyncControllerMSSQLMessageHandler(DBPROCESS* /*dbproc*/, DBINT msgno, int msgstate,
                                        int severity, char* msgtext, char* srvname, char* procname,
                                        int line) {
  // Changes of database and language context.
  if (msgno == 5701 || msgno == 5703) return 0;
  // Messages with a number get a header line with server, procedure and line where known; number 0
  // prints the text alone.
  if (msgno > 0) {
    std::fprintf(stderr, "Msg %ld, Level %d, State %d\n", static_cast<long>(msgno), severity, msgstate);
    if (srvname != nullptr && srvname[0] != '\0') std::fprintf(stderr, "Server '%s', ", srvname);
    if (procname != nullptr && procname[0] != '\0') std::fprintf(stderr, "Procedure '%s', ", procname);
    if (line > 0) std::fprintf(stderr, "Line %d", line);
  }
  std::fprintf(stderr, "%s\n", StringTools::oneLine(msgtext).c_str());
  return severity > 10 ? 1 : 0;
}

int DbSyncControllerMSSQLHandlerError(DBPROCESS* /*dbproc*/, int severity, int /*dberr*/, int oserr,
                                      char* dberrstr, char* oserrstr) {
  const std::string library = StringTools::oneLine(dberrstr);
  const std::string system = StringTools::oneLine(oserrstr);
  std::fprintf(stderr, "DB-Library error:\n\t%s\n", library.c_str());
  // The Net-Lib line appears only for communication errors that carry an OS error number or text.
  if (severity == EXCOMM && (oserr != DBNOERR || oserrstr != nullptr)) {
    std::fprintf(stderr, "Net - Lib error % d:  %s\n", oserr, system.c_str());
  }
  if (oserr != DBNOERR) std::fprintf(stderr, "Operating-system error:\n\t%s\n", system.c_str());
  // INT_CANCEL makes the failing DB-Library call return FAIL instead of ending the process.
  return INT_CANCEL;
}
